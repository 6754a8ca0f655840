#pragma once
// The About box: the program's icon, name, maker, version and contacts.

#include "library/window/dialogwindow.h"

namespace client {

// Shows the About box modal over the program's other windows until "OK",
// Enter or Esc, then gives the focus back. Returns true.
bool aboutbox();

// The box with its contents, shown but before its loop: for aboutbox and
// for looking at it. lExit is set by "OK", Enter and Esc.
kpcDlgPtr BuildAboutBox(bool& lExit);

}  // namespace client
