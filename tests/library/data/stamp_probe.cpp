// A second copy of the program for the user-number test: in the folder it is
// given, signs on `count` users named prefix1, prefix2, ... one after the
// other, each with a stamp, and prints each user's number.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "library/data/sharedtables.h"
#include "library/data/stamps.h"
#include "runtime/core/binpack.h"
#include "tests/support/await.h"
#include "tests/support/seams.h"

namespace {

// This copy has no screen: a wait for the user table, which the other copy
// may hold for seconds on a busy machine, shows no wait window and asks no
// question, and gives up (exit 3) once it outlasts the tests' patience.
void WaitWithoutAScreen() {
  const auto started = std::chrono::steady_clock::now();
  auto giveUp = [](const std::string& reason) {
    std::fprintf(stderr, "stamp probe: %s\n", reason.c_str());
    std::_Exit(3);
  };
  data::SetWaitServices({
      .tick =
          [started, giveUp](double seconds) {
            if (std::chrono::steady_clock::now() - started > rt::testing::kPatience) giveUp("a table wait outlasted the tests' patience");
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            return 0;
          },
      .notify = [](const std::vector<std::string>&, const std::vector<std::string>&) { return 1; },  // Retry
      .showWindow = [](const std::string&, int) {},
      .clearWindow = [] {},
      .quit = giveUp,
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || chdir(argv[1]) != 0) return 2;
  WaitWithoutAScreen();
  const std::string prefix = argv[2];
  const int count = std::stoi(argv[3]);
  for (int i = 1; i <= count; ++i) {
    rt::testing::FixUserName(prefix + std::to_string(i));
    data::ForgetUserNumber();
    std::printf("%d\n", rt::Bin2W(LastMod().substr(0, 2)));
  }
  return 0;
}
