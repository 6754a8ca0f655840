// MyInkey: the classic key codes, the keyboard buffer, key hooks, events
// handed on, and a wait measured in time.

#include "library/controls/keyboardpoll.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <vector>

#include "library/controls/playwav.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/get.h"
#include "runtime/core/waitclock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/keyboardbuffer.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/seams.h"

namespace {

using rt::Value;
using rt::gui::testing::RunScenario;
using Clock = std::chrono::steady_clock;
namespace event = rt::gui::event;
namespace key = rt::gui::key;

// On the waits' clock, simulated or not.
long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(rt::waitclock::Now() - start).count();
}

// Without a target the key belongs to no window.
void PostKey(int code, const Value& target = {}) { rt::PostAppEvent(event::kKeyboard, code, Value(), target); }

TEST(MyInkey, TranslatesKeysToClassicCodes) {
  RunScenario([] {
    struct Case {
      int runtime, classic;
    };
    // The function keys count down from F2: kF1 + 1 gives -1 and kF1 + 9 gives -9. F1 itself has
    // no classic code and is therefore missing here.
    std::vector<Case> cases = {
        {key::kEnter, 13}, {key::kEsc, 27}, {'a', 97}, {key::kTab, 9}, {key::kBackspace, 8},
        {key::kPgUp, 18}, {key::kPgDn, 3}, {key::kEnd, 6}, {key::kHome, 1}, {key::kLeft, 19},
        {key::kUp, 5}, {key::kRight, 4}, {key::kDown, 24}, {key::kIns, 22}, {key::kDel, 7},
        {key::kF1 + 1, -1}, {key::kF1 + 9, -9},
        {589857, 31}, {589858, 30}, {589859, 23}, {589860, 29}, {589861, 26}, {589862, 397},
        {589863, 2}, {589864, 401},
        {327792, -30}, {327801, -39}, {327802, -46}, {327803, -47},
    };
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    // Classic Alt codes follow the keyboard's rows, not the alphabet: each row has a first code
    // and goes up by one per key. Alt+E, third in the top row, is 272 + 2 = 274.
    const int firsts[] = {272, 286, 300};
    for (int r = 0; r < 3; ++r)
      for (int i = 0; rows[r][i] != 0; ++i) cases.push_back({key::kAltLetter + rows[r][i], firsts[r] + i});
    for (const Case& c : cases) {
      // One key is posted and read at a time, so a wrong code is reported against the key that
      // caused it and cannot shift the later results.
      PostKey(c.runtime);
      EXPECT_EQ(MyInkey(1), c.classic) << c.runtime;
    }
  });
}

TEST(MyInkey, KeysUpTo255BecomeTheLastKeyAndOthersDoNot) {
  RunScenario([] {
    PostKey(key::kEsc);
    EXPECT_EQ(MyInkey(1), 27);
    EXPECT_EQ(rt::LastKey(), 27);
    PostKey(589862);
    EXPECT_EQ(MyInkey(1), 397);
    // 397 is returned to the caller, but the last key stays at the earlier 27. The same holds for
    // negative codes, as the function key below shows.
    EXPECT_EQ(rt::LastKey(), 27) << "above 255: not through the keyboard buffer";
    PostKey(key::kF1 + 1);
    EXPECT_EQ(MyInkey(1), -1);
    EXPECT_EQ(rt::LastKey(), 27);

    rt::Keyboard(Value("x"));
    PostKey(key::kEsc);
    EXPECT_EQ(MyInkey(1), 'x') << "the keyboard buffer comes first";
    // The Esc event must still be in the queue: the x was answered from the buffer alone. The next
    // call then finds the buffer empty and takes the event.
    EXPECT_EQ(rt::NextAppEvent(), event::kKeyboard) << "no event was fetched";
    EXPECT_EQ(MyInkey(1), 27);
  });
}

TEST(MyInkey, OtherEventsGoToTheirBlockOrWindowAndTheWaitGoesOn) {
  RunScenario([] {
    auto dialog = std::make_shared<rt::GuiDialog>(rt::AppDesktop(), Value(), rt::gui::Point{0, 0},
                                                  rt::gui::Size{200, 100});
    ASSERT_TRUE(dialog->create());
    std::vector<int> windowKeys;
    dialog->onKeyboard = rt::NewBlock([&](rt::ValueList& args) {
      windowKeys.push_back(args[0].intOr(0));
      return Value();
    });
    // Both keys are addressed to the dialog, but only F1 reaches it. PgDn has a classic code, so
    // MyInkey keeps it as its result, within the same call that passed F1 on.
    PostKey(key::kF1, Value(dialog));  // F1 is no classic key
    PostKey(key::kPgDn, Value(dialog));
    EXPECT_EQ(MyInkey(1), 3);
    EXPECT_EQ(windowKeys, std::vector<int>{key::kF1});

    // A key hook runs with the key's Get unless an event block ran in the call.
    std::vector<Value> hookArgs;
    rt::SetKey(27, rt::NewBlock([&](rt::ValueList& args) {
      hookArgs = args;
      return Value();
    }));
    PostKey(key::kEsc);
    EXPECT_EQ(MyInkey(1), 27);
    ASSERT_EQ(hookArgs.size(), 4u);
    EXPECT_EQ(hookArgs[0], Value("MyInkey"));
    EXPECT_EQ(hookArgs[1], Value(1011));
    EXPECT_EQ(hookArgs[2], Value("RV"));
    auto get = std::dynamic_pointer_cast<rt::Get>(hookArgs[3].object());
    ASSERT_NE(get, nullptr);
    // The Get handed to the hook holds the key as a text of one character, here the one with code
    // 27.
    EXPECT_EQ(get->buffer(), std::string(1, 27));

    hookArgs.clear();
    int blockRuns = 0;
    rt::SetAppEvent(event::kUser, rt::NewBlock([&](rt::ValueList&) {
      ++blockRuns;
      return Value();
    }));
    // Posted ahead of Esc, so its block runs earlier within the same MyInkey call. The key is
    // still returned, only its hook is left out.
    rt::PostAppEvent(event::kUser);
    PostKey(key::kEsc);
    EXPECT_EQ(MyInkey(1), 27);
    EXPECT_EQ(blockRuns, 1);
    EXPECT_TRUE(hookArgs.empty()) << "an event block ran first";
    // Both blocks refer to locals of this scenario, so they are taken out before those go away.
    rt::SetAppEvent(event::kUser, Value());
    rt::SetKey(27, Value());
    dialog->destroy();
  });
}

TEST(MyInkey, WaitsItsTimeWhateverComes) {
  RunScenario([] {
    // The waits run on a simulated clock, which makes the exact comparisons below possible. On the
    // real clock the elapsed times would vary from run to run.
    rt::testing::SimulatedWaitClock simulated;
    auto start = rt::waitclock::Now();
    // A negative time returns 0 without any waiting, whereas no argument at all still costs 20
    // milliseconds.
    EXPECT_EQ(MyInkey(-1), 0);
    EXPECT_EQ(MillisecondsSince(start), 0) << "no look";
    EXPECT_EQ(MyInkey(), 0);
    EXPECT_EQ(MillisecondsSince(start), 20) << "one short look";

    // A stream of events does not shorten the wait.
    start = rt::waitclock::Now();
    // None of these events is a key, so MyInkey works through them and still returns 0 only when
    // the full 0.3 seconds are over.
    for (int i = 0; i < 200; ++i) rt::PostAppEvent(event::kUser + 2);
    EXPECT_EQ(MyInkey(0.3), 0);
    EXPECT_EQ(MillisecondsSince(start), 300);
  });
}

// Both a path that leads nowhere and an empty value are answered with false, so callers need no
// check of their own beforehand.
TEST(kpPlayWav, MissingFileIsFalse) {
  EXPECT_FALSE(kpPlayWav("/nonexistent/folder/ding.wav"));
  EXPECT_FALSE(kpPlayWav(Value()));
}

}  // namespace
