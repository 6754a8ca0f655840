#pragma once
// A private working copy of a shared table in the local folder (MyDir), and a
// keyed look-up that leaves the record pointer where it was.

#include <string>

#include "runtime/core/value.h"

// Opens the working copy of table fs (copied from the current folder with its
// memo file the first time, then opened exclusive and emptied); without a
// local folder, the table itself. lExcl (default exclusive), cAlias, nSecs
// (240: the open's limit and the copy's ticks), lNew and lZapFile (empties
// it) as NetUse reads them. A copy that fails is retried each half second,
// with the wait window from the third try and Retry/Quit after nSecs tries;
// the program's end stops the copy: nothing more is copied or opened (false).
bool LocalUse(const std::string& fs, const rt::Value& lExcl = {}, const rt::Value& cAlias = {},
              const rt::Value& nSecs = {}, const rt::Value& lNew = {}, const rt::Value& lZapFile = {});
// Seeks key in the current order, evaluates bRet there and goes back to the
// record current before; the block's result.
rt::Value MySeekIt(const rt::Value& key, const rt::Value& bRet);
