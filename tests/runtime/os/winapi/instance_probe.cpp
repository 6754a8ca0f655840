// A stand-in for the program's start, for the single-instance tests: it asks
// for a window with the title it is given, as the program's start does. A
// second copy raises the first and ends with 3; the first prints "first",
// reports each request it gets on a line, and ends when its input closes.

#include <cstdio>
#include <string>

#include "runtime/os/winapi/dllcall.h"
#include "tests/runtime/os/winapi/probehost.h"


int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using rt::os::CallDll;
  testing_support::ProbeHost host(argv[1]);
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
