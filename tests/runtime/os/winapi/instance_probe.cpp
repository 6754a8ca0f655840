// A stand-in for the program's start, for the single-instance tests: it asks
// for a window with the title it is given, as the program's start does. A
// second copy raises the first and ends with 3; the first prints "first",
// reports each request it gets on a line, and ends when its input closes.

#include <cstdio>
#include <string>

#include "runtime/os/winapi/dllcall.h"
#include "runtime/os/winapi/windowhost.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using rt::os::CallDll;
  ProbeHost host(argv[1]);
  rt::os::SetWindowHost(&host);
  const int32_t window = CallDll("USER32.DLL", "FindWindowA", {rt::Value(), std::string(argv[1])});
  if (window != 0) {
    CallDll("USER32.DLL", "SetForegroundWindow", {window});
    CallDll("USER32.DLL", "ShowWindowAsync", {window, 1});
    CallDll("USER32.DLL", "BringWindowToTop", {window});
    std::printf("second\n");
    return 3;
  }
  host.created = true;
  std::printf("first\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  rt::os::SetWindowHost(nullptr);
  return 0;
}
