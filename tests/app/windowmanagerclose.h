#pragma once
// The window manager's close of a window, as its close box or a taskbar's
// close asks for it.

#include <string>

// After the test's headers: Xlib's macros (None, Bool, Status) would break them.
#include <X11/Xlib.h>

namespace userroad {

// Asks the window manager of `display` to close `window`: openbox sends the
// window WM_DELETE_WINDOW.
inline bool CloseThroughTheWindowManager(const std::string& display, const std::string& window) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = std::stoul(window);
  request.xclient.message_type = XInternAtom(x, "_NET_CLOSE_WINDOW", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = CurrentTime;
  request.xclient.data.l[1] = 2;  // from a pager or taskbar, as the user asked
  const bool sent = XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
                               &request) != 0;
  XCloseDisplay(x);  // flushes the request
  return sent;
}

}  // namespace userroad
