#pragma once
// The runtime's windows as the Windows system library's window functions see
// them: numbered handles, the title search, show and raise, and the style
// bits the program changes (caption buttons, topmost). Installed by
// RunProgram; see runtime/os/winapi/windowhost.h for the contract.

#include <cstdint>
#include <string_view>

#include "runtime/gui/window.h"
#include "runtime/os/winapi/windowhost.h"

namespace rt::gui {

// The handle of `window`: a number from 1 to os::kLastLocalWindow, given the
// first time it is asked for and kept while the object lives; 0 for null.
// Any thread.
int32_t WindowHandle(const WindowPtr& window);

// Every method may be called from any thread. Widget work is posted to the
// Qt thread; only the title search and the work area wait for it (never from
// the Qt thread itself, where they run at once). Showing and raising are
// posted and return whether the window exists natively.
class GuiWindowHost : public os::WindowHost {
 public:
  int32_t findTopWindow(std::string_view title) override;
  bool setForeground(int32_t window) override;
  bool show(int32_t window, int32_t mode) override;
  bool bringToTop(int32_t window) override;
  bool workArea(os::ScreenRect& area) override;
  int32_t systemMetric(int32_t index) override;
  // Style bits start from how the window was made. Changing the caption
  // buttons (system menu, minimise, maximise), topmost and the caption's
  // help button changes the native window; other bits are kept as written.
  int32_t windowLong(int32_t window, int32_t index) override;
  int32_t setWindowLong(int32_t window, int32_t index, int32_t value) override;
  bool setTopmost(int32_t window, bool on) override;
};

}  // namespace rt::gui
