#pragma once
// Making a window that a screen uses at once.

#include "library/window/dialogwindow.h"

// Creates `window`. One that cannot be made (its parent, the main window,
// goes as the program ends) is never used: the running thread ends as on a
// quit, without asking the program to end.
void CreateOrEndThread(kpcDlg& window);
