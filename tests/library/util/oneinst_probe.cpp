// A stand-in for the program's start, for the single-instance test: it calls
// kpOneInst with the title it is given. A copy that kpOneInst ends prints
// what it was told ("told: " and the first line), then "second", and exits with 3; the first prints "first", reports each request
// to its window on a line, and ends when its input closes.

#include <cstdio>
#include <string>
#include <vector>

#include "library/util/kpapi.h"
#include "library/util/prompts.h"
#include "runtime/core/thread.h"
#include "tests/runtime/os/winapi/probehost.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  testing_support::ProbeHost host(argv[1]);
  rt::os::SetWindowHost(&host);
  util::SetPrompts({.message = [](const std::vector<std::string>& lines, double) {
    std::printf("told: %s\n", lines.front().c_str());
  }});
  try {
    kpOneInst(argv[1]);
  } catch (const rt::QuitSignal&) {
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
