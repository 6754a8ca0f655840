#pragma once
// The modal date picker kpPopCal: a small window holding a month calendar,
// centred on the screen, that runs its own event loop in the calling thread
// until the user chooses a date or cancels. Other windows of the program
// take no input meanwhile.

#include "runtime/core/date.h"
#include "runtime/core/value.h"

// kpPopCal's arguments, NIL taking the defaults named.
struct PopCalArgs {
  rt::Value dStart;     // today (also for an empty date)
  rt::Value nRowAdj;    // 0: rows down from the centre (pixels in a pixel mode)
  rt::Value nColAdj;    // 0: columns right of the centre (pixels in a pixel mode)
  rt::Value lClick;     // true: a single click on a day chooses it
  rt::Value nSize;      // 3
  rt::Value xColors;    // "GRAY"
  rt::Value lHelp;      // true
  rt::Value oOwner;     // the application window
  rt::Value cFirstDow;  // "S"
};

// The date the user chose with Enter, a click (with lClick) or a double
// click; the empty date when the user pressed Esc or closed the window. The
// focus goes back to the control that had it.
rt::Date kpPopCal(const PopCalArgs& args = {});
