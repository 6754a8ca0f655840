#pragma once
// The folders the library names in its reports and file names.

#include <string>

#include "runtime/core/value.h"

// The folder reports are written in (Varnholt.PRN, VERUVERE.ZID). A non-empty
// text cPath sets it as given; otherwise it is the current folder at the first
// call. Returns the folder in force. Safe from any thread.
std::string MySystemPath(const rt::Value& cPath = {});
// The current folder, ending in a separator.
std::string MyFullPath();
// Makes sure the report folder is set (MySystemPath with no argument).
void MySetSysPath();
// The local working folder: "" until MyDir(dir) succeeds. Safe from any thread.
std::string MyDir();
// Makes `dir` (a folder ending in a separator) the local working folder when
// the marker table vornlog.dbf is there or can be copied there from the
// current folder; false (the folder in force kept) otherwise.
bool MyDir(const std::string& dir);
// The extension of memory-variable files.
std::string MemExt();
