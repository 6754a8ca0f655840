#pragma once
// Fixing the runtime's seams (runtime/core/seams.h) from a test: the clock,
// the user name, the host name and the caption height. FixedMachine fixes
// them all for one test, for golden files. SimulatedWaitClock simulates the
// clock the runtime's waits run by (runtime/core/waitclock.h).

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/date.h"

namespace rt::testing {

// Freezes the clock at `date` and `time` ("hh:mm:ss" or "hh:mm:ss.hh").
void FixClock(Date date, const std::string& time);
void FixUserName(const std::string& name);
void FixHostName(const std::string& name);
void FixCaptionHeight(int pixels);
// Lets the machine answer again.
void ClearSeams();

// Simulates the waits' clock while it lives: the clock stands still while the
// program works and a timed wait that nothing ends passes at once, moving it
// on to the wait's deadline. A test asserts a wait's length on it
// (rt::waitclock::Now()) exactly, whatever the machine's load.
class SimulatedWaitClock {
 public:
  SimulatedWaitClock();
  ~SimulatedWaitClock();
  SimulatedWaitClock(const SimulatedWaitClock&) = delete;
  SimulatedWaitClock& operator=(const SimulatedWaitClock&) = delete;
};

// The clock at 14/12/2026 09:30:15.25, user "agent", host "TRAWLER",
// caption height 19, for one test.
class FixedMachine : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override { ClearSeams(); }
};

}  // namespace rt::testing
