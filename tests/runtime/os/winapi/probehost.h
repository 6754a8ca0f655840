#pragma once
// The window host of a copy of the program started by a single-instance
// test: it has one window, titled as it was given, once `created` is set,
// and reports each request to that window on a line of its output.

#include <cstdio>
#include <string>

#include "runtime/os/winapi/windowhost.h"

namespace testing_support {

class ProbeHost : public rt::os::WindowHost {
 public:
  explicit ProbeHost(std::string title) : title_(std::move(title)) {}
  bool created = false;  // the main window exists once this copy runs

  int32_t findTopWindow(std::string_view title) override { return created && title == title_ ? 7 : 0; }
  bool setForeground(int32_t) override { return Report("foreground"); }
  bool show(int32_t, int32_t mode) override { return Report("show " + std::to_string(mode)); }
  bool bringToTop(int32_t) override { return Report("top"); }
  bool workArea(rt::os::ScreenRect&) override { return false; }
  int32_t systemMetric(int32_t) override { return 0; }
  int32_t windowLong(int32_t, int32_t) override { return 0; }
  int32_t setWindowLong(int32_t, int32_t, int32_t) override { return 0; }
  bool setTopmost(int32_t, bool) override { return false; }

 private:
  static bool Report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return true;
  }
  std::string title_;
};

}  // namespace testing_support
