#include "runtime/core/waitclock.h"

#include <atomic>
#include <thread>

namespace rt::waitclock {
namespace {

// The simulated clock's reading in the steady clock's ticks; 0 until a test
// first simulates it, then it starts from the machine's reading.
std::atomic<Clock::rep> gSimulated{0};

bool Simulated() { return TestSimulatesWaits && TestSimulatesWaits(); }

Clock::time_point SimulatedNow() {
  Clock::rep now = gSimulated.load();
  if (now == 0) {
    gSimulated.compare_exchange_strong(now, Clock::now().time_since_epoch().count());
    now = gSimulated.load();
  }
  return Clock::time_point(Clock::duration(now));
}

// Moves the simulated clock on to `when`, never back.
void MoveOnTo(Clock::time_point when) {
  const Clock::rep target = when.time_since_epoch().count();
  Clock::rep now = SimulatedNow().time_since_epoch().count();
  while (now < target && !gSimulated.compare_exchange_weak(now, target)) {
  }
}

}  // namespace

Clock::time_point Now() { return Simulated() ? SimulatedNow() : Clock::now(); }

bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Clock::time_point deadline) {
  if (!Simulated()) return cv.wait_until(lock, deadline) == std::cv_status::no_timeout;
  MoveOnTo(deadline);
  return false;
}

void SleepFor(Clock::duration length) {
  if (length <= Clock::duration::zero()) return;
  if (Simulated())
    MoveOnTo(SimulatedNow() + length);
  else
    std::this_thread::sleep_for(length);
}

}  // namespace rt::waitclock
