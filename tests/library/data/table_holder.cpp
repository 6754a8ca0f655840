// A second copy of the program for the contention tests: opens the table it
// is given exclusive ("excl"), shared with record 1 locked ("lock"),
// shared with the whole table locked ("flock"), or holds its records'
// guards as a copy stopped in the middle of a write would ("guard", or
// "guard:FIRST-LAST" for those records alone), prints "ready", and lets go
// when its input closes.

#include <fcntl.h>

#include <cstdio>
#include <string>

#include "runtime/core/value.h"
#include "runtime/table/lockrange.h"
#include "runtime/table/tablefunctions.h"

namespace {

constexpr long kAllRecords = 1 << 20;

// Takes the guards of records first to last on an open of its own.
bool HoldGuards(const char* table, long first, long last) {
  const int fd = open(table, O_RDWR | O_CLOEXEC);
  struct flock guards {};
  guards.l_type = F_WRLCK;
  guards.l_whence = SEEK_SET;
  guards.l_start = rt::table::kRecordGuardBase + first;
  guards.l_len = last - first + 1;
  return fd >= 0 && fcntl(fd, F_OFD_SETLK, &guards) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string mode = argv[2];
  if (mode.starts_with("guard")) {
    long first = 0, last = kAllRecords - 1;  // "guard" alone: the first million records
    if (mode != "guard" && std::sscanf(mode.c_str(), "guard:%ld-%ld", &first, &last) != 2) return 2;
    if (!HoldGuards(argv[1], first, last)) return 4;
    mode = "guard";
  }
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
