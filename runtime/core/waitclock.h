#pragma once
// The clock the program's timed waits run by: the event queue's timed takes
// and looks (AppEvent, NextAppEvent), Sleep, and the pauses and key waits the
// library builds on them. In the program it is the machine's steady clock.
//
// A test may simulate it (tests/support/seams.h): the clock then stands
// still while the program works, and a timed wait that nothing ends passes
// at once and moves the clock on to its deadline. How long a wait lasted is
// then what the code asked for, however loaded the machine is. Waits without
// a deadline, and events that come meanwhile, are as in the program.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace rt::waitclock {

using Clock = std::chrono::steady_clock;

// Now, on the waits' clock.
Clock::time_point Now();

// Waits on `cv`, whose mutex `lock` holds, until it is notified (true) or
// `deadline` on this clock has passed (false). A simulated clock is moved on
// to the deadline rather than waited for.
bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Clock::time_point deadline);

// Sleeps for `length` on this clock.
void SleepFor(Clock::duration length);

// Defined by the tests' support library only: whether the clock is simulated
// now. The program declares it weak and never defines it, so its waits always
// run by the machine's clock.
bool TestSimulatesWaits() __attribute__((weak));

}  // namespace rt::waitclock
