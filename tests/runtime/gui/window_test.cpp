// Windows in runtime threads over the Qt thread: keys, focus, modal state,
// threads with their own loops, positions.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QWheelEvent>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/core/thread.h"
#include "runtime/graphics/guipresspace.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/colors_qt.h"
#include "runtime/gui/confirmbox.h"
#include "runtime/gui/controls/guipushbutton.h"
#include "runtime/gui/controls/guisle.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/gui/guidialog.h"
#include "runtime/gui/windowdevice.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/await.h"

namespace rt::gui {
namespace {

using testing::PumpPending;
using testing::PumpUntil;
using testing::RunScenario;
using testing::ShownMessageBox;
using testing::Type;
using testing::TypeText;

using testing::MakeControl;
using testing::MakeDialog;
using testing::Recorder;
using testing::ThreadWindow;

// One edit control goes through three set-ups in turn: no handler of its own, its own onKeyboard
// block, and autoKeyboard off. Both key vectors only grow, so the later checks count on what the
// earlier steps left in them.
TEST(Window, KeysGoToTheControlFirstAndReachTheWindowWhenNotTaken) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    std::vector<int> windowKeys;
    dialog->onKeyboard = Recorder(windowKeys);
    auto sle = MakeControl<GuiSle>(dialog, {10, 150}, {200, 24});
    SetAppFocus(Value(sle));
    PumpPending();

    TypeText(sle, "ab");  // typing stays in the native edit
    Type(sle, Qt::Key_Escape);  // not an editing key: the window gets it
    PumpPending();
    EXPECT_EQ(sle->editBuffer(), "ab");
    EXPECT_TRUE(sle->changed());
    EXPECT_EQ(windowKeys, std::vector<int>{key::kEsc});

    std::vector<int> controlKeys;
    sle->onKeyboard = Recorder(controlKeys);
    Type(sle, Qt::Key_PageDown);
    PumpPending();
    EXPECT_EQ(controlKeys, std::vector<int>{key::kPgDn}) << "the control's own handler runs first";
    EXPECT_EQ(windowKeys.size(), 1u) << "and does not pass the key on";

    // The library takes over the keys: the native edit sees none of them.
    sle->autoKeyboard = false;
    // autoKeyboard is changed on a control that already exists, so configure() follows, as it does
    // for bufferLength and autoTab in the focus test.
    sle->configure();
    TypeText(sle, "c");
    Type(sle, Qt::Key_Left);
    PumpPending();
    // The vector still holds the Page Down from before. The letter arrives as its character code
    // 'c' and the arrow as a key code, in the order typed, while the buffer below stays at "ab".
    EXPECT_EQ(controlKeys, (std::vector<int>{key::kPgDn, 'c', key::kLeft}));
    EXPECT_EQ(sle->editBuffer(), "ab");
    sle->setData(Value("pushed"));
    // The mark is a pair of positions within the six characters of "pushed". It has to be set
    // after setData(), which replaces the text, and it reads back as the same pair; array elements
    // count from 1.
    sle->setMarked(Value(NewArray({3, 5})));
    EXPECT_EQ(CallOnQt([&] { return static_cast<QLineEdit*>(sle->widget())->text(); }), "pushed");
    Value marked = sle->queryMarked();
    EXPECT_EQ(marked.array()->get(1).intOr(0), 3);
    EXPECT_EQ(marked.array()->get(2).intOr(0), 5);
    EXPECT_FALSE(sle->changed()) << "setData starts a new edit";
    EXPECT_TRUE(sle->validateData()) << "no block accepts";
    // The block gets the control as its first argument and accepts any text that is not empty.
    // "pushed" therefore passes, and the same block turns the control down once its text has been
    // emptied.
    sle->validate = NewBlock([](ValueList& a) { return Value(!a[0].as<GuiSle>()->editBuffer().text().empty()); });
    EXPECT_TRUE(sle->validateData()) << "the block is given the control";
    sle->setData(Value(""));
    EXPECT_FALSE(sle->validateData());
    dialog->destroy();
  });
}

// Focus is moved in three ways: by the program through SetAppFocus(), by Tab, and by a field that
// fills up. Each check compares Qt's own focus widget as well as the runtime's view, since the two
// are kept on different threads.
TEST(Window, SetAppFocusMovesTheFocusAndReturnsThePreviousHolder) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    auto first = MakeControl<GuiSle>(dialog, {10, 150}, {200, 24});
    auto second = MakeControl<GuiSle>(dialog, {10, 110}, {200, 24});
    std::vector<int> firstLost, secondGot;
    first->onKillInputFocus = Recorder(firstLost);
    second->onSetInputFocus = Recorder(secondGot);

    SetAppFocus(Value(first));
    PumpPending();
    Value previous = SetAppFocus(Value(second));
    EXPECT_EQ(previous.object(), first);
    // The lost and got blocks run when this thread handles its events, not inside SetAppFocus(),
    // so the test pumps until both have recorded something.
    EXPECT_TRUE(PumpUntil([&] { return !firstLost.empty() && !secondGot.empty(); }));
    EXPECT_TRUE(second->hasInputFocus());
    EXPECT_TRUE(CallOnQt([&] { return QApplication::focusWidget() == second->widget(); }));
    // This call also puts the focus back on the first control, which the Tab step below starts
    // from.
    EXPECT_EQ(SetAppFocus(Value(first)).object(), second);

    // Tab with no handler anywhere moves to the next tab stop natively.
    PumpPending();
    Type(first, Qt::Key_Tab);
    PumpPending();
    EXPECT_TRUE(CallOnQt([&] { return QApplication::focusWidget() == second->widget(); }));

    // A full field with auto-tab moves on by itself.
    auto full = MakeControl<GuiSle>(dialog, {10, 70}, {200, 24});
    // With room for two characters, "a" leaves one place free and the focus stays, while "b" fills
    // the field and the focus leaves it. The test does not fix which control gets it next.
    full->bufferLength = 2;
    full->autoTab = true;
    full->configure();
    SetAppFocus(Value(full));
    PumpPending();
    testing::TypeText(full, "a");
    EXPECT_TRUE(CallOnQt([&] { return QApplication::focusWidget() == full->widget(); }));
    testing::TypeText(full, "b");
    EXPECT_FALSE(CallOnQt([&] { return QApplication::focusWidget() == full->widget(); }));
    dialog->destroy();
  });
}

// The button is built by hand instead of with MakeControl because its caption, which carries the
// hot key, has to be there before create().
TEST(Window, PushButtonActivatesOnClickOnEnterAndOnItsHotKey) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    auto button = std::make_shared<GuiPushButton>(Value(dialog->drawingArea), Value(), Point{10, 10},
                                                  Size{100, 26});
    button->caption = "~Go";
    ASSERT_TRUE(button->create());
    std::vector<int> presses;
    button->onActivate = Recorder(presses);
    CallOnQt([&] { QTest::mouseClick(button->widget(), Qt::LeftButton); });
    // The mouse click needs no focus, but Return is typed at the button itself, so it gets the
    // focus first. The count of 2 below is one press from the click and one from Return.
    SetAppFocus(Value(button));
    PumpPending();
    Type(button, Qt::Key_Return);
    PumpPending();
    EXPECT_EQ(presses.size(), 2u);
    // The key goes to the dialog, not to the button, so the dialog has to find the button that
    // owns the letter. The press comes after the animation, hence the wait for a third press
    // instead of a single pump.
    Type(dialog, Qt::Key_G, Qt::AltModifier);  // the hot key marked with "~" clicks it, animated
    EXPECT_TRUE(PumpUntil([&] { return presses.size() == 3; }));
    // The program marks a hot key with "~" and Qt with "&", so the native text is the translated
    // caption.
    EXPECT_EQ(CallOnQt([&] { return static_cast<QAbstractButton*>(button->widget())->text(); }), "&Go");
    dialog->destroy();
  });
}

// The program gives a window's lower left corner with y running up, while Qt gives the upper left
// corner with y running down. Every expected rectangle here is the conversion between the two,
// which depends on the height of the parent's drawing area.
TEST(Window, PositionsAreMeasuredFromTheParentsLowerLeftCorner) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({320, 200});
    Size area = dialog->drawingArea->currentSize();
    EXPECT_EQ(area.h, 200 - 4 - 4 - 1 - CaptionHeight()) << "outer size less caption and border";
    auto text = MakeControl<GuiStatic>(dialog, {10, 20}, {100, 30});
    QRect g = CallOnQt([&] { return text->widget()->geometry(); });
    // Qt's top is the parent's height less the control's y and its height. If the caption were 20
    // pixels high, the area would be 200 - 9 - 20 = 171 and the top 171 - 20 - 30 = 121; after the
    // parent grows by 40, the area is 211 and the top 161.
    EXPECT_EQ(g, QRect(10, area.h - 20 - 30, 100, 30));

    // The parent grows by 40: the control keeps its distance from the
    // bottom, so it moves 40 pixels down from the top.
    dialog->setSize({320, 240});
    PumpPending();
    // The drawing area takes its new size only after the native resize has been reported back, so
    // the test waits for it before it checks the control, whose own position must read as
    // unchanged.
    EXPECT_TRUE(PumpUntil([&] { return dialog->drawingArea->currentSize().h == area.h + 40; }));
    EXPECT_EQ(text->currentPos(), (Point{10, 20}));
    EXPECT_EQ(CallOnQt([&] { return text->widget()->geometry(); }), QRect(10, area.h + 40 - 20 - 30, 100, 30));
    EXPECT_EQ(dialog->currentSize(), (Size{320, 240}));
    dialog->destroy();

    // A dialog frame the user cannot resize still takes the program's size.
    auto fixed = std::make_shared<GuiDialog>(AppDesktop(), Value(), Point{100, 100}, Size{320, 200});
    fixed->border = GuiDialog::kBorderDialog;
    ASSERT_TRUE(fixed->create());
    fixed->setSize({400, 260});
    EXPECT_TRUE(PumpUntil([&] { return fixed->drawingArea->currentSize().w == 400 - 8; }));
    // The native widget is the content without its frame: 400 less two borders of 4 gives 392, and
    // the height loses the same two borders, one more pixel and the caption.
    EXPECT_EQ(CallOnQt([&] { return fixed->widget()->size(); }), QSize(400 - 8, 260 - 9 - CaptionHeight()));
    fixed->destroy();
  });
}

// The resize starts on the Qt side, as when a user drags the border, and has to come back to the
// block as outer sizes.
TEST(Window, ResizeReportsOldAndNewSize) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({320, 200});
    Value sizes;
    // The block gets the old size first and the new size second. They are kept in a new array so
    // that they can be checked after the block has returned.
    dialog->onResize = NewBlock([&sizes](ValueList& args) {
      sizes = NewArray({args[0], args[1]});
      return Value();
    });
    // The native widget is 312 pixels wide for an outer width of 320, so adding 10 gives 322
    // natively and 330 in the report. The frame is added back before the sizes reach the program.
    CallOnQt([&] { dialog->widget()->resize(dialog->widget()->width() + 10, dialog->widget()->height()); });
    EXPECT_TRUE(PumpUntil([&] { return sizes.isArray(); }));
    EXPECT_EQ(ToSize(sizes.array()->get(1)), (Size{320, 200}));
    EXPECT_EQ(ToSize(sizes.array()->get(2)), (Size{330, 200}));
    dialog->destroy();
  });
}

TEST(Window, DrawingShowsWhatThePresentationSpaceRecorded) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({320, 200});
    Size area = dialog->drawingArea->currentSize();
    auto space = std::make_shared<GuiPresSpace>();
    ASSERT_TRUE(space->create(dialog->drawingArea->windowDevice(), area.w, area.h));
    // The view port is as large as the drawing area in pixels, so one unit of the space is one
    // pixel and the box below can be given in pixels.
    space->setViewPort({0, 0, double(area.w), double(area.h)});
    // A colour is the RGB bit plus a number whose lowest byte is red, so 255 is full red without
    // green or blue.
    space->setColor(Value(color::kRgbBit + 255));  // red
    space->box(0, 0, area.w / 2.0, area.h / 2.0, 1);  // the lower-left quarter
    PumpPending();
    QImage shown = CallOnQt([&] { return dialog->drawingArea->widget()->grab().toImage(); });
    // Rows of the image count from the top, so area.h - 5 lies near the bottom edge and inside the
    // box. The second point, near the upper right corner, must have stayed clear; together they
    // show that the picture is not upside down.
    EXPECT_EQ(shown.pixelColor(5, area.h - 5), QColor(255, 0, 0)) << "y runs up from the bottom";
    EXPECT_NE(shown.pixelColor(area.w - 5, 5), QColor(255, 0, 0));
    // The space was created on the drawing area's device, so it goes before the dialog that owns
    // the device.
    space->destroy();
    dialog->destroy();
  });
}

TEST(Window, MousePositionsAreInTheWindowsPixelsWithYUp) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({320, 200});
    Size area = dialog->drawingArea->currentSize();
    Value down, wheel;
    // The button block gets the position as its first argument, and the wheel block gets the wheel
    // movement as its second. Both are copied out so that the checks can run after the pump.
    dialog->drawingArea->onLbDown = NewBlock([&](ValueList& a) { down = a[0]; return Value(); });
    dialog->drawingArea->onWheel = NewBlock([&](ValueList& a) { wheel = a[1]; return Value(); });
    CallOnQt([&] {
      QWidget* w = dialog->drawingArea->widget();
      QTest::mousePress(w, Qt::LeftButton, {}, QPoint(30, 10));
      QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(30, 10));
      // The angle delta has 120 in y, one notch of an ordinary wheel. sendEvent() delivers it
      // before it returns, so the event can live on the stack.
      QWheelEvent away(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(w, &away);
    });
    EXPECT_TRUE(PumpUntil([&] { return down.isArray() && wheel.isArray(); }));
    // Qt's row 10 counts from the top. The bottom row, area.h - 1, is y 0 for the program, so row
    // 10 is y area.h - 1 - 10; in an area 171 high that is 160.
    EXPECT_EQ(ToPoint(down), (Point{30, area.h - 1 - 10}));
    EXPECT_EQ(wheel.array()->get(2).intOr(0), 120) << "positive: away from the user";
    dialog->destroy();
  });
}

TEST(Window, TwoThreadsRunTheirOwnWindowsAndOneClosesWhileTheOtherGoesOn) {
  RunScenario([] {
    ThreadWindow a, b;
    a.start();
    b.start();
    // The future hands over the dialog once its own thread has made it, so no key is typed at a
    // window that does not exist yet.
    GuiDialogPtr dialogA = a.made.get_future().get();
    GuiDialogPtr dialogB = b.made.get_future().get();
    Type(dialogA, Qt::Key_F1);
    a.closeAndJoin(dialogA);  // returns only once A's loop has ended
    // The other thread fills this vector, and it may be read without a lock only because
    // closeAndJoin() has already waited for that thread to end.
    EXPECT_EQ(a.keys, std::vector<int>{key::kF1});
    EXPECT_EQ(dialogA->status(), kNotCreated);

    // These keys are typed after the first window and its thread are gone, which shows that the
    // second loop does not depend on the first. Function keys have consecutive codes, so F2 is kF1
    // + 1.
    Type(dialogB, Qt::Key_F2);
    Type(dialogB, Qt::Key_Escape);
    b.closeAndJoin(dialogB);
    EXPECT_EQ(b.keys, (std::vector<int>{key::kF1 + 1, key::kEsc}));
  });
}

TEST(Window, ApplicationModalStateBlocksInputToOtherThreadsWindows) {
  RunScenario([] {
    ThreadWindow other;
    other.start();
    GuiDialogPtr otherDialog = other.made.get_future().get();

    GuiDialogPtr modal = MakeDialog();
    std::vector<int> modalKeys;
    modal->onKeyboard = Recorder(modalKeys);
    // State 2 shuts out the windows of all threads but this one's modal window. setModalState()
    // returns the state it replaces, which is why the call further down that goes back to state 1
    // gives 2.
    modal->setModalState(2);
    Type(otherDialog, Qt::Key_Escape);  // blocked
    Type(modal, Qt::Key_Escape);        // the modal window still takes keys
    PumpPending();
    EXPECT_EQ(modalKeys, std::vector<int>{key::kEsc});
    // A message box the modal window opens still takes its keys.
    std::thread user([] {
      // ConfirmBox() returns only when the box is answered, so a second thread has to press Return
      // while this one waits. It tries again until the box is both there and visible, and it
      // touches the widgets only on the Qt thread.
      EXPECT_TRUE(rt::testing::AwaitTrue([] {
        return CallOnQt([] {
          QWidget* box = ShownMessageBox();
          if (box == nullptr || !box->isVisible()) return false;
          QTest::keyClick(box, Qt::Key_Return);
          return true;
        });
      })) << "the box never showed";
    });
    EXPECT_EQ(ConfirmBox(Value(modal), "Sure?", "Question", confirm::kOkCancel), confirm::kAnswerOk);
    user.join();
    EXPECT_EQ(modal->setModalState(1), 2);
    Type(otherDialog, Qt::Key_F3);
    other.closeAndJoin(otherDialog);
    // The Escape typed during the modal state was dropped, not held back: otherwise it would stand
    // before F3 here.
    EXPECT_EQ(other.keys, std::vector<int>{key::kF1 + 2}) << "only the key typed after the modal state ended";
    modal->destroy();
  });
}

// A window's blocks often refer to the window itself (a close block that
// destroys its own dialog); destroying it lets them go, whether the program
// destroys it or its thread ends with it still there.
TEST(Window, DestroyingAWindowReleasesBlocksThatReferToIt) {
  // The block holds a shared pointer to the dialog, and the dialog and its controls hold the
  // block, so reference counting alone would never free them. The lambda hands back only a weak
  // pointer, which shows whether the dialog is still alive without keeping it so.
  const auto selfReferring = [](const GuiDialogPtr& dialog) {
    auto button = MakeControl<GuiPushButton>(dialog, {10, 10}, {80, 24});
    auto edit = MakeControl<GuiSle>(dialog, {10, 50}, {120, 24});
    const Value block = NewBlock([dialog](ValueList&) {
      dialog->destroy();
      return Value();
    });
    // The same block goes into the dialog, its drawing area and both controls. One field left
    // uncleared in any of them is enough to keep the dialog alive.
    dialog->onClose = dialog->onKeyboard = dialog->drawingArea->onPaint = block;
    button->onActivate = edit->dataLink = edit->validate = block;
    return std::weak_ptr<GuiDialog>(dialog);
  };
  std::weak_ptr<GuiDialog> destroyed, leftToThreadEnd;
  RunScenario([&] {
    destroyed = selfReferring(MakeDialog());
    // lock() finds the dialog because the blocks still hold it. Its shared pointer lasts for this
    // statement only, so it does not hide a leak from the check at the end.
    destroyed.lock()->destroy();
    Thread thread;
    thread.start([&] {
      // Nothing destroys this dialog, so the end of its thread has to release it, including the
      // blocks.
      leftToThreadEnd = selfReferring(MakeDialog());
      PumpPending();
    });
    thread.wait();
    PumpPending();
  });
  // Both are checked after the scenario has returned, when no local pointer or pending event of
  // the test can hold a dialog any longer.
  EXPECT_TRUE(destroyed.expired()) << "destroy() kept the dialog";
  EXPECT_TRUE(leftToThreadEnd.expired()) << "the thread's end kept the dialog";
}

}  // namespace
}  // namespace rt::gui
