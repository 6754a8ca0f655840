// A second copy of the program for the contention tests: opens the table it
// is given exclusive ("excl"), shared with record 1 locked ("lock"),
// shared with the whole table locked ("flock"), or holds its records'
// guards as a copy stopped in the middle of a write would ("guard"),
// prints "ready", and lets go when its input closes.

#include <fcntl.h>

#include <cstdio>
#include <string>

#include "runtime/core/value.h"
#include "runtime/table/lockrange.h"
#include "runtime/table/tablefunctions.h"

namespace {

// Takes the guards of the table's first million records on an open of its own.
bool HoldGuards(const char* table) {
  const int fd = open(table, O_RDWR | O_CLOEXEC);
  struct flock guards {};
  guards.l_type = F_WRLCK;
  guards.l_whence = SEEK_SET;
  guards.l_start = rt::table::kRecordGuardBase;
  guards.l_len = 1 << 20;
  return fd >= 0 && fcntl(fd, F_OFD_SETLK, &guards) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string mode = argv[2];
  if (mode == "guard" && !HoldGuards(argv[1])) return 4;
  if (mode != "guard" && !rt::DbUseArea(rt::Value(true), {}, argv[1], {}, rt::Value(mode != "excl"))) return 3;
  if (mode == "lock" && !rt::RLock()) return 4;
  if (mode == "flock" && !rt::FLock()) return 4;
  std::printf("ready\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  rt::DbCloseAll();
  return 0;
}
