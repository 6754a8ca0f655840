#pragma once
// kpPopMemo: a long text (memo) shown in a multi-line edit in a window of
// its own, read through a data-link block and, after a save, written back
// through it. "view" shows it read-only.

#include "runtime/core/value.h"

// A window nRows x nCols (pixels in the library's pixel mode without
// lOvdPx) titled cTitle (" "), shifted nRowAdj/nColAdj, with the text of
// bLink (called with no argument it returns the text; with a text it
// stores it). cMode exactly "view": read-only with "OK"; anything else:
// editable, Ctrl-S or Ctrl-W (or "Ctrl-S = Save") saves, Esc (or
// "Esc=Cancel") cancels, an "<Insert>"/"<Overwrite>" indicator. lGoBottom
// opens at the end of the text. cCompname, lWrap, lHscroll, lVscroll,
// nDisBgClr, nBgClr go to the edit (kpMle's defaults). lModal (true):
// application-modal, owned by oOwner, the focus handed back; false: a
// fixed-size window with icon nIcon whose parent and owner are oOwner.
// aHotkeys: pairs {nKey, bBlock}; every pair for a key runs, in order,
// with (window, edit, lModal), and the key is then handled as usual.
// nTimeOut seconds without a key or an edit (none when 0 or less) run
// bTimeout with (window, edit, lModal) when it is a block, else close the
// window unsaved, after the note "Time Out" when lMsg is true.
// Returns true when the text was saved.
bool kpPopMemo(const rt::Value& nRows, const rt::Value& nCols, const rt::Value& bLink, const rt::Value& cMode = {},
               const rt::Value& cTitle = {}, const rt::Value& lGoBottom = {}, const rt::Value& nRowAdj = {},
               const rt::Value& nColAdj = {}, const rt::Value& cCompname = {}, const rt::Value& lWrap = {},
               const rt::Value& lHscroll = {}, const rt::Value& lVscroll = {}, const rt::Value& lModal = {},
               const rt::Value& nIcon = {}, const rt::Value& oOwner = {}, const rt::Value& aHotkeys = {},
               const rt::Value& nTimeOut = {}, const rt::Value& lMsg = {}, const rt::Value& nDisBgClr = {},
               const rt::Value& nBgClr = {}, const rt::Value& bTimeout = {}, const rt::Value& lOvdPx = {});

namespace popups {

// The key the memo popup's time-out posts to its window: no key has it.
inline constexpr double kMemoTimeOutKey = 10015.76;

}  // namespace popups
