// Input on real windows, typed and clicked through Qt: what reaches the
// program, in which order, and what it can take back.

#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/guidialog.h"
#include "runtime/gui/controls/guipushbutton.h"
#include "runtime/gui/bridge/keys.h"
#include "tests/runtime/gui/harness.h"

namespace rt::gui {
namespace {

using testing::PumpPending;
using testing::PumpUntil;
using testing::RunScenario;
using testing::Type;

GuiDialogPtr MakeDialog(Size size = {320, 200}, Point pos = {100, 100}) {
  auto dialog = std::make_shared<GuiDialog>(AppDesktop(), Value(), pos, size);
  dialog->title = "Input";
  EXPECT_TRUE(dialog->create());
  return dialog;
}

// A slot that appends its first argument (a key, a state) to `log`.
Value Recorder(std::vector<int>& log) {
  return NewBlock([&log](ValueList& args) {
    log.push_back(args.empty() ? 0 : args[0].intOr(0));
    return Value();
  });
}

TEST(Input, CtrlCommaAndCtrlPeriodReachTheWindowAsTheirKeyCodes) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    std::vector<int> keys;
    dialog->onKeyboard = Recorder(keys);
    Type(dialog, Qt::Key_Comma, Qt::ControlModifier);
    Type(dialog, Qt::Key_Period, Qt::ControlModifier);
    Type(dialog, Qt::Key_Comma);
    PumpPending();
    EXPECT_EQ(keys, (std::vector<int>{key::kCtrlComma, key::kCtrlPeriod, ','}));
    dialog->destroy();
  });
}

TEST(Input, DroppingPendingInputKeepsTheEventsTheProgramPosted) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    auto button = std::make_shared<GuiPushButton>(Value(dialog->drawingArea), Value(), Point{10, 10},
                                                  Size{100, 26});
    ASSERT_TRUE(button->create());
    std::vector<int> keys, presses, userEvents;
    dialog->onKeyboard = Recorder(keys);
    button->onActivate = Recorder(presses);
    PumpPending();

    Type(dialog, Qt::Key_A);  // type-ahead and a repeated click, both waiting
    CallOnQt([&] { QTest::mouseClick(button->widget(), Qt::LeftButton); });
    PostAppEvent(event::kKeyboard, Value(key::kPgDn), Value(), Value(dialog));  // a key the program posted
    PostAppEvent(event::kUser, Value(7), Value(), Value(dialog));
    ASSERT_EQ(NextAppEvent(), event::kKeyboard);
    DropPendingInput();
    std::vector<std::pair<int, int>> left;  // (event, mp1) still pending, focus changes aside
    Value mp1, mp2, target;
    while (int number = AppEvent(mp1, mp2, target, Value(0)))
      if (number != event::kSetInputFocus && number != event::kKillInputFocus)
        left.emplace_back(number, mp1.intOr(0));
    EXPECT_EQ(left, (std::vector<std::pair<int, int>>{{event::kKeyboard, key::kPgDn}, {event::kUser, 7}}))
        << "the posted key stays; the typed key and the click are gone";

    Type(dialog, Qt::Key_B);  // input after the drop arrives as before
    PumpPending();
    EXPECT_EQ(keys, std::vector<int>{'b'});
    EXPECT_TRUE(presses.empty());
    dialog->destroy();
  });
}

}  // namespace
}  // namespace rt::gui
