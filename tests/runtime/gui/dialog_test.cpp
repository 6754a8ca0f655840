// Dialog geometry on real windows: the drawing area the program places, the
// resize rule, children anchored at the lower-left corner, dialogs inside a
// window parent, size limits, frame states, repaint and pointers, and the
// window a top-level dialog stays above.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>

#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/colors.h"
#include "runtime/gui/controls/guimenu.h"
#include "runtime/gui/controls/guimenubar.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"

namespace rt::gui {
namespace {

using testing::PumpPending;
using testing::PumpUntil;
using testing::RunScenario;

// Each test drives the dialogs from the scenario body and asks Qt for the real result through
// CallOnQt. The title is set before create, and a failed create is only recorded, so the test goes
// on with the dialog it gets back. An owner left out is NIL. The caller destroys the dialog at the
// end of its scenario.
GuiDialogPtr MakeDialog(const Value& parent, Point pos, Size size, const Value& owner = Value()) {
  auto dialog = std::make_shared<GuiDialog>(parent, owner, pos, size);
  dialog->title = "Geometry";
  EXPECT_TRUE(dialog->create());
  return dialog;
}

// The box type is chosen before create and the background colour set after it. A failed create is
// recorded as a test failure but does not stop the scenario.
std::shared_ptr<GuiStatic> MakeBox(const Value& parent, Point pos, Size size, long long colour) {
  auto box = std::make_shared<GuiStatic>(parent, Value(), pos, size);
  box->type = GuiStatic::kRecessedBox;
  EXPECT_TRUE(box->create());
  box->setColorBG(colour);
  return box;
}

// The widget's rectangle as Qt keeps it: y counts down from the top, where the runtime's positions
// count up from the lower edge. A child at height y with height h in a parent of height H
// therefore has the native top H - y - h. The read runs on the Qt thread, which owns the widget.
QRect NativeRect(const std::shared_ptr<Window>& window) {
  return CallOnQt([&] { return window->widget()->geometry(); });
}

// A slot that counts its calls.
Value Counter(int& calls) {
  // The block holds the counter by reference, so the integer must outlive every call of the slot;
  // the tests destroy the dialog while the counter is still in scope.
  return NewBlock([&calls](ValueList&) {
    ++calls;
    return Value();
  });
}

TEST(Dialog, ProgramPlacesTheDrawingAreaAndItKeepsItsMarginsWhenTheDialogResizes) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog(AppDesktop(), {100, 100}, {400, 300});
    // Read before the bar takes its share: this is the full client size that all expected values
    // below start from.
    Size client = dialog->drawingArea->currentSize();
    // A bottom bar of 24 pixels beside the drawing area, as a window's edge bar is.
    auto bar = MakeBox(Value(dialog), {0, 0}, {client.w, 24}, color::kRgbBit + 0xC0C0C0);
    // Moving the area up by 24 and making it 24 lower leaves its top edge at the top of the client
    // area, which is why its native top is 0 below.
    dialog->drawingArea->setPosAndSize({0, 24}, {client.w, client.h - 24});
    dialog->drawingArea->setColorBG(color::kRgbBit + 0xFFFFFF);
    auto field = MakeBox(Value(dialog->drawingArea), {10, 10}, {100, 20}, color::kRgbBit + 0xFF0000);
    int areaResized = 0;
    dialog->drawingArea->onResize = Counter(areaResized);
    PumpPending();
    EXPECT_EQ(NativeRect(dialog->drawingArea), QRect(0, 0, client.w, client.h - 24));
    EXPECT_EQ(NativeRect(bar), QRect(0, client.h - 24, client.w, 24));

    // The outer size grows by 100 by 60 and the frame does not change, so the client area grows by
    // the same amounts.
    dialog->setSize({500, 360});
    EXPECT_TRUE(PumpUntil([&] { return dialog->drawingArea->currentSize().w == client.w + 100; }));
    EXPECT_EQ(dialog->drawingArea->currentSize(), (Size{client.w + 100, client.h - 24 + 60}));
    EXPECT_EQ(dialog->drawingArea->currentPos(), (Point{0, 24})) << "its lower edge stays on the bar";
    EXPECT_EQ(bar->currentPos(), (Point{0, 0})) << "a child of the dialog keeps its lower-left offset";
    // With a client height of 270, say, the new height is 330 and the bar's native top 330 - 24 =
    // 306, which is also the new height of the drawing area: the two still meet without a gap.
    EXPECT_EQ(NativeRect(bar), QRect(0, client.h + 60 - 24, client.w, 24));
    EXPECT_EQ(field->currentPos(), (Point{10, 10}));
    // The same 270 gives an area 306 high; less the offset of 10 and the field's own 20, the
    // native top is 276. The native top moves down by 60 while the position read back stays at 10,
    // 10.
    EXPECT_EQ(NativeRect(field), QRect(10, client.h - 24 + 60 - 10 - 20, 100, 20));
    EXPECT_TRUE(PumpUntil([&] { return areaResized > 0; })) << "the drawing area's resize reaches the program";

    QString png = QDir::current().absoluteFilePath("gui_dialog_bar.png");
    EXPECT_TRUE(CallOnQt([&] { return dialog->widget()->grab().save(png); }));
    dialog->destroy();
  });
}

// A program resizes its window and at once places a bar or a control by its
// drawing area's height (rows count from the top, positions from the
// bottom): the area has its new size when the resize returns, however busy
// the Qt thread is.
TEST(Dialog, TheDrawingAreaHasItsNewSizeWhenTheDialogsResizeReturns) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog(AppDesktop(), {100, 100}, {400, 300});
    const Size area = dialog->drawingArea->currentSize();
    // The width grows and the height shrinks, down to 600 by 200 at step 20, and the position
    // moves too. No pump stands between the resize and the check: one would let a late update
    // arrive and hide it.
    for (int step = 1; step <= 20; ++step) {
      const Size size{400 + 10 * step, 300 - 5 * step};
      dialog->setPosAndSize({100 + step, 100}, size);
      EXPECT_EQ(dialog->drawingArea->currentSize(), (Size{area.w + 10 * step, area.h - 5 * step})) << "step " << step;
    }
    dialog->destroy();
  });
}

TEST(Dialog, ADialogInAWindowIsPlacedFromThatWindowsLowerLeftCorner) {
  RunScenario([] {
    GuiDialogPtr app = MakeDialog(AppDesktop(), {100, 80}, {600, 400});
    auto area = app->drawingArea;
    Size parent = area->currentSize();
    Size size{300, 200};
    // Centred on the outer size, frame included. An area of 580 by 360, for example, gives the
    // position 140, 80.
    Point centred{(parent.w - size.w) / 2, (parent.h - size.h) / 2};
    GuiDialogPtr child = MakeDialog(Value(area), centred, size);
    PumpPending();
    QRect inner = CallOnQt([&] { return child->widget()->geometry(); });
    QPoint parentTopLeft = CallOnQt([&] { return area->widget()->mapToGlobal(QPoint(0, 0)); });
    // What the frame adds to the inner rectangle: both side borders in width, the title and the
    // upper and lower borders in height.
    Size frameExtra{size.w - inner.width(), size.h - inner.height()};
    // The inner rectangle sits in the outer size as the frame says; the
    // outer size is centred in the parent's drawing area.
    QPoint expectedTopLeft = parentTopLeft + QPoint(centred.x, parent.h - centred.y - size.h);
    // Half of the extra width is the left border, taking both sides as equal. The expected top is
    // turned from the lower-left position: parent height less the offset less the dialog's height.
    EXPECT_EQ(inner.left() - (frameExtra.w / 2), expectedTopLeft.x());
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge before
    // the border is counted.
    EXPECT_EQ(inner.bottom() + 1 + 4, expectedTopLeft.y() + size.h) << "bottom border of 4 pixels";
    EXPECT_EQ(child->currentPos(), centred) << "read back in the parent's pixels";
    child->destroy();
    app->destroy();
  });
}

// The menu bar takes the height its menus need however late they come, and
// the client area starts below it: a program fills its bar after the window
// shows.
TEST(Dialog, TheClientAreaStartsBelowTheMenuBarWhenItsMenusComeAfterTheWindowShows) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog(AppDesktop(), {100, 100}, {400, 300});
    auto bar = std::make_shared<GuiMenuBar>(Value(dialog));
    ASSERT_TRUE(bar->create());
    // The window settles with an empty bar first, so the menu below really does come late.
    PumpPending();
    auto fileMenu = std::make_shared<GuiMenu>(Value(bar));
    fileMenu->title = "~File";
    ASSERT_TRUE(fileMenu->create());
    fileMenu->addItem(Value(NewArray({"E~xit", Value()})));
    bar->addItem(Value(NewArray({Value(fileMenu), Value()})));
    // Asked anew at each call, since the height the bar wants changes once it has an item; a value
    // kept from before would compare against the empty bar.
    const auto barHeight = [&] { return CallOnQt([&] { return bar->widget()->sizeHint().height(); }); };
    const auto clientTop = [&] { return CallOnQt([&] { return dialog->widget()->findChild<QWidget*>("clientArea")->geometry().top(); }); };
    EXPECT_TRUE(PumpUntil([&] { return clientTop() == barHeight(); }))
        << "the client area starts at " << clientTop() << ", the bar is " << barHeight() << " high";
    EXPECT_EQ(NativeRect(bar).height(), barHeight());
    dialog->destroy();
  });
}

TEST(Dialog, SizeLimitsTakeEffectAfterCreate) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog(AppDesktop(), {100, 100}, {400, 300});
    // The program's limits are for the outer size, Qt's for the widget inside the frame. With a
    // frame of 8 by 30, say, a maximum of 450 by 320 lets the widget reach 442 by 290.
    Size frame{400 - CallOnQt([&] { return dialog->widget()->width(); }),
               300 - CallOnQt([&] { return dialog->widget()->height(); })};
    dialog->setMaxSize(ToValue(Size{450, 320}));
    dialog->setMinSize(ToValue(Size{200, 150}));
    PumpPending();
    QSize tried = CallOnQt([&] {
      dialog->widget()->resize(1000, 1000);  // as the user drags the frame
      return dialog->widget()->size();
    });
    EXPECT_EQ(tried, QSize(450 - frame.w, 320 - frame.h));
    // The lower limit is tried from the size the upper one left, and Qt clamps the request of 10
    // by 10 up to it.
    tried = CallOnQt([&] {
      dialog->widget()->resize(10, 10);
      return dialog->widget()->size();
    });
    EXPECT_EQ(tried, QSize(200 - frame.w, 150 - frame.h));

    dialog->setMinSize(ToValue(Size{450, 320}));  // equal limits: a fixed size
    PumpPending();
    EXPECT_TRUE(CallOnQt([&] { return dialog->widget()->minimumSize() == dialog->widget()->maximumSize(); }));
    dialog->setMaxSize(Value());
    dialog->setMinSize(Value());
    PumpPending();
    tried = CallOnQt([&] {
      // Larger than the old maximum in both directions, so a limit left behind would show. The
      // size is the widget's own, so no frame is taken off.
      dialog->widget()->resize(600, 500);
      return dialog->widget()->size();
    });
    EXPECT_EQ(tried, QSize(600, 500)) << "NIL removes a limit";
    dialog->destroy();
  });
}

TEST(Dialog, FrameStateIsSetAndReadBack) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog(AppDesktop(), {100, 100}, {400, 300});
    EXPECT_EQ(dialog->frameState(), GuiDialog::kFrameNormal);
    // Normal comes last, so the way back from a minimized window is covered as well as the step
    // straight from maximized to minimized.
    for (int state : {GuiDialog::kFrameMaximized, GuiDialog::kFrameMinimized, GuiDialog::kFrameNormal}) {
      dialog->setFrameState(state);
      EXPECT_EQ(dialog->frameState(), state);
    }
    dialog->destroy();
  });
}

TEST(Dialog, PaintReachesTheProgramWhenShownResizedOrInvalidated) {
  RunScenario([] {
    // Built by hand because MakeDialog creates the dialog before a test could set it hidden.
    auto dialog = std::make_shared<GuiDialog>(AppDesktop(), Value(), Point{100, 100}, Size{400, 300});
    dialog->visible = false;
    ASSERT_TRUE(dialog->create());
    auto page = MakeBox(Value(dialog->drawingArea), {10, 10}, {100, 100}, color::kRgbBit + 0xFFFFFF);
    int paints = 0;
    page->onPaint = Counter(paints);
    PumpPending();
    EXPECT_EQ(paints, 0) << "nothing to paint while hidden";
    dialog->show();
    // The waits compare for equality, so a surplus paint that is seen makes the wait fail instead
    // of passing for the next one.
    EXPECT_TRUE(PumpUntil([&] { return paints == 1; }));
    page->setSize({120, 100});
    EXPECT_TRUE(PumpUntil([&] { return paints == 2; }));
    page->invalidateRect();
    EXPECT_TRUE(PumpUntil([&] { return paints == 3; }));
    // Gives a late extra paint the chance to arrive before the final count.
    PumpPending();
    EXPECT_EQ(paints, 3);
    dialog->destroy();
  });
}

TEST(Dialog, MousePointerShapeIsSetByNumber) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog(AppDesktop(), {100, 100}, {400, 300});
    auto area = dialog->drawingArea;
    area->setPointer(4);
    EXPECT_EQ(CallOnQt([&] { return area->widget()->cursor().shape(); }), Qt::SizeAllCursor);
    // Going back to the arrow shows that a later shape replaces the one before.
    area->setPointer(1);
    EXPECT_EQ(CallOnQt([&] { return area->widget()->cursor().shape(); }), Qt::ArrowCursor);
    dialog->destroy();
  });
}

// The window handle exists only once the widget has a native window, so the dialog must have been
// created.
QWindow* TransientParentOf(const GuiDialogPtr& dialog) {
  return CallOnQt([&] { return dialog->widget()->windowHandle()->transientParent(); });
}
QWindow* NativeWindowOf(const GuiDialogPtr& dialog) {
  return CallOnQt([&] { return dialog->widget()->windowHandle(); });
}
// X window managers keep a window above the one it names only for these types.
bool IsTransientType(const GuiDialogPtr& dialog) {
  Qt::WindowType type = CallOnQt([&] { return dialog->widget()->windowHandle()->type(); });
  return type == Qt::Dialog || type == Qt::Tool;
}

TEST(Dialog, ABoxStaysAboveItsOwnerOrTheAppWindowAndAPressOnAWindowItBlocksBringsItForward) {
  RunScenario([] {
    GuiDialogPtr main = MakeDialog(AppDesktop(), {0, 0}, {600, 400});
    // The application window is shared state, set before the box without an owner is made and put
    // back at the end, so that later tests do not find a destroyed window there.
    const Value previousApp = SetAppWindow(Value(main));
    GuiDialogPtr owner = MakeDialog(AppDesktop(), {650, 0}, {300, 200});
    GuiDialogPtr owned = MakeDialog(AppDesktop(), {100, 100}, {200, 100}, Value(owner));
    GuiDialogPtr box = MakeDialog(AppDesktop(), {100, 100}, {200, 100});
    GuiDialogPtr record = MakeDialog(Value(main->drawingArea), {50, 50}, {300, 200});  // a record window
    EXPECT_EQ(TransientParentOf(owned), NativeWindowOf(owner));
    EXPECT_EQ(TransientParentOf(box), NativeWindowOf(main)) << "no owner: the application window";
    EXPECT_EQ(TransientParentOf(record), NativeWindowOf(main)) << "a window in the drawing area: its window";
    EXPECT_EQ(TransientParentOf(main), nullptr) << "the application window stays above nothing";
    for (const GuiDialogPtr& dialog : {owned, box, record}) EXPECT_TRUE(IsTransientType(dialog));
    EXPECT_FALSE(IsTransientType(main));

    box->setModalState(2);
    // The blocked window is made active first, so the box has a focus to win back. The press at x
    // = 500 lies right of the record window, which ends at 50 + 300 = 350.
    CallOnQt([&] {
      main->widget()->activateWindow();
      QTest::mouseClick(main->widget(), Qt::LeftButton, {}, QPoint(500, 300));
    });
    // Activation goes through the window system and comes later than the click, so the active
    // window is asked for until it is the box.
    EXPECT_TRUE(PumpUntil([&] { return CallOnQt([&] { return QApplication::activeWindow() == box->widget(); }); }))
        << "the box took the focus back from the window it blocks";
    box->setModalState(1);
    SetAppWindow(previousApp);
    // Dependents go first: the record window before the main window whose drawing area holds it,
    // the owned dialog before its owner.
    for (const GuiDialogPtr& dialog : {record, box, owned, owner, main}) dialog->destroy();
  });
}

TEST(Dialog, TipTextReachesTheWidgetAlsoWhenSetBeforeCreate) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog(AppDesktop(), {100, 100}, {400, 300});
    // The program's text has one byte for each character: the byte E9 must arrive in Qt as the
    // single character U+00E9, which the expected string spells in UTF-8.
    dialog->drawingArea->setTipText("Enter Fisher Indentification Number (7 Digit) - Required \xe9");
    EXPECT_EQ(CallOnQt([&] { return dialog->drawingArea->widget()->toolTip(); }),
              QString::fromUtf8("Enter Fisher Indentification Number (7 Digit) - Required \u00e9"));
    auto later = std::make_shared<GuiStatic>(Value(dialog->drawingArea), Value(), Point{0, 0}, Size{50, 20});
    // No widget exists yet to take the text, so the object must keep it and create must hand it
    // on.
    later->setTipText("before create");
    ASSERT_TRUE(later->create());
    EXPECT_EQ(CallOnQt([&] { return later->widget()->toolTip(); }), QString("before create"));
    EXPECT_EQ(later->tipText(), "before create");
    dialog->destroy();
  });
}

}  // namespace
}  // namespace rt::gui
