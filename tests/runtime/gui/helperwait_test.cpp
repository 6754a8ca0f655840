// A runtime thread waiting for a desktop helper: the busy pointer shows
// while it waits, and what the user gave its windows meanwhile reaches no
// box that follows; a close that comes as the wait ends does the thread no
// harm. A menu the user opens and closes posts no close event, which a box's
// loop would take for its own.

#include "runtime/gui/bridge/helperwait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/controls/guimenu.h"
#include "runtime/gui/controls/guipushbutton.h"
#include "runtime/os/programrun.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/await.h"

namespace rt::gui {
namespace {

using testing::MakeControl;
using testing::MakeDialog;
using testing::RunScenario;
using testing::Type;

// The numbers of the events waiting in the running thread's queue, taken out.
std::vector<int> TakePending() {
  CallOnQt([] {});  // what the Qt thread took in so far is posted
  std::vector<int> numbers;
  Value mp1, mp2, target;
  while (int number = AppEvent(mp1, mp2, target, Value(0))) numbers.push_back(number);
  return numbers;
}

Qt::CursorShape OverridePointer() {
  return CallOnQt([] {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BlankCursor;
  });
}

// A menu of one item on `dialog`.
GuiMenuPtr MakeMenu(const GuiDialogPtr& dialog) {
  auto menu = std::make_shared<GuiMenu>(Value(dialog->drawingArea));
  EXPECT_TRUE(menu->create());
  menu->addItem(Value(NewArray({Value("~Open"), Value()})));
  return menu;
}

// Whether `numbers` holds an event of the user's input.
bool HoldsInput(const std::vector<int>& numbers) {
  for (int number : numbers)
    for (int input : {event::kKeyboard, event::kLbDown, event::kLbUp, event::kActivate, event::kItemSelected})
      if (number == input) return true;
  return false;
}

TEST(HelperWait, TheBusyPointerShowsWhileItWaitsAndTheUsersInputMeanwhileIsDropped) {
  RunScenario([] {
    auto dialog = MakeDialog();
    dialog->show();
    auto button = MakeControl<GuiPushButton>(dialog, {10, 10}, {80, 24});
    auto menu = MakeMenu(dialog);
    TakePending();
    EXPECT_EQ(OverridePointer(), Qt::BlankCursor);
    {
      const HelperWait wait;
      EXPECT_EQ(OverridePointer(), Qt::WaitCursor);
      // Meanwhile the user types, clicks the button and chooses from the
      // menu; the program posts an event of its own.
      Type(dialog, Qt::Key_Escape);
      CallOnQt([&] {
        QTest::mouseClick(button->widget(), Qt::LeftButton);
        qobject_cast<QMenu*>(menu->widget())->actions().front()->trigger();
      });
      PostAppEvent(event::kUser, {}, {}, Value(dialog));
    }
    EXPECT_EQ(OverridePointer(), Qt::BlankCursor);
    const std::vector<int> pending = TakePending();
    EXPECT_FALSE(HoldsInput(pending)) << "input given during the wait is still there";
    EXPECT_NE(std::find(pending.begin(), pending.end(), event::kUser), pending.end()) << "the program's own event went";
    menu->destroy();
    dialog->destroy();
  });
}

// A close that comes just as the wait for a helper ends: the closing thread
// took the wait's end watch before the wait dropped it and ends the wait once
// the thread is out of it, no longer guarded against the wait's end signal,
// which would end the program then. Here the test's own end watch, which the
// close calls first, holds the close until the wait is over.
TEST(HelperWait, ACloseThatComesAsTheWaitEndsLeavesTheProgramRunning) {
  RunScenario([] {
    const QueuePtr queue = ThisThreadQueue();
    std::atomic<bool> closing = false, waitOver = false;
    const int holder = queue->watchEnd([&] {
      closing = true;
      rt::testing::AwaitTrue([&waitOver] { return waitOver.load(); });
    });
    std::thread closer;
    {
      const HelperWait wait;
      closer = std::thread([&queue] { queue->postEndingClose(Value("the main window")); });
      EXPECT_TRUE(rt::testing::AwaitTrue([&closing] { return closing.load(); })) << "the close did not come";
      EXPECT_EQ(os::RunProgramFor("true", {}, rt::testing::kPatience).outcome, os::ProgramRun::Outcome::kEnded);
    }
    waitOver = true;
    closer.join();
    queue->dropEndWatch(holder);
    // The main loop takes the close and the user stays in the program.
    const MainLoopFetch mainLoop;
    Value mp1, mp2, target;
    EXPECT_EQ(AppEvent(mp1, mp2, target, Value(0)), event::kClose);
    EXPECT_EQ(AppEvent(mp1, mp2, target, Value(0)), event::kNone);
  });
}

TEST(HelperWait, AMenuClosedPostsNoCloseEvent) {
  RunScenario([] {
    auto dialog = MakeDialog();
    dialog->show();
    auto menu = MakeMenu(dialog);
    menu->popup(Value(dialog->drawingArea), Value(NewArray({10, 10})));
    ASSERT_TRUE(CallOnQt([&] { return menu->widget()->isVisible(); })) << "the menu did not open";
    TakePending();
    CallOnQt([&] { menu->widget()->close(); });
    EXPECT_FALSE(CallOnQt([&] { return menu->widget()->isVisible(); })) << "the menu stayed open";
    for (int number : TakePending()) EXPECT_NE(number, event::kClose);
    menu->destroy();
    dialog->destroy();
  });
}

}  // namespace
}  // namespace rt::gui
