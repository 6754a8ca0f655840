#pragma once
// What the USER32 equivalents need of the GUI runtime. The GUI runtime
// installs one WindowHost; until it does, the window functions answer as
// the original does for a window that does not exist (0).
//
// Window handles are the GUI runtime's numbers for its windows, from 1 to
// kLastLocalWindow; larger numbers name windows of another running copy
// of the program (see singleinstance.h).
//
// Every method may be called from any thread, including a thread that is
// not a runtime thread; an implementation hands widget work to the Qt
// thread itself.

#include <cstdint>
#include <string_view>

namespace rt::os {

constexpr int32_t kLastLocalWindow = 0x6FFFFFFF;

struct ScreenRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // pixels from the screen's top-left corner
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // The top-level window of this process whose title is exactly `title`; 0 when none.
  virtual int32_t findTopWindow(std::string_view title) = 0;
  // Makes the window the active one. Returns whether it did.
  virtual bool setForeground(int32_t window) = 0;
  // Shows the window: 1 normal (a minimised window is restored), 2 minimised,
  // 3 maximised, 9 restored, 0 hidden.
  virtual bool show(int32_t window, int32_t mode) = 0;
  virtual bool bringToTop(int32_t window) = 0;
  // The desktop area not taken by panels. Returns false when unknown.
  virtual bool workArea(ScreenRect& area) = 0;
  // A system metric: 4 caption height, 30 caption-button width; 0 when unknown.
  virtual int32_t systemMetric(int32_t index) = 0;
  // Style (-16) and extended style (-20) bits in the original's numbering.
  virtual int32_t windowLong(int32_t window, int32_t index) = 0;
  // Sets them and returns the previous value; 0 when the window is unknown.
  virtual int32_t setWindowLong(int32_t window, int32_t index, int32_t value) = 0;
  // Keeps the window above all others, or stops doing so.
  virtual bool setTopmost(int32_t window, bool on) = 0;
};

// Installs the host (null removes it). REQUIRES: `host` lives until replaced.
void SetWindowHost(WindowHost* host);
// The installed host; null when none.
WindowHost* CurrentWindowHost();

}  // namespace rt::os
