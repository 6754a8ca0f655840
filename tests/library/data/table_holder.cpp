// A second copy of the program for the contention tests: opens the table it
// is given exclusive ("excl"), shared with record 1 locked ("lock") or
// shared with the whole table locked ("flock"),
// prints "ready", and lets go when its input closes.

#include <cstdio>
#include <string>

#include "runtime/core/value.h"
#include "runtime/table/tablefunctions.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string mode = argv[2];
  if (!rt::DbUseArea(rt::Value(true), {}, argv[1], {}, rt::Value(mode != "excl"))) return 3;
  if (mode == "lock" && !rt::RLock()) return 4;
  if (mode == "flock" && !rt::FLock()) return 4;
  std::printf("ready\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  rt::DbCloseAll();
  return 0;
}
