#pragma once
// Making a window that a screen uses at once.

#include "library/window/dialogwindow.h"

// Creates `window`. One that cannot be made is never used: the running
// thread ends as on a quit, without asking the program to end. Unless the
// program is ending (its quit asked for, the main window gone), an entry in
// the error log (ErrLog) names the window and why it was not made.
void CreateOrEndThread(kpcDlg& window);
