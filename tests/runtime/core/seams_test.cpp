/*
 * Checks that the date, time and machine values come from the fixed ones the fixture sets up, in
 * other threads too, and from the machine once those are cleared. The monotonic clock must ignore
 * the fixing.
 */
#include <gtest/gtest.h>

#include <thread>

#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/core/seams.h"
#include "tests/support/seams.h"

namespace rt {
namespace {

using Seams = rt::testing::FixedMachine;

TEST_F(Seams, AFixedClockGivesTheSameDateTimeAndSeconds) {
  EXPECT_EQ(Date::today(), Date::fromYmd(2026, 12, 14));
  EXPECT_EQ(Time(), "09:30:15");
  // 9 * 3600 + 30 * 60 + 15.25 seconds since midnight.
  EXPECT_DOUBLE_EQ(Seconds().value, 34215.25);
  EXPECT_EQ(Seconds().decimals, 2);

  rt::testing::FixClock(Date::fromYmd(2027, 1, 1), "23:59:59.99");
  // The fraction is cut off; rounding 59.99 would run into the next day.
  EXPECT_EQ(Time(), "23:59:59");
  EXPECT_DOUBLE_EQ(Seconds().value, 86399.99);
}

TEST_F(Seams, OtherThreadsSeeTheFixedValues) {
  seams::Values seen;
  std::thread([&] { seen = seams::Current(); }).join();
  EXPECT_EQ(seen.userName, "agent");
  EXPECT_EQ(seen.hostName, "TRAWLER");
  EXPECT_EQ(seen.captionHeight, 19);
}

// A plain TEST, since the fixture would fix the values again.
TEST(SeamsCleared, TheMachineAnswers) {
  rt::testing::ClearSeams();
  seams::Values values = seams::Current();
  EXPECT_FALSE(values.clock || values.userName || values.hostName || values.captionHeight);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  Date today = Date::fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  EXPECT_LE(std::abs(Date::today().dayNumber() - today.dayNumber()), 1);  // midnight may pass
}

// Time-outs measure with a clock that goes on while the wall clock stands
// still or jumps back.
TEST_F(Seams, MonotonicSecondsGoOnWhenTheClockIsFixed) {
  double start = MonotonicSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  double later = MonotonicSeconds();
  // A little under the 30 ms slept leaves room for clock granularity; the upper bound is wide for
  // a busy machine.
  EXPECT_GE(later - start, 0.025);
  EXPECT_LT(later - start, 5.0);
  EXPECT_DOUBLE_EQ(Seconds().value, 34215.25);
}

}  // namespace
}  // namespace rt
