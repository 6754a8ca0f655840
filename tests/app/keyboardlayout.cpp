/*
 * Searches the X server's key map from the top for a keycode without keysyms and writes the pair
 * there.
 */
#include "tests/app/keyboardlayout.h"

#include <X11/Xlib.h>

namespace userroad {

bool AddToTheLayout(const std::string& display, const char* lower, const char* upper) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  int first = 0, last = 0, perCode = 0;
  XDisplayKeycodes(x, &first, &last);
  KeySym* map = XGetKeyboardMapping(x, first, last - first + 1, &perCode);
  // X keycodes start at 8, so 0 can stand for no free key.
  int spare = 0;
  for (int code = last; code >= first && spare == 0; --code) {
    bool empty = true;
    // Each keycode has perCode entries in a row: with first 8 and perCode 7, code 10 starts at
    // index 14.
    for (int level = 0; level < perCode; ++level) empty = empty && map[(code - first) * perCode + level] == NoSymbol;
    if (empty) spare = code;
  }
  XFree(map);
  KeySym both[] = {XStringToKeysym(lower), XStringToKeysym(upper)};
  const bool bound = spare != 0 && both[0] != NoSymbol && both[1] != NoSymbol;
  if (bound) XChangeKeyboardMapping(x, spare, 2, both, 1);
  XSync(x, False);
  XCloseDisplay(x);
  return bound;
}

}  // namespace userroad
