// Waits on the event queue, input dropping, and the Alt+letter test, in a
// runtime thread with real windows.

#include "library/controls/eventwaits.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "library/controls/keyboardpoll.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/datetext.h"
#include "runtime/core/error.h"
#include "runtime/core/waitclock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/bridge/quitpending.h"
#include "runtime/gui/controls/guisle.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/await.h"
#include "tests/support/seams.h"

namespace {

using rt::Value;
using rt::gui::testing::RunScenario;
using rt::gui::testing::Type;
using Clock = std::chrono::steady_clock;
namespace event = rt::gui::event;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// On the waits' clock, simulated or not.
long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(rt::waitclock::Now() - start).count();
}

rt::GuiDialogPtr MakeDialog() {
  auto dialog = std::make_shared<rt::GuiDialog>(rt::AppDesktop(), Value(), rt::gui::Point{50, 50},
                                                rt::gui::Size{300, 200});
  EXPECT_TRUE(dialog->create());
  return dialog;
}

// Counts the user events the dialog handles.
std::shared_ptr<int> CountUserEvents(const rt::GuiDialogPtr& dialog) {
  auto count = std::make_shared<int>(0);
  dialog->onMotion = rt::NewBlock([count](rt::ValueList&) {
    ++*count;
    return Value();
  });
  return count;
}

TEST(EventWaits, MtQDropsWaitingInputAndKeepsPostedEvents) {
  RunScenario([] {
    auto dialog = MakeDialog();
    auto sle = std::make_shared<rt::GuiSle>(Value(dialog->drawingArea), Value(), rt::gui::Point{10, 10},
                                            rt::gui::Size{200, 24});
    ASSERT_TRUE(sle->create());
    rt::SetAppFocus(Value(sle));
    rt::gui::testing::PumpPending();
    for (int i = 0; i < 3; ++i) Type(sle, Qt::Key_Escape);  // keys the edit passes on as events
    rt::PostAppEvent(rt::gui::event::kKeyboard, rt::gui::key::kPgDn, Value(), Value(dialog));
    rt::PostAppEvent(event::kUser + 1, Value(), Value(), Value(dialog));
    kpMtQ();
    std::vector<int> left;
    Value mp1, mp2, target;
    while (int e = rt::AppEvent(mp1, mp2, target, Value(5))) left.push_back(e == event::kKeyboard ? mp1.intOr(0) : e);
    EXPECT_EQ(left, (std::vector<int>{rt::gui::key::kPgDn, event::kUser + 1})) << "only the typed keys go";
    dialog->destroy();
  });
}

TEST(EventWaits, PauseHandsEventsOnAndLastsItsTime) {
  RunScenario([] {
    auto dialog = MakeDialog();
    auto moves = CountUserEvents(dialog);
    rt::PostAppEvent(event::kMotion, rt::NewArray({1, 1}), Value(), Value(dialog));
    {
      rt::testing::SimulatedWaitClock simulated;
      auto start = rt::waitclock::Now();
      kpPause(30);
      EXPECT_EQ(MillisecondsSince(start), 300);
      EXPECT_EQ(*moves, 1);
      start = rt::waitclock::Now();
      kpPause(0);
      kpPause(-5);
      EXPECT_EQ(MillisecondsSince(start), 0);
    }
    const auto start = Clock::now();
    kpPause(30);
    EXPECT_GE(SecondsSince(start), 0.29) << "on the machine's clock";
    EXPECT_THROW(kpPause("x"), rt::UnhandledError);
    dialog->destroy();
  });
}

TEST(EventWaits, KeyPauseStopsAtAKeyAndLeavesItQueued) {
  RunScenario([] {
    auto dialog = MakeDialog();
    auto moves = CountUserEvents(dialog);
    rt::PostAppEvent(event::kMotion, rt::NewArray({1, 1}), Value(), Value(dialog));
    std::thread typist([queue = rt::gui::ThisThreadQueue(), dialog] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      queue->post({event::kKeyboard, rt::gui::key::kEsc, Value(), Value(dialog)});
    });
    auto start = Clock::now();
    kpKeyPause();  // no limit
    typist.join();
    EXPECT_GE(SecondsSince(start), 0.09);
    EXPECT_EQ(*moves, 1);
    EXPECT_EQ(rt::NextAppEvent(), event::kKeyboard) << "the key stays for the caller";
    Value mp1, mp2, target;
    rt::AppEvent(mp1, mp2, target, Value(0));

    rt::testing::SimulatedWaitClock simulated;
    const auto limited = rt::waitclock::Now();
    kpKeyPause(20);
    EXPECT_EQ(MillisecondsSince(limited), 200) << "no key came: its whole time";
    dialog->destroy();
  });
}

// The program's end reaches a waiting thread as its quit event: every wait
// ends at once, the events before it left for later, and the quit stays
// queued for the thread's own loop, which ends on it.
TEST(EventWaits, AQuitEndsEveryWaitAtOnceAndStaysQueued) {
  struct Case {
    const char* name;
    std::function<void()> wait;
  };
  const Case cases[] = {
      {"kpPause", [] { kpPause(500); }},
      {"kpKeyPause", [] { kpKeyPause(500); }},
      {"MyInkey", [] { EXPECT_EQ(MyInkey(5), 0); }},
      {"MyInkey's short look", [] { EXPECT_EQ(MyInkey(), 0); }},
  };
  RunScenario([&] {
    auto dialog = MakeDialog();
    rt::testing::SimulatedWaitClock simulated;
    for (const Case& c : cases) {
      for (bool eventsBefore : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (eventsBefore ? ", events before the quit" : ""));
        auto moves = CountUserEvents(dialog);
        if (eventsBefore) rt::PostAppEvent(event::kMotion, rt::NewArray({1, 1}), Value(), Value(dialog));
        rt::PostAppEvent(event::kQuit);
        const auto start = rt::waitclock::Now();
        c.wait();
        EXPECT_EQ(MillisecondsSince(start), 0);
        EXPECT_EQ(*moves, 0) << "the events before the quit are left to the loop";
        EXPECT_TRUE(rt::QuitPending());
        // The thread's loop: it takes them all and ends on the quit.
        EXPECT_TRUE(rt::DispatchEventsUntil([](int last) { return last == event::kQuit; }, Value(0)));
        EXPECT_EQ(*moves, eventsBefore ? 1 : 0);
        EXPECT_FALSE(rt::QuitPending());
      }
    }
    dialog->destroy();
  });
}

// The state of this process's thread `tid` as the system shows it ('S': asleep).
char ThreadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t nameEnd = line.rfind(')');  // "tid (name) S ..."
  return nameEnd == std::string::npos || nameEnd + 2 >= line.size() ? '?' : line[nameEnd + 2];
}

// Runs `wait` in the running thread while another thread posts the quit to
// its queue once the wait has begun: once this thread sleeps in it, past the
// wait's first look for a quit. Whether the quit came so.
bool QuitDuringWait(const std::function<void()>& wait) {
  const pid_t waiter = gettid();
  std::atomic<bool> waiting{false};
  bool posted = false;
  std::thread poster([&, queue = rt::gui::ThisThreadQueue()] {
    posted = rt::testing::AwaitTrue([&] { return waiting && ThreadState(waiter) == 'S'; }, rt::testing::kPatience,
                                    std::chrono::milliseconds(1));
    if (posted) queue->post({event::kQuit});
  });
  waiting = true;
  wait();
  waiting = false;
  poster.join();
  return posted;
}

// The program's end coming while a thread already waits: the wait ends at
// once and leaves the quit queued for the thread's loop, as it does for a
// quit that came first.
TEST(EventWaits, AQuitThatComesDuringAWaitEndsItAndStaysQueued) {
  constexpr auto kLength = rt::testing::kPatience + std::chrono::seconds(10);  // outlasts the poster's patience
  const double hundredths = std::chrono::duration<double>(kLength).count() * 100;
  struct Case {
    const char* name;
    std::function<void()> wait;
  };
  const Case cases[] = {
      {"kpPause", [&] { kpPause(hundredths); }},
      {"kpKeyPause", [&] { kpKeyPause(hundredths); }},
      {"MyInkey", [&] { EXPECT_EQ(MyInkey(hundredths / 100), 0); }},
  };
  RunScenario([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const auto start = Clock::now();
      ASSERT_TRUE(QuitDuringWait(c.wait)) << "the wait did not begin";
      EXPECT_LT(Clock::now() - start, kLength) << "the wait ran its whole time";
      ASSERT_TRUE(rt::QuitPending()) << "the quit was taken out of the queue";
      EXPECT_TRUE(rt::DispatchEventsUntil([](int last) { return last == event::kQuit; }, Value(0)));
    }
  });
}

TEST(EventWaits, ClockTestsMakeUpForMidnight) {
  double now = rt::Seconds().value;
  EXPECT_TRUE(timeChk(now, now + 10));
  EXPECT_FALSE(timeChk(now - 10, now - 1));
  // A wait that began "later" than now has passed midnight: now counts a day more.
  EXPECT_TRUE(timeChk(now + 5, now + 86400 + 10));
  EXPECT_FALSE(timeChk(now + 5, now + 5));
  EXPECT_TRUE(timeChk2(now - 10, 0));
  EXPECT_FALSE(timeChk2(now - 10, now - 1));
}

TEST(EventWaits, AltLetterTest) {
  EXPECT_TRUE(kpIsAlt(327745));
  EXPECT_TRUE(kpIsAlt(327770));
  EXPECT_FALSE(kpIsAlt(327744));
  EXPECT_FALSE(kpIsAlt(327771));
  EXPECT_FALSE(kpIsAlt("A"));
}

}  // namespace
