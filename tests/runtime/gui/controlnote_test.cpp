// The note beside a field: where it lies in windows with and without room,
// half past the screen's edge and beside the program's other windows, what
// it leaves as the user had it (the focus, the keys typed, the window it is
// in, every control visible), and when it shows and goes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/controlnote.h"
#include "runtime/gui/controls/guipushbutton.h"
#include "runtime/gui/controls/guisle.h"
#include "runtime/gui/controls/guistatic.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/await.h"

namespace rt::gui {
namespace {

using testing::MakeControl;
using testing::MakeDialog;
using testing::PumpPending;
using testing::PumpUntil;
using testing::RunScenario;

const std::vector<std::string> kLines = {
    "This field cannot hold every character given: the program keeps its text in Windows-1252.",
    "a with a macron (U+0101) was put in as a."};

// Where `widget` lies on the screen. Qt thread.
QRect OnScreen(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

// The screen the windows are on.
QRect Screen() {
  return CallOnQt([] { return QGuiApplication::primaryScreen()->availableGeometry(); });
}

// Puts `control` at `place` on the screen, as the program's moves do. Qt thread.
void PutAt(Window& control, const QRect& place) {
  QWidget* widget = control.widget();
  widget->setGeometry(QRect(widget->parentWidget()->mapFromGlobal(place.topLeft()), place.size()));
}

// The pixels between `a` and `b`, across or down; 0 when they meet.
int Between(const QRect& a, const QRect& b) {
  return std::max({0, a.left() - b.right() - 1, b.left() - a.right() - 1, a.top() - b.bottom() - 1,
                   b.top() - a.bottom() - 1});
}

// The controls of the program's other windows the note must not cover, nor
// their windows' captions.
using Others = std::vector<std::shared_ptr<Window>>;

// The caption of `window` as the program lays windows out: CaptionHeight()
// rows across it just above what it shows. Qt thread.
QRect Caption(const QWidget& window) {
  const QRect inner = window.geometry();
  return QRect(inner.left(), inner.top() - CaptionHeight(), inner.width(), CaptionHeight());
}

// The note the window of `control` shows; null when none shows. Qt thread.
QLabel* ShownNote(const QWidget& control) {
  auto* note = control.window()->findChild<QLabel*>("rtControlNote", Qt::FindDirectChildrenOnly);
  return note && note->isVisible() ? note : nullptr;
}
QLabel* ShownNote(const Window& control) { return ShownNote(*control.widget()); }

// A window laid out as a record window is: `rows` rows of a label and a
// field 28 pixels apart from its top, fields of several widths, its buttons
// below them.
struct Form {
  GuiDialogPtr dialog;
  std::vector<std::shared_ptr<Window>> controls;
  std::vector<std::shared_ptr<GuiSle>> fields;  // top to bottom
  std::vector<std::pair<size_t, int>> typed;     // the field and the key, of each key but Tab

  explicit Form(Size size, int rows = 6, Point at = {100, 100}) {
    dialog = MakeDialog(size, at);
    const int height = CallOnQt([&] { return dialog->drawingArea->widget()->height(); });
    const int widths[] = {330, 150, 150, 330, 150, 150};
    for (int row = 0; row < rows; ++row) {
      const int y = height - 30 - 28 * row;  // from the bottom
      auto label = MakeControl<GuiStatic>(dialog, {10, y}, {60, 22});
      label->caption = Value("Field " + std::to_string(row) + ":");
      label->configure();
      auto field = MakeControl<GuiSle>(dialog, {80, y}, {widths[row % 6], 22});
      field->autoKeyboard = false;  // the program's keys, as the entry fields take them
      field->configure();
      field->onKeyboard = NewBlock([this, raw = field.get(), row](ValueList& args) {
        const int key = args[0].intOr(0);
        if (key == key::kTab || key == key::kShiftTab) {
          raw->tabFocus(key == key::kTab);
        } else {
          typed.emplace_back(row, key);
        }
        return Value();
      });
      controls.insert(controls.end(), {label, field});
      fields.push_back(field);
    }
    for (int x : {size.w - 180, size.w - 90})
      controls.push_back(MakeControl<GuiPushButton>(dialog, {x, height - 38 - 28 * rows}, {80, 26}));
    dialog->show();
  }
  ~Form() { dialog->destroy(); }

  // Gives `field` the focus, with its window active.
  void focus(const std::shared_ptr<GuiSle>& field) {
    CallOnQt([&] { dialog->widget()->activateWindow(); });
    SetAppFocus(Value(field));
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return keysIn(field); }));
    PumpPending();
  }
  // Shows the note over `field` and waits for it.
  void tell(const std::shared_ptr<GuiSle>& field) {
    ShowControlNote(*field, kLines);
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return !ControlNoteShown(*field).empty(); }));
  }
  // What is wrong with where the note of `field` lies: the shown controls
  // it meets, of its window or `others`, the captions of the windows of
  // `others` it meets, or that it is not whole on the screen; empty when
  // nothing.
  std::string misplaced(const std::shared_ptr<GuiSle>& field, const Others& others = {}) {
    return CallOnQt([&] {
      const QLabel* note = ShownNote(*field);
      if (note == nullptr) return std::string("no note shows");
      std::string wrong;
      const QRect place = note->geometry();
      if (!note->screen()->availableGeometry().contains(place)) wrong += "not whole on the screen; ";
      const auto meets = [&](const Window& control) {
        const QWidget* widget = control.widget();
        // What of a control lies outside its window does not show.
        return widget->isVisible() && OnScreen(widget).intersected(OnScreen(widget->window())).intersects(place);
      };
      for (size_t i = 0; i < controls.size(); ++i)
        if (meets(*controls[i])) wrong += "meets control " + std::to_string(i) + "; ";
      for (size_t i = 0; i < others.size(); ++i)
        if (meets(*others[i])) wrong += "meets another window's control " + std::to_string(i) + "; ";
      std::vector<const QWidget*> windows;
      for (const auto& other : others)
        if (std::ranges::find(windows, other->widget()->window()) == windows.end())
          windows.push_back(other->widget()->window());
      for (const QWidget* window : windows)
        if (window->isVisible() && Caption(*window).intersects(place))
          wrong += "meets the caption of another window; ";
      return wrong;
    });
  }
  // Whether `field` has the focus in the window that has the keys.
  bool keysIn(const std::shared_ptr<GuiSle>& field) {
    return CallOnQt(
        [&] { return dialog->widget()->isActiveWindow() && QApplication::focusWidget() == field->widget(); });
  }
  // Puts the window with its top-left corner at `at` on the screen.
  void moveTo(QPoint at) {
    CallOnQt([&] { dialog->widget()->move(at); });
  }
};

// At the top, in the middle and at the bottom of a window with room, the
// note lies in the window's free space; in windows without room, beside
// the window. It meets no control and shows whole, also where the window
// lies half past the screen's edge or is wider than the screen, with free
// space beside the field off the screen.
TEST(ControlNote, LiesWhereItCoversNoControlOfItsWindow) {
  const struct {
    const char* where;
    Size window;
    int rows;
    int field;
    bool inside;  // in the window
    int past;     // pixels the window lies past the screen's right edge; negative: its left edge
  } cases[] = {
      {"top", {640, 250}, 6, 0, true, 0},
      {"middle", {640, 250}, 6, 3, true, 0},
      {"bottom", {640, 250}, 6, 5, true, 0},
      {"small window", {300, 100}, 1, 0, false, 0},
      {"window filled", {420, 200}, 6, 4, false, 0},
      {"half past the right edge", {640, 250}, 6, 0, false, 320},  // its free space off the screen
      {"half past the left edge", {640, 250}, 6, 1, true, -320},
      {"wider than the screen", {1000, 250}, 6, 0, true, -100},
  };
  RunScenario([&] {
    const QRect screen = Screen();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.where);
      Form form(c.window, c.rows);
      if (c.past != 0) {
        const int left = c.past > 0 ? screen.right() + 1 - c.window.w + c.past : screen.left() + c.past;
        form.moveTo(QPoint(left, screen.top() + 100));
      }
      const auto& field = form.fields[c.field];
      form.focus(field);
      form.tell(field);
      EXPECT_EQ(form.misplaced(field), "");
      EXPECT_EQ(CallOnQt([&] { return OnScreen(form.dialog->widget()).contains(ShownNote(*field)->geometry()); }),
                c.inside);
    }
  });
}

// In a window with room, the note lies kGap (4) pixels beside its field,
// the nearest free place, whatever hidden control lies there.
TEST(ControlNote, LiesNearestItsFieldWhereNoShownControlIs) {
  const struct {
    const char* what;
    std::function<void(Form&, const QRect& field)> hide;  // before the note is told
  } cases[] = {
      {"nothing hidden", [](Form&, const QRect&) {}},
      {"a control hidden beside the field",
       [](Form& form, const QRect& field) {
         auto hidden = MakeControl<GuiPushButton>(form.dialog, {10, 10}, {80, 26});
         CallOnQt([&] { PutAt(*hidden, QRect(field.topRight() + QPoint(5, 0), QSize(200, 100))); });
         hidden->hide();
         form.controls.push_back(hidden);
       }},
  };
  RunScenario([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      Form form({640, 250});
      const auto& field = form.fields[0];  // the bottom one, the space right of it free
      const QRect place = CallOnQt([&] { return OnScreen(field->widget()); });
      c.hide(form, place);
      form.focus(field);
      form.tell(field);
      EXPECT_EQ(form.misplaced(field), "");
      EXPECT_EQ(CallOnQt([&] { return Between(ShownNote(*field)->geometry(), place); }), 4);
    }
  });
}

// Another window of the program at `place` on the screen, all one button,
// shown without taking the keys.
struct Aside {
  GuiDialogPtr dialog;
  std::shared_ptr<GuiPushButton> button;

  explicit Aside(const QRect& place) {
    dialog = MakeDialog({place.width(), place.height()});
    // As large as what the window shows inside its frame, and no larger:
    // the caption above it is not the button's.
    const QSize inside = CallOnQt([&] { return dialog->drawingArea->widget()->size(); });
    button = MakeControl<GuiPushButton>(dialog, {0, 0}, {inside.width(), inside.height()});
    dialog->showWithoutFocus();
    dialog->show();
    CallOnQt([&] { dialog->widget()->move(place.topLeft()); });
  }
  ~Aside() { dialog->destroy(); }
};

// Beside a small window that lies over another window of the program, the
// note keeps clear of that window's buttons too: it lies in the one band of
// the screen they leave free, and the small window keeps the keys.
TEST(ControlNote, CoversNoControlOfTheProgramsOtherWindows) {
  RunScenario([] {
    const QRect screen = Screen();
    // A main window over the screen's upper part, its buttons across it.
    const GuiDialogPtr main = MakeDialog({screen.width() - 20, 400});
    Others buttons;
    for (int row = 0; row < 11; ++row)
      for (int column = 0; column < 7; ++column)
        buttons.push_back(MakeControl<GuiPushButton>(main, {110 * column, 34 * row}, {100, 26}));
    main->show();
    CallOnQt([&] { main->widget()->move(screen.topLeft() + QPoint(10, 40)); });
    Form form({300, 100}, 1);
    form.moveTo(screen.topLeft() + QPoint(250, 150));
    const auto& field = form.fields[0];
    form.focus(field);
    form.tell(field);
    EXPECT_EQ(form.misplaced(field, buttons), "");
    EXPECT_TRUE(form.keysIn(field));
    main->destroy();
  });
}

// Beside a small window, the caption of another window of the program that
// lies just below the note's nearest place is no free place, though no
// control of that window lies there: the note lies elsewhere beside its
// window.
TEST(ControlNote, CoversNoCaptionOfTheProgramsOtherWindows) {
  RunScenario([] {
    Form form({300, 100}, 1);  // no room in it
    const auto& field = form.fields[0];
    form.focus(field);
    form.tell(field);
    const QRect nearest = CallOnQt([&] { return ShownNote(*field)->geometry(); });
    testing::HideControlNotes();
    // The other window's caption over the lower part of that place, its
    // button further below than the 4 pixels the note keeps around it.
    Aside aside(QRect(nearest.left(), nearest.bottom() + 1 + 6, nearest.width() + 80, 80));
    CallOnQt([&] {
      const QRect caption = Caption(*aside.dialog->widget());
      EXPECT_FALSE(OnScreen(form.dialog->widget()).intersects(nearest)) << "not beside the window";
      EXPECT_TRUE(caption.intersects(nearest));
      EXPECT_GT(caption.bottom() - nearest.bottom(), 4);
    });
    form.focus(field);
    form.tell(field);
    EXPECT_EQ(form.misplaced(field, {aside.button}), "");
    EXPECT_TRUE(form.keysIn(field));
  });
}

// A window with room, a hidden control in it, and another window of the
// program in the screen's corner.
struct Scene {
  Aside aside;
  Form form;
  std::shared_ptr<GuiPushButton> hidden;
  Others others;  // the other windows' controls

  explicit Scene(const QRect& screen)
      : aside(QRect(screen.topLeft() + QPoint(10, 10), QSize(120, 60))), form({640, 250}) {
    hidden = MakeControl<GuiPushButton>(form.dialog, {10, 10}, {80, 26});
    hidden->hide();
    form.controls.push_back(hidden);
    others.push_back(aside.button);
  }
};

// Shown beside its field, the note is placed anew where it again covers
// nothing when a control or another window of the program comes where it
// lies: a control made, a hidden one shown, one hidden and shown again in
// place, one moved or made larger, a window moved there. Its window keeps
// the keys, its field the focus.
TEST(ControlNote, IsPlacedAnewWhenAControlOrWindowComesWhereItLies) {
  const struct {
    const char* what;
    std::function<void(Scene&, const QRect& note)> come;
  } cases[] = {
      {"a control made there",
       [](Scene& scene, const QRect& note) {
         auto made = MakeControl<GuiPushButton>(scene.form.dialog, {10, 10}, {80, 26});
         CallOnQt([&] { PutAt(*made, note); });
         scene.form.controls.push_back(made);
       }},
      {"a hidden control shown there",
       [](Scene& scene, const QRect& note) {
         CallOnQt([&] { PutAt(*scene.hidden, note); });
         scene.hidden->show();
       }},
      {"a control hidden and shown again there",
       [](Scene& scene, const QRect& note) {
         CallOnQt([&] { PutAt(*scene.hidden, note); });
         scene.hidden->show();
         EXPECT_TRUE(rt::testing::AwaitTrue([&] { return scene.form.misplaced(scene.form.fields[0]).empty(); }));
         // Hidden, it leaves the note its place again; shown again in place,
         // it neither moves nor changes size.
         scene.hidden->hide();
         EXPECT_TRUE(rt::testing::AwaitTrue([&] {
           return CallOnQt([&] {
             const QLabel* shown = ShownNote(*scene.form.fields[0]);
             return shown != nullptr && shown->geometry() == note;
           });
         }));
         scene.hidden->show();
       }},
      {"a control moved there",
       [](Scene& scene, const QRect& note) { CallOnQt([&] { PutAt(*scene.form.controls[0], note); }); }},
      {"a control made larger over it",
       [](Scene& scene, const QRect& note) {
         Window& label = *scene.form.controls[0];
         CallOnQt([&] {
           const QRect was = OnScreen(label.widget());
           PutAt(label, QRect(was.topLeft(), QSize(note.right() - was.left() + 1, was.height())));
         });
       }},
      {"a window moved there",
       [](Scene& scene, const QRect& note) {
         CallOnQt([&] { scene.aside.dialog->widget()->move(note.topLeft()); });
       }},
  };
  RunScenario([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      Scene scene(Screen());
      const auto& field = scene.form.fields[0];
      scene.form.focus(field);
      scene.form.tell(field);
      const QRect note = CallOnQt([&] { return ShownNote(*field)->geometry(); });
      c.come(scene, note);
      EXPECT_TRUE(rt::testing::AwaitTrue([&] { return scene.form.misplaced(field, scene.others).empty(); }))
          << scene.form.misplaced(field, scene.others);
      EXPECT_TRUE(scene.form.keysIn(field));
    }
  });
}

// Where no place of the screen is free, the note lies where it covers
// least: in a gap between controls a little too small to leave room around
// it, far from its field, and there it meets no control.
TEST(ControlNote, WhereNothingIsFreeLiesWhereItCoversLeast) {
  const std::vector<std::string> lines = {"Put in as a."};  // one line: the note has one size
  RunScenario([&] {
    const QRect screen = Screen();
    Form form({300, 100}, 1);
    CallOnQt([&] { form.dialog->widget()->setGeometry(screen); });
    const auto& field = form.fields[0];
    CallOnQt([&] { PutAt(*field, QRect(screen.topLeft() + QPoint(10, 10), QSize(150, 22))); });
    form.focus(field);
    ShowControlNote(*field, lines);
    ASSERT_TRUE(rt::testing::AwaitTrue([&] { return !ControlNoteShown(*field).empty(); }));
    const QSize note = CallOnQt([&] { return ShownNote(*field)->size(); });
    testing::HideControlNotes();
    // The gap, 2 pixels short of the 4 kept on each side, in the lower right.
    const QRect gap(screen.bottomRight() - QPoint(note.width() + 100, note.height() + 60),
                    note + QSize(6, 6));
    const QRect blocks[] = {
        {screen.left(), screen.top() + 40, screen.width(), gap.top() - screen.top() - 40},  // below the field
        {screen.left() + 170, screen.top(), screen.width() - 170, 40},                     // beside it
        {screen.left(), gap.top(), gap.left() - screen.left(), gap.height()},               // left of the gap
        {gap.right() + 1, gap.top(), screen.right() - gap.right(), gap.height()},           // right of it
        {screen.left(), gap.bottom() + 1, screen.width(), screen.bottom() - gap.bottom()},  // below it
    };
    for (size_t i = 0; i < form.controls.size(); ++i)  // the label and the buttons under the first block
      if (form.controls[i] != field) CallOnQt([&] { PutAt(*form.controls[i], blocks[0].adjusted(0, 0, -600, -200)); });
    for (const QRect& block : blocks) {
      form.controls.push_back(MakeControl<GuiStatic>(form.dialog, {10, 10}, {10, 10}));
      CallOnQt([&] { PutAt(*form.controls.back(), block); });
    }
    ShowControlNote(*field, lines);
    ASSERT_TRUE(rt::testing::AwaitTrue([&] { return !ControlNoteShown(*field).empty(); }));
    EXPECT_EQ(form.misplaced(field), "");
    EXPECT_TRUE(CallOnQt([&] { return gap.contains(ShownNote(*field)->geometry()); }));
    EXPECT_TRUE(form.keysIn(field));
  });
}

// Moved, the window takes its note along; resized, it places it anew, where
// it again covers no control.
TEST(ControlNote, FollowsItsWindowMovedOrResized) {
  RunScenario([] {
    Form form({640, 250});
    const auto& field = form.fields[2];
    form.focus(field);
    form.tell(field);
    const auto offset = [&] {
      return CallOnQt([&] { return ShownNote(*field)->pos() - form.dialog->widget()->pos(); });
    };
    const QPoint before = offset();
    CallOnQt([&] { form.dialog->widget()->move(form.dialog->widget()->pos() + QPoint(30, 20)); });
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return offset() == before; })) << "the note stayed behind";
    for (const QSize& size : {QSize(440, 300), QSize(440, 200), QSize(300, 240)}) {
      SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
      CallOnQt([&] { form.dialog->widget()->resize(size); });
      EXPECT_TRUE(rt::testing::AwaitTrue([&] { return form.misplaced(field).empty(); })) << form.misplaced(field);
    }
  });
}

// While it shows, the keys go on where they were typed: Tab and Shift+Tab
// move among the fields, letters reach the field with the focus, the window
// keeps the keys; a click on the note takes it away and moves no focus.
TEST(ControlNote, TakesNoKeyNorTheFocusAndAClickTakesItAway) {
  RunScenario([] {
    Form form({640, 250});
    form.focus(form.fields[1]);
    form.tell(form.fields[1]);
    const auto focusIn = [&](size_t field) {
      return PumpUntil([&] {
        return CallOnQt([&] {
          return QApplication::focusWidget() == form.fields[field]->widget() && form.dialog->widget()->isActiveWindow();
        });
      });
    };
    const struct {
      size_t from;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      size_t to;
    } moves[] = {{1, Qt::Key_Tab, Qt::NoModifier, 2}, {2, Qt::Key_Tab, Qt::NoModifier, 3},
                 {3, Qt::Key_Backtab, Qt::ShiftModifier, 2}};
    for (const auto& move : moves) {
      testing::Type(form.fields[move.from], move.key, move.modifiers);
      EXPECT_TRUE(focusIn(move.to)) << "after " << move.from;
    }
    testing::Type(form.fields[2], Qt::Key_X);
    EXPECT_TRUE(PumpUntil([&] { return form.typed == std::vector<std::pair<size_t, int>>{{2, 'x'}}; }));
    EXPECT_NE(ControlNoteShown(*form.fields[1]), "") << "the keys took the note away";

    CallOnQt([&] { QTest::mouseClick(ShownNote(*form.fields[1]), Qt::LeftButton); });
    EXPECT_EQ(ControlNoteShown(*form.fields[1]), "");
    EXPECT_TRUE(focusIn(2));
  });
}

// Told as its field handles a key, the note shows by the time the key has
// been handled, before a later key can take the user elsewhere: nothing
// waits to show it.
TEST(ControlNote, ShowsAsTheKeyThatToldItIsHandled) {
  RunScenario([] {
    Form form({640, 250});
    const auto& field = form.fields[2];
    bool handled = false;
    field->onKeyboard = NewBlock([&](ValueList&) {
      ShowControlNote(*field, kLines);  // as a field tells of a letter it changed
      handled = true;
      return Value();
    });
    form.focus(field);
    testing::Type(field, Qt::Key_X);
    ASSERT_TRUE(PumpUntil([&] { return handled; }));
    EXPECT_NE(ControlNoteShown(*field), "") << "not shown as its key was handled";
  });
}

// It goes after its seconds, and at once when its window hides or another
// window takes the keys, or when its field hides; it stays, placed anew,
// when another control of its window hides.
TEST(ControlNote, GoesAfterItsSecondsOrWhenItsWindowHidesOrLosesTheKeys) {
  RunScenario([] {
    Form form({640, 250});
    form.focus(form.fields[0]);
    const auto shown = std::chrono::steady_clock::now();
    form.tell(form.fields[0]);
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return ControlNoteShown(*form.fields[0]).empty(); }));
    // A coarse timer may end up to 5 % early.
    EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::seconds(kControlNoteSeconds) * 0.95);

    const struct {
      const char* what;
      std::function<void()> act;
      bool goes;
    } leaves[] = {
        {"another window activated",
         [] {
           GuiDialogPtr other = MakeDialog({200, 100}, {600, 100});
           other->show();
           CallOnQt([&] { other->widget()->activateWindow(); });
           EXPECT_TRUE(rt::testing::AwaitTrue([&] { return CallOnQt([&] { return other->widget()->isActiveWindow(); }); }));
           other->destroy();
         },
         true},
        {"another field hidden", [&] { form.fields[1]->hide(); }, false},
        {"a button hidden", [&] { form.controls.back()->hide(); }, false},
        {"its field hidden", [&] { form.fields[0]->hide(); }, true},
        {"its window hidden", [&] { form.dialog->hide(); }, true},
    };
    for (const auto& leave : leaves) {
      SCOPED_TRACE(leave.what);
      form.dialog->show();
      for (const auto& control : form.controls) control->show();
      form.focus(form.fields[0]);
      form.tell(form.fields[0]);
      leave.act();
      if (leave.goes) {
        EXPECT_TRUE(rt::testing::AwaitTrue([&] { return ControlNoteShown(*form.fields[0]).empty(); },
                                           std::chrono::seconds(kControlNoteSeconds / 2)));
      } else {
        EXPECT_EQ(form.misplaced(form.fields[0]), "");
        EXPECT_TRUE(form.keysIn(form.fields[0]));
      }
    }
  });
}

// Whether the note of `control` shows at the end of kControlNoteSeconds
// from now, asked once it shows. Its own seconds began before these, and the
// Qt loop ends precise timers in the order they are due, so the answer is the
// same however late a loaded machine runs the loop: false when its seconds
// run from when it showed first.
std::future<bool> ShowsAtTheEndOfItsSecondsFromNow(const Window& control) {
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> shows = answer->get_future();
  CallOnQt([&] {
    const QWidget* widget = control.widget();
    QTimer::singleShot(std::chrono::seconds(kControlNoteSeconds), Qt::PreciseTimer, widget,
                       [answer, widget] { answer->set_value(ShownNote(*widget) != nullptr); });
  });
  return shows;
}

// Told while another window has the keys (the user went there just before
// the letter was handled), the note does not show; it shows once its
// window has the keys again, for its full seconds, and leaves the focus in
// the field and the keys typed going there. Left for another window, it
// goes, shows not while a third window gets the keys, and shows again as
// its window gets them back within those seconds, which go on from its
// first showing. Told so and not given the keys within its seconds, it is
// dropped: once the note of another field told with it, in the window that
// had the keys, has gone, the keys given back show nothing.
TEST(ControlNote, ShowsOnlyWhileItsWindowHasTheKeys) {
  RunScenario([] {
    Form form({640, 250});
    Form other({300, 100}, 1, {100, 500});
    Form third({300, 100}, 1, {450, 500});
    const auto& field = form.fields[2];
    other.focus(other.fields[0]);
    ShowControlNote(*field, kLines);
    EXPECT_EQ(ControlNoteShown(*field), "") << "shown while another window has the keys";
    form.focus(field);
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return !ControlNoteShown(*field).empty(); }))
        << "not shown when its window got the keys back";
    const auto shown = std::chrono::steady_clock::now();
    std::future<bool> showsAtItsEnd = ShowsAtTheEndOfItsSecondsFromNow(*field);
    EXPECT_EQ(form.misplaced(field), "");
    EXPECT_TRUE(form.keysIn(field));
    testing::Type(field, Qt::Key_X);
    EXPECT_TRUE(PumpUntil([&] { return form.typed == std::vector<std::pair<size_t, int>>{{2, 'x'}}; }));
    other.focus(other.fields[0]);
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return ControlNoteShown(*field).empty(); }))
        << "shown while another window has the keys";
    third.focus(third.fields[0]);
    EXPECT_EQ(ControlNoteShown(*field), "") << "shown while a third window has the keys";
    form.focus(field);
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return !ControlNoteShown(*field).empty(); }))
        << "not shown again when its window got the keys back within its seconds";
    EXPECT_EQ(form.misplaced(field), "");
    EXPECT_TRUE(form.keysIn(field));
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return ControlNoteShown(*field).empty(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::seconds(kControlNoteSeconds) * 0.95);
    ASSERT_EQ(showsAtItsEnd.wait_for(rt::testing::kPatience), std::future_status::ready);
    EXPECT_FALSE(showsAtItsEnd.get()) << "its seconds started again as its window got the keys back";

    other.focus(other.fields[0]);
    ShowControlNote(*field, kLines);
    other.tell(other.fields[0]);
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return ControlNoteShown(*other.fields[0]).empty(); }));
    form.focus(field);
    EXPECT_EQ(ControlNoteShown(*field), "") << "shown after its seconds";
  });
}

}  // namespace
}  // namespace rt::gui
