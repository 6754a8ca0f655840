/*
 * Drives timers whose action runs apart from the test's own thread, so the tests never count on
 * timing: they start a timer, then wait for an effect such as a number of runs, an inactive timer
 * or cargo1 turned true. Probe carries the run count and the last argument from the action to the
 * test under one mutex; tests that need less capture an atomic instead. Checks that nothing ran
 * come after a wait for a sign that the timer did get that far.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "library/util/kpctimer.h"
#include "runtime/core/codeblock.h"

namespace {

using rt::Value;

// Counts the runs of an action and lets the test wait for a condition. The
// deadline only keeps a broken timer from hanging the test.
class Probe {
 public:
  // The block keeps a bare pointer to the probe, so the probe must outlive the timer. The tests
  // declare it first, and locals are destroyed in reverse order.
  Value action() {
    return rt::NewBlock([this](rt::ValueList& args) -> Value {
      std::lock_guard lock(mutex_);
      if (!args.empty()) lastArgument_ = args[0];
      ++runs_;
      changed_.notify_all();
      return {};
    });
  }
  int runs() {
    std::lock_guard lock(mutex_);
    return runs_;
  }
  Value lastArgument() {
    std::lock_guard lock(mutex_);
    return lastArgument_;
  }
  // The count is tested before the first wait and after each wake-up, so runs that came earlier
  // are not missed and a spurious wake-up does no harm. False means the count was still too low at
  // the deadline.
  bool waitForRuns(int atLeast) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return runs_ >= atLeast; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int runs_ = 0;
  Value lastArgument_;
};

// Polls for states that nothing announces, such as a timer becoming inactive or a weak pointer
// expiring. A predicate that already holds returns true without a sleep.
template <class Predicate>
bool eventually(Predicate predicate) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    rt::Sleep(1);
  }
  return true;
}

// The type is tested first, so a cargo that is still nil counts as false.
bool isTrue(const Value& v) { return v.isLogical() && v.logical(); }

constexpr double kLongPeriod = 1000;  // seconds: its second run never comes during a test
constexpr double kShortPeriod = 0.01;

TEST(Timers, TimerEventFirstRunOnlyArms) {
  Probe probe;
  auto timer = kpTimerEvent(kLongPeriod, probe.action());
  EXPECT_EQ(timer->className(), "kpcTimer2");
  // The interval counts hundredths of a second: 1000 s * 100 = 100000.
  EXPECT_EQ(timer->interval(), 100000);
  EXPECT_EQ(timer->cargo2(), Value(kLongPeriod));
  EXPECT_EQ(timer->stop(), Value(false));
  // The first run sets cargo1 and skips the user's action. Without this wait, the zero runs below
  // could merely mean that the timer had not come to its first run yet.
  ASSERT_TRUE(eventually([&] { return isTrue(timer->cargo1()); }));
  EXPECT_EQ(probe.runs(), 0);
  EXPECT_TRUE(timer->active());
  timer->terminate();
  EXPECT_TRUE(eventually([&] { return !timer->active(); }));
  EXPECT_EQ(probe.runs(), 0);
}

TEST(Timers, TimerEventRepeatsUntilDestroyed) {
  Probe probe;
  auto timer = kpTimerEvent(kShortPeriod, probe.action());
  // Three runs of the action take at least four of the timer, since the first only arms it.
  ASSERT_TRUE(probe.waitForRuns(3));
  EXPECT_TRUE(probe.lastArgument().isNil()) << "the user's action gets no argument";
  timer->destroy();
  int runs = probe.runs();
  EXPECT_FALSE(timer->active());
  EXPECT_FALSE(timer->interval());
  // After destroy a timer that was started has lost its block, stop flag, cargo and interval. One
  // that was never started keeps its interval, as a later test shows.
  for (Value v : {timer->bAction(), timer->stop(), timer->cargo1(), timer->cargo2(), timer->cargo3()})
    EXPECT_TRUE(v.isNil());
  EXPECT_EQ(probe.runs(), runs) << "no run after destroy returned";
}

TEST(Timers, RestartRearmsAnEndedTimer) {
  Probe first, second;
  auto timer = kpTimerEvent(2, first.action());
  timer->setInterval(100000);  // keep the action from running while the test looks
  ASSERT_TRUE(eventually([&] { return isTrue(timer->cargo1()); }));

  EXPECT_FALSE(timer->restart()) << "a repetition is in force";
  EXPECT_FALSE(timer->restart(5));
  // The refused restart(5) left the stored period at 2.
  EXPECT_EQ(timer->cargo2(), Value(2));

  struct Case {
    Value seconds;
    double period;
  };
  // The order of the rows matters, because cargo2 carries the period from one to the next: nil
  // keeps the 2, 5 replaces it, then 0, -1 and the text "7" are no usable period and leave the 5
  // in force.
  const Case cases[] = {{{}, 2}, {5, 5}, {0, 5}, {-1, 5}, {"7", 5}, {kLongPeriod, kLongPeriod}};
  for (const Case& c : cases) {
    timer->terminate();  // and restart at once: an ending thread is waited for
    ASSERT_TRUE(timer->restart(c.seconds)) << c.period;
    EXPECT_EQ(timer->cargo2(), Value(c.period));
    EXPECT_EQ(timer->interval(), static_cast<int>(c.period * 100));
    ASSERT_TRUE(eventually([&] { return isTrue(timer->cargo1()); })) << "the first run arms again";
  }
  // Each restart began with an arming run and was ended before its period, at least 2 s, had
  // passed.
  EXPECT_EQ(first.runs(), 0);

  timer->terminate();
  ASSERT_TRUE(timer->restart(kShortPeriod, second.action()));
  ASSERT_TRUE(second.waitForRuns(2));
  EXPECT_EQ(first.runs(), 0);
  timer->destroy();
}

TEST(Timers, RestartNeedsAPeriod) {
  auto timer = kpcTimer2::New();
  EXPECT_FALSE(timer->restart());
  EXPECT_FALSE(timer->restart(5)) << "cargo2 was never set";
  EXPECT_FALSE(timer->active());
  // A text is no period either, and the refusal leaves it in place.
  timer->cargo2("soon");
  EXPECT_FALSE(timer->restart());
  EXPECT_EQ(timer->cargo2(), Value("soon"));
}

TEST(Timers, StopEndsTheRepetitionAfterARun) {
  Probe probe;
  auto once = kpcTimer::New();
  once->bAction(probe.action());
  // Set before the start, the flag still allows one run, because it is tested after the action.
  once->stop(true);
  once->setInterval(1);
  ASSERT_TRUE(once->start());
  ASSERT_TRUE(eventually([&] { return !once->active(); }));
  EXPECT_EQ(probe.runs(), 1);
  EXPECT_EQ(probe.lastArgument().as<kpcTimer>(), once) << "the action gets its timer";
  EXPECT_FALSE(once->interval());

  // stopnext during a run: that run's stop test ends the repetition.
  std::atomic<int> runs{0};
  auto timer = kpcTimer::New();
  timer->bAction(rt::NewBlock([&runs](rt::ValueList& args) -> Value {
    // Runs 1 and 2 leave the flag alone and the third sets it, so the total is 3, not 4.
    if (++runs == 3) args[0].as<kpcTimer>()->stopnext();
    return {};
  }));
  timer->setInterval(1);
  ASSERT_TRUE(timer->start());
  ASSERT_TRUE(eventually([&] { return !timer->active(); }));
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(timer->stop(), Value(true));
}

TEST(Timers, ActionThatEndsItsOwnRepetitionCanBeStartedAgain) {
  // The data-entry window's pattern: the action clears the interval itself and
  // the owner sets it and starts the timer again once it is no longer active.
  std::atomic<int> runs{0};
  auto timer = kpcTimer::New();
  timer->bAction(rt::NewBlock([&runs](rt::ValueList& args) -> Value {
    ++runs;
    args[0].as<kpcTimer>()->setInterval(std::nullopt);
    return {};
  }));
  for (int round = 1; round <= 3; ++round) {
    // The action raises the count before its repetition has ended, so a round that began on the
    // count alone could find the timer still active. In round 1 this passes at once.
    ASSERT_TRUE(eventually([&] { return !timer->active(); }));
    timer->setInterval(200);
    ASSERT_TRUE(timer->start());
    ASSERT_TRUE(eventually([&] { return runs == round; }));
  }
}

TEST(Timers, DestroyOfAnUnstartedTimerKeepsTheInterval) {
  auto timer = kpcTimer::New();
  timer->setInterval(50);
  timer->cargo1(1);
  timer->bAction(rt::NewBlock([](rt::ValueList&) { return Value(); }));
  timer->destroy();
  EXPECT_EQ(timer->interval(), 50);
  EXPECT_TRUE(timer->cargo1().isNil());
  EXPECT_TRUE(timer->bAction().isNil());
}

TEST(Timers, DestroyWaitsForTheRunInProgressAndDroppingFreesTheTimer) {
  // Shared with the block, so that a run still going after the timer was dropped has valid flags
  // to write to.
  auto inAction = std::make_shared<std::atomic<bool>>(false);
  auto runs = std::make_shared<std::atomic<int>>(0);
  for (bool destroyFirst : {true, false}) {
    auto timer = kpcTimer::New();
    std::weak_ptr<kpcTimer> watch = timer;
    timer->bAction(rt::NewBlock([inAction, runs](rt::ValueList&) -> Value {
      *inAction = true;
      // Stretches the run, so that destroy or the drop below is likely to fall inside one.
      rt::Sleep(2);
      ++*runs;
      *inAction = false;
      return {};
    }));
    timer->setInterval(1);
    ASSERT_TRUE(timer->start());
    // Read after the start, this may already include a run of this round; two more are awaited
    // either way.
    int before = *runs;
    ASSERT_TRUE(eventually([&] { return *runs >= before + 2; }));
    if (destroyFirst) {
      timer->destroy();
      EXPECT_FALSE(*inAction);
    }
    timer.reset();  // a run in progress keeps the timer until it ends
    EXPECT_TRUE(eventually([&] { return watch.expired(); }));
    EXPECT_FALSE(*inAction);
  }
}

TEST(Timers, ActionMayDropTheLastReference) {
  // The holder owns the timer, the timer its block and the block the holder. Only the reset inside
  // the action breaks this ring, so the timer can be freed only if the action ran.
  auto holder = std::make_shared<std::shared_ptr<kpcTimer>>(kpcTimer::New());
  auto released = std::make_shared<std::atomic<bool>>(false);
  std::weak_ptr<kpcTimer> watch = *holder;
  (*holder)->bAction(rt::NewBlock([holder, released](rt::ValueList&) -> Value {
    holder->reset();  // the action's argument still holds the timer
    *released = true;
    return {};
  }));
  (*holder)->setInterval(1);
  ASSERT_TRUE((*holder)->start());
  ASSERT_TRUE(eventually([&] { return released->load(); }));
  EXPECT_TRUE(eventually([&] { return watch.expired(); }));
}

}  // namespace
