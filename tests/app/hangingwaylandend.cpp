// Preloaded into the program under test: the Wayland connection's close, the
// last step of Qt's Wayland teardown, never returns, as that teardown now and
// then does not. A program that still runs it never ends.

#include <unistd.h>

extern "C" void wl_display_disconnect(void* /*display*/) {
  for (;;) pause();
}
