// A second copy of the program for the user-number test: in the folder it is
// given, signs on `count` users named prefix1, prefix2, ... one after the
// other, each with a stamp, and prints each user's number.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "library/data/stamps.h"
#include "runtime/core/binpack.h"
#include "tests/support/seams.h"

int main(int argc, char** argv) {
  if (argc != 4 || chdir(argv[1]) != 0) return 2;
  const std::string prefix = argv[2];
  const int count = std::stoi(argv[3]);
  for (int i = 1; i <= count; ++i) {
    rt::testing::FixUserName(prefix + std::to_string(i));
    data::ForgetUserNumber();
    std::printf("%d\n", rt::Bin2W(LastMod().substr(0, 2)));
  }
  return 0;
}
