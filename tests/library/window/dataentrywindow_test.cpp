// The data-entry window: its options, the ring of fields, refresh, the
// navigation keys it does not take, and the inactivity time-out. The fields
// here are stand-ins that only count their refreshes.

#include "library/window/dataentrywindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "library/controls/librarydefaults.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/controls/guisle.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/util/tempfolder.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/await.h"

namespace {

using rt::Value;
using rt::gui::testing::RunScenario;
using Clock = std::chrono::steady_clock;

// A single-line edit in the ring; it never needs a native window.
class StandInField : public rt::GuiSle, public DataEntryField {
 public:
  std::string className() const override { return "StandInField"; }
  Value setData(const Value& value = Value()) override {
    ++refreshed;
    return rt::GuiSle::setData(value);
  }
  int refreshed = 0;
};

std::vector<std::shared_ptr<StandInField>> Fields(int n) {
  std::vector<std::shared_ptr<StandInField>> fields;
  for (int i = 0; i < n; ++i) fields.push_back(std::make_shared<StandInField>());
  return fields;
}

Value ListOf(const std::vector<std::shared_ptr<StandInField>>& fields) {
  auto list = rt::NewArray();
  for (const auto& f : fields) list->items.push_back(Value(rt::ObjectPtr(f)));
  return Value(list);
}

kpcDEwinPtr MakeWindow(Value nTimeOut = {}) {
  auto win = kpDEwin(8, 40, "Client", rt::AppDesktop(), Value(), Value(), -1, Value(), true, Value(), Value(),
                     Value(), Value(), Value(), nTimeOut);
  EXPECT_TRUE(win->create());
  return win;
}

TEST(DataEntryWindow, StartsInViewModeWithItsDefaults) {
  RunScenario([] {
    kpSetCoords("rc");
    kpcDEwinPtr win = MakeWindow();
    EXPECT_EQ(win->cMode, "view");
    EXPECT_TRUE(win->lEnterOn && win->lTabOn && win->lViewModeHelp);
    EXPECT_FALSE(win->lAutoTab || win->lTabLikeEnter);
    EXPECT_EQ(win->cEuro, " ");
    EXPECT_EQ(win->cCoords, "rc");
    EXPECT_TRUE(win->aAllGets.isArray() && win->aAllGets.array()->empty());
    EXPECT_TRUE(win->aActiveGets.isNil());
    EXPECT_EQ(win->currentSize(), (rt::gui::Size{408, 188}));
    EXPECT_FALSE(win->kpNavKeys(rt::gui::key::kEnter)) << "not a navigation key: nothing moves";

    win->setTimer();
    win->setTimer(false);
    EXPECT_EQ(win->oTimer, nullptr) << "no time-out: no timer, whatever is asked";
    win->destroy();
  });
}

TEST(DataEntryWindow, FieldsAreLinkedIntoARing) {
  RunScenario([] {
    kpcDEwinPtr win = MakeWindow();
    auto three = Fields(3);
    Value list = ListOf(three);
    EXPECT_EQ(win->kpGetLoop(list), list);
    const int next[] = {1, 2, 0}, prev[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(three[i]->oNext.lock(), three[next[i]]) << i;
      EXPECT_EQ(three[i]->oPrev.lock(), three[prev[i]]) << i;
      EXPECT_EQ(three[i]->lLastGet, i == 2) << i;
    }

    auto one = Fields(1);
    win->kpGetLoop(ListOf(one));
    EXPECT_EQ(one[0]->oNext.lock(), one[0]);
    EXPECT_EQ(one[0]->oPrev.lock(), one[0]);
    EXPECT_TRUE(one[0]->lLastGet);

    Value empty(rt::NewArray());
    EXPECT_EQ(win->kpGetLoop(empty), empty);

    win->aAllGets = list;
    std::vector<Value> refreshArgs;
    win->bRefresh = rt::NewBlock([&](rt::ValueList& args) {
      refreshArgs = args;
      return Value();
    });
    win->kpmRefresh(7);
    for (const auto& f : three) EXPECT_EQ(f->refreshed, 1);
    ASSERT_EQ(refreshArgs.size(), 3u);
    EXPECT_EQ(refreshArgs[0], Value(7));
    win->destroy();
  });
}

TEST(DataEntryWindow, NavigationKeysMoveTheRecordAndStopAtTheEnds) {
  TempFolder folder;
  RunScenario([&folder] {
    std::string table = folder.file("nav.dbf");
    ASSERT_TRUE(rt::DbCreate(table, Value(rt::NewArray({Value(rt::NewArray({"N", "N", 3, 0}))}))));
    ASSERT_TRUE(rt::DbUseArea(true, {}, table));
    for (int i = 1; i <= 3; ++i) {
      rt::DbAppend();
      rt::FieldPut(1, Value(i));
    }
    kpcDEwinPtr win = MakeWindow();
    namespace key = rt::gui::key;
    struct Step {
      int key;
      long record;
    };
    const Step steps[] = {
        {key::kHome, 1}, {key::kUp, 1}, {key::kPgUp, 1},   // the tone at the beginning, still on 1
        {key::kDown, 2}, {key::kPgDn, 3}, {key::kDown, 3},  // past the end: back to the last
        {key::kEnd, 3},  {key::kPgUp, 2},
    };
    for (const Step& step : steps) {
      EXPECT_TRUE(win->kpNavKeys(step.key)) << step.key;
      EXPECT_EQ(rt::RecNo(), step.record) << step.key;
      EXPECT_FALSE(rt::Eof());
    }
    win->destroy();
    rt::DbCloseArea();
  });
}

constexpr double kPatienceSeconds = std::chrono::duration<double>(rt::testing::kPatience).count();

// Waits for the time-out key; returns the seconds it took, or -1 when none came in `limit`.
double SecondsUntilTimeOutKey(const kpcDEwinPtr& win, double limit) {
  auto start = Clock::now();
  for (;;) {
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (elapsed > limit) return -1;
    Value mp1, mp2, target;
    int event = rt::AppEvent(mp1, mp2, target, Value(10));
    if (event == rt::gui::event::kKeyboard && mp1 == Value(rt::gui::key::pseudo::kTimeOut) &&
        target == Value(win))
      return std::chrono::duration<double>(Clock::now() - start).count();
  }
}

TEST(DataEntryWindow, InactivityTimeOutPostsTheKeyOnceAndRestarts) {
  RunScenario([] {
    kpcDEwinPtr win = MakeWindow(1);
    win->setTimer();
    ASSERT_NE(win->oTimer, nullptr);
    // The key comes at the timer's first look after the time-out: not before
    // it, and the timer looks every two seconds. How late a loaded machine
    // runs that look is no fault, so the wait for it has a test's patience.
    ASSERT_TRUE(win->oTimer->interval().has_value());
    EXPECT_LE(*win->oTimer->interval(), 200) << "the timer looks every two seconds";
    EXPECT_GE(SecondsUntilTimeOutKey(win, kPatienceSeconds), 0.95);
    EXPECT_LT(SecondsUntilTimeOutKey(win, 2.5), 0) << "posted once";

    win->setTimer();  // a key in a field restarts it
    EXPECT_GE(SecondsUntilTimeOutKey(win, kPatienceSeconds), 0.95);

    win->setTimer();
    win->setTimer(false);  // paused while a hot-key action runs
    EXPECT_LT(SecondsUntilTimeOutKey(win, 2.5), 0);

    win->setTimer();
    win->destroy();
    EXPECT_EQ(win->oTimer, nullptr);
    EXPECT_LT(SecondsUntilTimeOutKey(win, 2.5), 0) << "none after destroy";
  });
}

}  // namespace
