// The note beside a field: where it lies in windows with and without room,
// what it leaves as the user had it (the focus, the keys typed, the window
// it is in, every control visible), and when it goes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <chrono>
#include <functional>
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

// The note the window of `control` shows; null when none shows. Qt thread.
QLabel* ShownNote(const Window& control) {
  auto* note = control.widget()->window()->findChild<QLabel*>("rtControlNote", Qt::FindDirectChildrenOnly);
  return note && note->isVisible() ? note : nullptr;
}

// A window laid out as a record window is: `rows` rows of a label and a
// field 28 pixels apart from its top, fields of several widths, its buttons
// below them.
struct Form {
  GuiDialogPtr dialog;
  std::vector<std::shared_ptr<Window>> controls;
  std::vector<std::shared_ptr<GuiSle>> fields;  // top to bottom
  std::vector<std::pair<size_t, int>> typed;     // the field and the key, of each key but Tab

  explicit Form(Size size, int rows = 6) {
    dialog = MakeDialog(size);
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
    EXPECT_TRUE(rt::testing::AwaitTrue([&] {
      return CallOnQt([&] { return dialog->widget()->isActiveWindow() && QApplication::focusWidget() == field->widget(); });
    }));
    PumpPending();
  }
  // Shows the note over `field` and waits for it.
  void tell(const std::shared_ptr<GuiSle>& field) {
    ShowControlNote(*field, kLines);
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return !ControlNoteShown(*field).empty(); }));
  }
  // What is wrong with where the note of `field` lies: the controls it
  // meets, or that it is not whole on the screen; empty when nothing.
  std::string misplaced(const std::shared_ptr<GuiSle>& field) {
    return CallOnQt([&] {
      const QLabel* note = ShownNote(*field);
      if (note == nullptr) return std::string("no note shows");
      std::string wrong;
      const QRect place = note->geometry();
      if (!note->screen()->availableGeometry().contains(place)) wrong += "not whole on the screen; ";
      const QRect window = OnScreen(dialog->widget());  // what of a control lies outside it does not show
      for (size_t i = 0; i < controls.size(); ++i)
        if (OnScreen(controls[i]->widget()).intersected(window).intersects(place))
          wrong += "meets control " + std::to_string(i) + "; ";
      return wrong;
    });
  }
};

// At the top, in the middle and at the bottom of a window with room, the
// note lies in the window's free space; in windows without room, beside
// the window. It meets no control and shows whole.
TEST(ControlNote, LiesWhereItCoversNoControlOfItsWindow) {
  const struct {
    const char* where;
    Size window;
    int rows;
    int field;
    bool inside;  // in the window
  } cases[] = {
      {"top", {640, 250}, 6, 0, true},           {"middle", {640, 250}, 6, 3, true},
      {"bottom", {640, 250}, 6, 5, true},        {"small window", {300, 100}, 1, 0, false},
      {"window filled", {420, 200}, 6, 4, false},
  };
  RunScenario([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.where);
      Form form(c.window, c.rows);
      const auto& field = form.fields[c.field];
      form.focus(field);
      form.tell(field);
      EXPECT_EQ(form.misplaced(field), "");
      EXPECT_EQ(CallOnQt([&] { return OnScreen(form.dialog->widget()).contains(ShownNote(*field)->geometry()); }),
                c.inside);
    }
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

// It goes after its seconds, and at once when its window hides or another
// window takes the keys.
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
    } leaves[] = {
        {"another window activated",
         [] {
           GuiDialogPtr other = MakeDialog({200, 100}, {600, 100});
           other->show();
           CallOnQt([&] { other->widget()->activateWindow(); });
           EXPECT_TRUE(rt::testing::AwaitTrue([&] { return CallOnQt([&] { return other->widget()->isActiveWindow(); }); }));
           other->destroy();
         }},
        {"its window hidden", [&] { form.dialog->hide(); }},
    };
    for (const auto& leave : leaves) {
      SCOPED_TRACE(leave.what);
      form.dialog->show();
      form.focus(form.fields[0]);
      form.tell(form.fields[0]);
      leave.act();
      EXPECT_TRUE(rt::testing::AwaitTrue([&] { return ControlNoteShown(*form.fields[0]).empty(); },
                                         std::chrono::seconds(kControlNoteSeconds / 2)));
    }
  });
}

}  // namespace
}  // namespace rt::gui
