// A second copy of the program for the contention tests: opens the table it
// is given exclusive ("excl"), shared with record 1 locked ("lock"),
// shared with the whole table locked ("flock"), or holds its records'
// guards as a copy stopped in the middle of a write would ("guard", or
// "guard:FIRST-LAST" for those records alone), or holds the append byte of
// the text file it is given as a copy stopped in an append would ("append"),
// prints "ready", and lets go when its input closes.

#include <fcntl.h>

#include <cstdio>
#include <string>

#include "runtime/core/value.h"
#include "runtime/os/file.h"
#include "runtime/table/lockrange.h"
#include "runtime/table/tablefunctions.h"

namespace {

constexpr long kAllRecords = 1 << 20;

// Takes the write lock of `length` bytes from `start` on an open of its own.
bool HoldBytes(const char* file, long start, long length) {
  const int fd = open(file, O_RDWR | O_CLOEXEC);
  struct flock bytes {};
  bytes.l_type = F_WRLCK;
  bytes.l_whence = SEEK_SET;
  bytes.l_start = start;
  bytes.l_len = length;
  return fd >= 0 && fcntl(fd, F_OFD_SETLK, &bytes) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string mode = argv[2];
  if (mode.starts_with("guard")) {
    long first = 0, last = kAllRecords - 1;  // "guard" alone: the first million records
    if (mode != "guard" && std::sscanf(mode.c_str(), "guard:%ld-%ld", &first, &last) != 2) return 2;
    if (!HoldBytes(argv[1], rt::table::kRecordGuardBase + first, last - first + 1)) return 4;
    mode = "guard";
  }
  if (mode == "append" && !HoldBytes(argv[1], rt::os::kTextAppendLock, 1)) return 4;
  if (mode != "guard" && mode != "append" && !rt::DbUseArea(rt::Value(true), {}, argv[1], {}, rt::Value(mode != "excl"))) return 3;
  if (mode == "lock" && !rt::RLock()) return 4;
  if (mode == "flock" && !rt::FLock()) return 4;
  std::printf("ready\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  rt::DbCloseAll();
  return 0;
}
