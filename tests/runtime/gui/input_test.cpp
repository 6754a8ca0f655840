// Input on real windows, typed and clicked through Qt: what reaches the
// program, in which order, and what it can take back.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <chrono>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/guidialog.h"
#include "runtime/gui/controls/guicheckbox.h"
#include "runtime/gui/controls/guilistbox.h"
#include "runtime/gui/controls/guimenu.h"
#include "runtime/gui/controls/guimenubar.h"
#include "runtime/gui/controls/guipushbutton.h"
#include "runtime/gui/controls/guiradiobutton.h"
#include "runtime/gui/controls/guisle.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/gui/bridge/keys.h"
#include "tests/runtime/gui/harness.h"

namespace rt::gui {
namespace {

using testing::PumpPending;
using testing::PumpUntil;
using testing::RunScenario;
using testing::Type;

using testing::MakeControl;
using testing::MakeDialog;
using testing::Recorder;

// The widget is compared on the Qt thread, since the scenario runs in another one. Only the
// window's own native widget counts: focus held by a child inside it gives false.
bool HasFocus(const std::shared_ptr<Window>& window) {
  return CallOnQt([&] { return QApplication::focusWidget() == window->widget(); });
}

// Reads the mark the native button shows, not the value the program holds for it. The cast is
// unchecked, so pass only windows whose widget is a QAbstractButton, such as check boxes and radio
// buttons.
bool IsChecked(const std::shared_ptr<Window>& window) {
  return CallOnQt([&] { return static_cast<QAbstractButton*>(window->widget())->isChecked(); });
}

// Clicks near the left end, where a box's mark is.
void Click(const std::shared_ptr<Window>& window) {
  CallOnQt([&] { QTest::mouseClick(window->widget(), Qt::LeftButton, {}, QPoint(6, window->widget()->height() / 2)); });
}

TEST(Input, CtrlCommaAndCtrlPeriodReachTheWindowAsTheirKeyCodes) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    std::vector<int> keys;
    dialog->onKeyboard = Recorder(keys);
    // The two Ctrl keys must arrive as codes of their own, while the plain comma typed last still
    // arrives as its character, so the one expected list checks both the mapping and the order.
    Type(dialog, Qt::Key_Comma, Qt::ControlModifier);
    Type(dialog, Qt::Key_Period, Qt::ControlModifier);
    Type(dialog, Qt::Key_Comma);
    // The slot runs only when this thread dispatches the events, so nothing is in keys before this
    // call.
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
    // Takes out what creating the windows posted, so that the queue below holds only what the test
    // puts there.
    PumpPending();

    Type(dialog, Qt::Key_A);  // type-ahead and a repeated click, both waiting
    CallOnQt([&] { QTest::mouseClick(button->widget(), Qt::LeftButton); });
    // This has the same event number as the typed A, so the drop can't go by number alone: it has
    // to tell the user's input from what the program posted.
    PostAppEvent(event::kKeyboard, Value(key::kPgDn), Value(), Value(dialog));  // a key the program posted
    PostAppEvent(event::kUser, Value(7), Value(), Value(dialog));
    // Makes sure that something is waiting when the drop comes.
    ASSERT_NE(NextAppEvent(), 0);
    DropPendingInput();
    std::vector<std::pair<int, int>> left;  // (event, mp1) still pending, focus changes aside
    Value mp1, mp2, target;
    // A wait of 0 makes AppEvent return 0 once the queue is empty, which ends the loop. The events
    // are taken out but not dispatched, so neither recorder hears of them.
    while (int number = AppEvent(mp1, mp2, target, Value(0)))
      if (number != event::kSetInputFocus && number != event::kKillInputFocus)
        left.emplace_back(number, mp1.intOr(0));
    EXPECT_EQ(left, (std::vector<std::pair<int, int>>{{event::kKeyboard, key::kPgDn}, {event::kUser, 7}}))
        << "the posted key stays; the typed key and the click are gone";

    Type(dialog, Qt::Key_B);  // input after the drop arrives as before
    PumpPending();
    // Page Down is missing here because the loop above took it out without dispatching it. The A
    // would show as an 'a' before the 'b' if the drop had missed it.
    EXPECT_EQ(keys, std::vector<int>{'b'});
    EXPECT_TRUE(presses.empty());
    dialog->destroy();
  });
}

TEST(Input, ProgramFirstKeysReachTheProgramBeforeTheNativeControlWhichGetsThoseHandedBack) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    auto list = MakeControl<GuiListBox>(dialog, {10, 40}, {150, 120});
    for (const char* item : {"one", "two", "three"}) list->addItem(item);
    // The mark starts on item 1, so the numbers checked below count the Down keys that took
    // effect: 1 to 2, then 2 to 3.
    list->setData(Value(1));
    list->programKeysFirst(true);
    std::vector<int> seen;
    // With program keys first, a key goes no further than this block unless the block passes it to
    // defaultKey. Only Down is passed on, so Up, Space and the others are recorded and have no
    // effect on the list.
    list->onKeyboard = NewBlock([&](ValueList& args) {
      int key = args[0].intOr(0);
      seen.push_back(key);
      if (key == key::kDown) list->defaultKey(key);  // the library lets this one through
      return Value();
    });
    SetAppFocus(Value(list));
    PumpPending();
    // All six keys are sent before any is dispatched, so the check of the seen keys also proves
    // that they keep their order while they wait.
    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Insert, Qt::Key_Return, Qt::Key_Up, Qt::Key_X, Qt::Key_Down}) Type(list, k);
    PumpPending();
    EXPECT_EQ(seen, (std::vector<int>{key::kSpace, key::kIns, key::kEnter, key::kUp, 'x', key::kDown}));
    EXPECT_TRUE(PumpUntil([&] { return list->getData().array()->get(1).intOr(0) == 2; }))
        << "only the handed-back Down moved the mark";

    // A native-first list with no handler: a posted Down moves its mark too.
    list->programKeysFirst(false);
    // An empty Value takes the handler away, so nothing in the program calls defaultKey for the
    // next key. It is posted rather than typed, and so reaches the list through the event queue
    // without a native key press.
    list->onKeyboard = Value();
    PostAppEvent(event::kKeyboard, Value(key::kDown), Value(), Value(list));
    EXPECT_TRUE(PumpUntil([&] { return list->getData().array()->get(1).intOr(0) == 3; }));
    dialog->destroy();
  });
}

TEST(Input, ALibraryKeyHandlerMovesTheFocusToTheNextOrPreviousTabStop) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    std::vector<std::shared_ptr<GuiSle>> fields;
    // Positions count from the bottom edge, so 150 is the topmost field. The fields are made from
    // top to bottom, and Tab is expected to visit them in that order.
    for (int y : {150, 110, 70}) {
      fields.push_back(MakeControl<GuiSle>(dialog, {10, y}, {200, 24}));
      auto field = fields.back();
      // MakeControl has already created the field, so the flag is set first and configure() called
      // after it.
      field->autoKeyboard = false;  // the library edits
      field->configure();
      field->onKeyboard = NewBlock([field](ValueList& args) {
        int key = args[0].intOr(0);
        // One call serves both directions: tabFocus gets true for Tab and goes forward, and false
        // for Shift+Tab and goes back.
        if (key == key::kTab || key == key::kShiftTab) field->tabFocus(key == key::kTab);
        return Value();
      });
    }
    SetAppFocus(Value(fields[0]));
    PumpPending();
    Type(fields[0], Qt::Key_Tab);
    EXPECT_TRUE(PumpUntil([&] { return HasFocus(fields[1]); }));
    Type(fields[1], Qt::Key_Tab);
    EXPECT_TRUE(PumpUntil([&] { return HasFocus(fields[2]); }));
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still set.
    Type(fields[2], Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(PumpUntil([&] { return HasFocus(fields[1]); }));
    dialog->destroy();
  });
}

TEST(Input, MotionWithoutAButtonReachesTheWindow) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    auto label = MakeControl<GuiStatic>(dialog, {10, 40}, {150, 40});
    // Stays NIL until the first motion event is dispatched, which is what the isArray() wait below
    // looks for.
    Value where;
    label->onMotion = NewBlock([&](ValueList& args) {
      where = args[0];
      return Value();
    });
    CallOnQt([&] { QTest::mouseMove(label->widget(), QPoint(20, 10)); });
    EXPECT_TRUE(PumpUntil([&] { return where.isArray(); }));
    // Qt counts y from the top and the program from the bottom. In a control 40 pixels high, whose
    // rows are 0 to 39, row 10 from the top is row 40 - 1 - 10 = 29 from the bottom; x stays 20.
    EXPECT_EQ(ToPoint(where), (Point{20, 40 - 1 - 10}));
    dialog->destroy();
  });
}

// A check box whose press the program may refuse, as a field whose
// neighbour's validation fails does.
class GuardedCheckBox : public GuiCheckBox {
 public:
  using GuiCheckBox::GuiCheckBox;
  bool accept = false;
  int refused = 0;
  // The base method is what passes the press on to the native box. Leaving it out is the whole
  // refusal, and the counter lets the test wait until the press has been handled.
  void lbDown(Point pos) override {
    if (accept)
      GuiCheckBox::lbDown(pos);
    else
      ++refused;
  }
};

TEST(Input, APressTheProgramRefusesNeverReachesTheNativeControl) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    auto field = MakeControl<GuiSle>(dialog, {10, 150}, {200, 24});
    auto box = MakeControl<GuardedCheckBox>(dialog, {10, 100}, {150, 24});
    // Without this the native box would get the press before lbDown could refuse it.
    box->programClicksFirst(true);
    // The focus starts on another control, so that a click which wrongly moved it would be
    // noticed.
    SetAppFocus(Value(field));
    PumpPending();

    Click(box);
    EXPECT_TRUE(PumpUntil([&] { return box->refused == 1; }));
    // The refusal is already counted here, but a toggle or focus change could still be on its way.
    // Everything pending is handled first, so that the two checks below don't pass too early.
    PumpPending();
    EXPECT_FALSE(IsChecked(box)) << "no toggle to undo";
    EXPECT_TRUE(HasFocus(field)) << "no focus move to undo";

    box->accept = true;
    Click(box);
    EXPECT_TRUE(PumpUntil([&] { return IsChecked(box); }));
    EXPECT_TRUE(HasFocus(box));
    // The value the program reads must agree with the mark shown, as an accepted press changes
    // both.
    EXPECT_EQ(box->editBuffer().logicalOr(false), true);
    dialog->destroy();
  });
}

TEST(Input, RadioButtonsClearEachOtherOnlyWithinTheirGroup) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    std::vector<std::shared_ptr<GuiRadioButton>> radios;
    int y = 150;
    for (int group : {1, 3, 1, 2, 3}) {
      // Built by hand because MakeControl creates the control at once, and the group is to be set
      // before create().
      auto radio = std::make_shared<GuiRadioButton>(Value(dialog->drawingArea), Value(), Point{10, y}, Size{150, 20});
      radio->group = group;
      EXPECT_TRUE(radio->create());
      radios.push_back(radio);
      y -= 25;
    }
    Click(radios[0]);
    Click(radios[2]);
    EXPECT_TRUE(IsChecked(radios[0]));
    EXPECT_TRUE(IsChecked(radios[2])) << "another group";
    Click(radios[1]);
    EXPECT_FALSE(IsChecked(radios[0]));
    EXPECT_TRUE(IsChecked(radios[1]));
    Click(radios[4]);
    EXPECT_FALSE(IsChecked(radios[2]));
    EXPECT_TRUE(IsChecked(radios[1]));
    dialog->destroy();
  });
}

// The menu bar of `main`, with a File menu whose Exit runs `exit`.
std::shared_ptr<GuiMenuBar> MakeFileMenu(const GuiDialogPtr& main, const Value& exit) {
  // The menu needs the bar as its parent, so the bar comes first. The menu is then created with
  // its title, filled, and last of all hung on the bar.
  auto bar = std::make_shared<GuiMenuBar>(Value(main));
  EXPECT_TRUE(bar->create());
  auto fileMenu = std::make_shared<GuiMenu>(Value(bar));
  fileMenu->title = "~File";
  EXPECT_TRUE(fileMenu->create());
  // An item is a pair of caption and block. The tilde stands before the letter that chooses the
  // item, here X; a NIL block gives an item that runs nothing.
  fileMenu->addItem(Value(NewArray({"E~xit", exit})));
  // A menu in the place of the caption makes the entry a submenu, which is shown under the menu's
  // own title.
  bar->addItem(Value(NewArray({Value(fileMenu), Value()})));
  return bar;
}

// A window in the main window's drawing area has no menu of its own: Alt and
// a letter none of its controls answers opens the main window's menu of that
// letter, as from a child window, without the main window holding the keys.
TEST(Input, AltAndALetterInAnOwnedWindowOpensTheOwnersMenuWhenNoControlOfItsOwnAnswers) {
  RunScenario([] {
    GuiDialogPtr main = MakeDialog({600, 400}, {40, 40});
    auto bar = MakeFileMenu(main, Value());
    // The parent is the main window's drawing area, not the desktop, which is what makes this an
    // owned window.
    auto record = std::make_shared<GuiDialog>(Value(main->drawingArea), Value(), Point{60, 60}, Size{320, 180});
    record->title = "Record";
    ASSERT_TRUE(record->create());
    auto add = std::make_shared<GuiPushButton>(Value(record->drawingArea), Value(), Point{10, 100}, Size{80, 26});
    add->caption = "~Add";
    ASSERT_TRUE(add->create());
    auto field = MakeControl<GuiSle>(record, {10, 40}, {120, 24});
    std::vector<int> keys, presses;
    field->onKeyboard = Recorder(keys);
    add->onActivate = Recorder(presses);
    SetAppFocus(Value(field));
    PumpPending();
    // An entry of the bar can be active while no menu is open, so the menu's visibility is checked
    // as well.
    auto fileMenuShows = [&] {
      return CallOnQt([&] {
        auto* menuBar = static_cast<QMenuBar*>(bar->widget());
        QAction* open = menuBar->activeAction();
        return open != nullptr && open->menu() != nullptr && open->menu()->isVisible();
      });
    };

    Type(field, Qt::Key_A, Qt::AltModifier);
    Type(field, Qt::Key_Q, Qt::AltModifier);
    // Waits for both results, as the button's press and the program's key come from two separate
    // keystrokes.
    EXPECT_TRUE(PumpUntil([&] { return !presses.empty() && !keys.empty(); }));
    EXPECT_EQ(presses.size(), 1u) << "the window's own button answers its letter";
    EXPECT_EQ(keys, std::vector<int>{key::kAltLetter + 'Q'}) << "a letter no menu names reaches the program";
    EXPECT_FALSE(fileMenuShows());

    Type(field, Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(PumpUntil(fileMenuShows)) << "Alt+F did not open the main window's File menu";
    PumpPending();
    // The one key still recorded is the earlier Alt+Q.
    EXPECT_EQ(keys.size(), 1u) << "the key that opened the menu reached the program too";
    CallOnQt([&] { static_cast<QMenuBar*>(bar->widget())->activeAction()->menu()->close(); });
    record->destroy();
    main->destroy();
  });
}

// While a modal box is up, Alt and a letter typed into it opens no menu of the
// window it blocks; and a menu of that window left open from before gives way
// to the first key or click, which would otherwise reach nothing.
TEST(Input, AModalBoxOpensNoMenuOfTheWindowItBlocksAndAMenuLeftOpenGivesWayToAKeyOrAClick) {
  RunScenario([] {
    GuiDialogPtr main = MakeDialog({600, 400}, {40, 40});
    std::vector<int> chosen;
    auto bar = MakeFileMenu(main, Recorder(chosen));
    auto box = std::make_shared<GuiDialog>(AppDesktop(), Value(main), Point{100, 100}, Size{300, 120});
    box->title = "Message Alert";
    ASSERT_TRUE(box->create());
    auto ok = MakeControl<GuiPushButton>(box, {10, 10}, {80, 26});
    box->setModalState(2);
    SetAppFocus(Value(ok));
    PumpPending();
    // The pointer is compared with null on the scenario thread, but the menu itself is touched
    // only on the Qt thread.
    auto openMenu = [&] {
      return CallOnQt([&]() -> QMenu* {
        QAction* open = static_cast<QMenuBar*>(bar->widget())->activeAction();
        return open != nullptr && open->menu() != nullptr && open->menu()->isVisible() ? open->menu() : nullptr;
      });
    };

    Type(ok, Qt::Key_F, Qt::AltModifier);
    // That nothing opened can only be judged once the key has been handled completely.
    PumpPending();
    EXPECT_EQ(openMenu(), nullptr) << "Alt+F in the box opened the File menu of the window it blocks";

    // Either action would choose Exit if the menu accepted it: X is the item's letter, and a point
    // 8 pixels below the top falls on the only item. The empty record at the end therefore means
    // something.
    const std::vector<std::function<void(QMenu*)>> userActions = {
        [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_X); },
        [](QMenu* menu) { QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(menu->width() / 2, 8)); },
    };
    for (const auto& act : userActions) {
      // The menu is opened through Qt itself, since the box keeps the keyboard from opening it.
      CallOnQt([&] {
        auto* menuBar = static_cast<QMenuBar*>(bar->widget());
        menuBar->setActiveAction(menuBar->actions().front());
      });
      ASSERT_TRUE(PumpUntil([&] { return openMenu() != nullptr; })) << "the menu did not open";
      // openMenu() calls CallOnQt again from within a call on the Qt thread, so this depends on
      // such nested calls being allowed.
      CallOnQt([&] { act(openMenu()); });
      EXPECT_TRUE(PumpUntil([&] { return openMenu() == nullptr; })) << "the menu kept the input";
      EXPECT_TRUE(PumpUntil([&] { return CallOnQt([&] { return QApplication::activeWindow() == box->widget(); }); }))
          << "the box did not get the input back";
    }
    PumpPending();
    EXPECT_TRUE(chosen.empty()) << "a blocked menu ran its item";
    box->setModalState(1);
    box->destroy();
    main->destroy();
  });
}

// A press outside a popup list closes it and goes no further; the list's
// program hears which of its windows the press fell on (NIL: none of them).
TEST(Input, APressOutsideAPopupListClosesItAndNamesTheWindowItFellOn) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({400, 300}, {100, 100});
    auto arrow = MakeControl<GuiPushButton>(dialog, {10, 200}, {30, 26});
    std::vector<int> arrowPresses;
    arrow->onActivate = Recorder(arrowPresses);
    // The list reaches from 40 to 160 above the bottom and the arrow button starts at 200, so a
    // press on the button is outside the list. The popup flag is set before create(), which
    // MakeControl leaves no room for.
    auto list = std::make_shared<GuiListBox>(Value(dialog->drawingArea), Value(), Point{10, 40}, Size{150, 120});
    list->popup = true;
    ASSERT_TRUE(list->create());
    list->addItem("BCO5");
    std::vector<Value> closedBy;
    list->onClose = NewBlock([&](ValueList& args) {
      closedBy.push_back(args.empty() ? Value() : args[0]);
      return Value();
    });
    auto listShows = [&] { return CallOnQt([&] { return list->widget()->isVisible(); }); };
    // Each entry pairs the native widget to press with the window the close block should then be
    // given.
    const std::vector<std::pair<QWidget*, Value>> presses = {
        {CallOnQt([&] { return arrow->widget(); }), Value(arrow)},
        {CallOnQt([&] { return dialog->drawingArea->widget(); }), Value(dialog->drawingArea)},
    };
    for (const auto& [pressed, named] : presses) {
      list->show();
      ASSERT_TRUE(PumpUntil(listShows));
      // Forgets whatever came before this press, so that the count of one below belongs to it
      // alone.
      closedBy.clear();
      CallOnQt([&] { QTest::mouseClick(pressed, Qt::LeftButton, {}, QPoint(2, 2)); });
      EXPECT_TRUE(PumpUntil([&] { return !closedBy.empty(); })) << "the program did not hear of the close";
      EXPECT_FALSE(listShows());
      ASSERT_EQ(closedBy.size(), 1u);
      // The two values are compared by the window they refer to.
      EXPECT_EQ(AsWindow(closedBy[0]), AsWindow(named)) << "the window the press fell on";
    }
    PumpPending();
    EXPECT_TRUE(arrowPresses.empty()) << "the press that closed the list reached the button";
    dialog->destroy();
  });
}

// A click on `widget` at `at`, its press and release stamped `time` (ms) as
// the window system stamps them when the user clicks. Qt thread.
void ClickStamped(QWidget* widget, QPoint at, quint64 time) {
  // The events are built by hand because the test has to choose their time stamps. As Qt expects,
  // the held buttons include the left one during the press and no longer do at the release.
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent click(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    click.setTimestamp(time);
    QApplication::sendEvent(widget, &click);
  }
}

// The second click of a double click whose first chose in a popup list falls
// where the list was: it reaches nothing there, however long after the first
// the program gets to it; a click the user makes later is a click.
TEST(Input, TheSecondClickOfADoubleClickInAPopupListReachesNothingBehindItHoweverLateItIsHandled) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog({400, 300}, {100, 100});
    // The button spans 10 to 110 across and 60 to 100 up, wholly within the list's 10 to 160 and
    // 40 to 160.
    auto behind = MakeControl<GuiPushButton>(dialog, {10, 60}, {100, 40});
    std::vector<int> behindPresses;
    behind->onActivate = Recorder(behindPresses);
    auto list = std::make_shared<GuiListBox>(Value(dialog->drawingArea), Value(), Point{10, 40}, Size{150, 120});
    list->popup = true;
    ASSERT_TRUE(list->create());
    list->addItem("BCO5");
    list->show();
    ASSERT_TRUE(PumpUntil([&] { return CallOnQt([&] { return list->widget()->isVisible(); }); }));
    // Finds one point of the screen in two coordinate systems, the list viewport's and the
    // button's, so that both clicks fall on the same spot.
    const auto [listViewport, inList, onBehind] = CallOnQt([&] {
      QWidget* viewport = static_cast<QAbstractScrollArea*>(list->widget())->viewport();
      const QPoint at = behind->widget()->rect().center();
      return std::tuple{viewport, viewport->mapFromGlobal(behind->widget()->mapToGlobal(at)), at};
    });
    ASSERT_TRUE(CallOnQt([&] { return listViewport->rect().contains(inList); })) << "the list does not cover the button";
    const quint64 firstClick = 1'000'000;
    CallOnQt([&] { ClickStamped(listViewport, inList, firstClick); });
    list->hide();  // as the choice does
    ASSERT_TRUE(PumpUntil([&] { return !CallOnQt([&] { return list->widget()->isVisible(); }); }));
    // The interval is used twice: for the real delay before the second click and for the stamp of
    // the last one. With 400 ms, the delay is 800 ms.
    const int interval = CallOnQt([] { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); });
    // The program is busy: it gets to the second click only after the interval.
    const auto late = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * interval);
    while (std::chrono::steady_clock::now() < late) std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // The stamp says 80 ms after the first click although far more time has really passed. Judging
    // by the time of arrival would take this for a new click and press the button.
    CallOnQt([&] { ClickStamped(behind->widget(), onBehind, firstClick + 80); });
    PumpPending();
    EXPECT_TRUE(behindPresses.empty()) << "the second click reached the button behind the list";
    // With an interval of 400 ms this stamp is 880 ms after the first click and 800 ms after the
    // second, too late to belong to the double click.
    CallOnQt([&] { ClickStamped(behind->widget(), onBehind, firstClick + 80 + 2 * interval); });
    EXPECT_TRUE(PumpUntil([&] { return !behindPresses.empty(); })) << "a later click did not reach the button";
    dialog->destroy();
  });
}

}  // namespace
}  // namespace rt::gui
