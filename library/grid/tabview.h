#pragma once
// KPTABVIEW: the current work area as a read-only grid in a window of its
// own, from which the user picks a record (Enter, a double click, "Enter =
// Select") or gives up (Esc, "Esc=Cancel", closing the window). It runs its
// own event loop in the calling thread.

#include "library/grid/hibrow.h"
#include "runtime/core/value.h"

// The arguments; NIL takes the default named.
struct TabViewArgs {
  rt::Value aFlds;      // column descriptions, as the editable grid takes them (required)
  double nRows = 0;     // window height in rows (pixels in a pixel mode) (required)
  double nCols = 0;     // window width in columns (pixels in a pixel mode) (required)
  rt::Value cTitle;     // " "
  rt::Value nRowAdj;    // 0: rows below the centred place
  rt::Value nColAdj;    // 0: columns right of it
  rt::Value oOwner;     // the window constructor's default
  rt::Value cCompname;  // the grid's default
  rt::Value lHscroll;   // false
  rt::Value lModal;     // true: application-modal; false: a fixed-size modeless window
  rt::Value aPres;      // the grid's default
  rt::Value nIcon;      // icon of the modeless window
  rt::Value aHotkeys;   // {nKey, bBlock} pairs, evaluated with (window, grid)
  rt::Value lWheel;     // true: the wheel over the window moves the cursor
};

// True when the user chose a record: the work area stays on it. False when
// the user gave up (the record pointer goes back where it was) or the view
// showed no record.
bool kpTabView(const TabViewArgs& args);

// The view's key handler: hot keys first (they never consume the key), then
// Esc ends, Enter chooses and ends, any other key goes to the grid (remoteKey).
void TvKeys(const rt::Value& nKey, const rt::Value& oDlg, bool& lSelect, kpcBrow& oBrow,
            const rt::Value& aHotkeys, bool& lExit);
