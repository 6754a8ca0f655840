// Another copy of the program editing the same table as a grid: waits for the
// lock of one record, then writes what that record's field holds to a file.
// Usage: lock_waiter <table> <record> <field number> <result file>
// Exit 0 when it got the lock within 20 s and wrote the file.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "runtime/core/value.h"
#include "runtime/table/tablefunctions.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  if (!rt::DbUseArea(true, {}, argv[1], {}, true, false)) return 3;
  rt::DbGoto(std::atol(argv[2]));
  std::ofstream(std::string(argv[4]) + ".waiting") << "waiting";
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!rt::RLock()) {
    if (std::chrono::steady_clock::now() > limit) return 4;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  rt::DbGoto(std::atol(argv[2]));  // read the record again under the lock
  std::ofstream(argv[4]) << rt::FieldGet(std::atoi(argv[3])).textOr("?");
  rt::DbUnlock();
  rt::DbCloseAll();
  return 0;
}
