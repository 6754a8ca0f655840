#pragma once
// The window manager's close of a window, as its close box or a taskbar's
// close asks for it.

#include <string>

#include <gtest/gtest.h>

#include "tests/support/xsession.h"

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

// Closes `main` through the window manager while work winds down for the
// close, looks at the "Finishing" window that then says what the close waits
// for (its picture into `shot`), and presses its "Stop waiting".
inline void CloseAndStopWaiting(rt::testing::XSession& x, const std::string& main, const std::string& shot) {
  ASSERT_TRUE(CloseThroughTheWindowManager(x.display(), main));
  const std::string finishing = x.awaitWindow("^Finishing$");
  ASSERT_NE(finishing, "") << "the close waits unseen";
  ASSERT_TRUE(x.awaitActive(finishing));
  x.screenshot(shot);
  ASSERT_TRUE(x.keys({"space"}));  // Stop waiting
}

}  // namespace userroad
