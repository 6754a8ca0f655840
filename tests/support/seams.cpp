/*
 * Keeps the process-wide answers that tests put in place of the machine's. The Fix functions edit
 * one shared set of values through change(), and the runtime copies that set out under the same
 * mutex. A fixed value stays until ClearSeams resets the whole set. Whether waits are simulated is
 * a separate atomic flag, which ClearSeams leaves alone.
 */
#include "tests/support/seams.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "runtime/core/seams.h"
#include "runtime/core/waitclock.h"

namespace {

std::mutex gMutex;
rt::seams::Values gValues;  // guarded by gMutex
std::atomic<bool> gWaitsSimulated{false};

// Runs the given function with gMutex held. The mutex is not recursive, so the function must not
// call change() or TestSeamValues itself.
template <class Change>
void change(Change change) {
  std::lock_guard lock(gMutex);
  change(gValues);
}

}  // namespace

// The definition that the program lacks (runtime/core/seams.h).
void rt::seams::TestSeamValues(Values& out) {
  std::lock_guard lock(gMutex);
  out = gValues;
}

// Defined here only (runtime/core/waitclock.h).
bool rt::waitclock::TestSimulatesWaits() { return gWaitsSimulated; }

namespace rt::testing {

SimulatedWaitClock::SimulatedWaitClock() { gWaitsSimulated = true; }
SimulatedWaitClock::~SimulatedWaitClock() { gWaitsSimulated = false; }

void FixClock(Date date, const std::string& time) {
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
  // Three fields are enough, as the hundredths may be missing and then stay 0.
  if (std::sscanf(time.c_str(), "%d:%d:%d.%d", &hours, &minutes, &seconds, &hundredths) < 3) {
    throw std::invalid_argument("time is not hh:mm:ss: " + time);
  }
  // In hundredths of a second: 09:30:15.25 is 34215 seconds, so 3421525.
  int32_t sinceMidnight = ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
  change([&](seams::Values& v) { v.clock = seams::FixedClock{date, sinceMidnight}; });
}

void FixUserName(const std::string& name) {
  change([&](seams::Values& v) { v.userName = name; });
}

void FixHostName(const std::string& name) {
  change([&](seams::Values& v) { v.hostName = name; });
}

void FixCaptionHeight(int pixels) {
  change([&](seams::Values& v) { v.captionHeight = pixels; });
}

void ClearSeams() {
  change([](seams::Values& v) { v = {}; });
}

void FixedMachine::SetUp() {
  FixClock(Date::fromYmd(2026, 12, 14), "09:30:15.25");
  FixUserName("agent");
  FixHostName("TRAWLER");
  FixCaptionHeight(19);
}

}  // namespace rt::testing
