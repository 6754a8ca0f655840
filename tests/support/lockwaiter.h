#pragma once
// A thread in a table call that waits for another copy's lock on `file`, as
// the table engine's waits are counted for the program's end, until the
// waiter is destroyed.

#include <atomic>
#include <thread>

#include "runtime/core/forcedend.h"
#include "runtime/core/thread.h"

namespace rt::testing {

struct LockWaiter {
  std::atomic<bool> waiting = false, letGo = false;
  std::atomic<int> id = 0;  // its ThreadId, once it waits
  std::thread thread;

  explicit LockWaiter(const char* file)
      : thread([this, file] {
          const TableWork call;
          const TableWorkWaits wait(file);
          id = ThreadId();
          waiting = true;
          while (!letGo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }) {}
  LockWaiter(const LockWaiter&) = delete;
  LockWaiter& operator=(const LockWaiter&) = delete;
  ~LockWaiter() {
    letGo = true;
    thread.join();
  }
};

}  // namespace rt::testing
