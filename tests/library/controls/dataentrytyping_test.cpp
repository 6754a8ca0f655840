// Typing through real key events into a data-entry window that holds a
// number, a date, a text, a masked and a check-box field; the window's key
// handler records what reaches it. Also writes a picture of the window.

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QtTest/QTest>
#include <QWidget>
#include <deque>

#include "library/controls/dataentrycheckbox.h"
#include "library/controls/dataentryget.h"
#include "library/controls/dataentrymemo.h"
#include "library/controls/librarydefaults.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/date.h"
#include "runtime/core/sets.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/guiclipboard.h"
#include "tests/library/controls/linkedvariable.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::Value;
using rt::gui::testing::PumpPending;
using rt::gui::testing::Type;
using rt::gui::testing::TypeText;
namespace key = rt::gui::key;

using controlstest::Variable;

// The client-style form: every field kind, editable, in one ring.
struct Form {
  kpcDEwinPtr win;
  // Keys that get past the fields to the window's own handler, in order of arrival.
  std::vector<int> posted;
  // Each starting value fixes its field's type and stored length: ten blanks for the name and
  // eight for the secret, so saved texts come back padded to those lengths. Being declared before
  // the controls, the variables are destroyed after them.
  Variable amount{Value(rt::Number{0, 2})}, born{Value(rt::Date())}, name{Value("          ")},
      secret{Value("        ")}, active{Value(false)}, notes{Value("First line")};
  kpcDEgetPtr number, date, text, masked;
  kpcDEchkPtr box;
  kpcDEmlePtr memo;

  Form() {
    // Set for each form, so that the nRow and nCol values below count rows and columns whatever
    // mode was in force before.
    kpSetCoords("rc");
    win = kpDEwin(12, 44, "Client", rt::AppDesktop(), Value(), Value(), -1);
    EXPECT_TRUE(win->create());
    win->onKeyboard = rt::gui::testing::Recorder(posted);
    // The picture is itself ten characters long, which matches the width passed beside it.
    number = field(1, amount, "999,999.99", 10);
    date = field(2, born, "", 10);
    text = field(3, name, "@!", 10);
    masked = field(4, secret, "", 8);
    masked->unreadable = true;
    DEchkArgs b;
    b.nRow = 5, b.nCol = 14, b.bDataLink = active.block(), b.oDlg = win;
    b.oParent = Value(win->drawingArea), b.cCaption = "Active";
    box = kpDEchk(b);
    DEmleArgs m;
    m.edit.nRow = 7, m.edit.nCol = 14, m.edit.nRowHt = 3, m.edit.nColWd = 26;
    m.edit.oParent = Value(win->drawingArea);
    m.bDataLink = notes.block(), m.oDlg = win;
    memo = kpDEmle(m);
    // The order here is the Tab order. The memo is left out, so the check box is the last stop,
    // and Enter there is expected to post PgDn.
    auto ring = rt::NewArray({Value(number), Value(date), Value(text), Value(masked), Value(box)});
    win->aAllGets = Value(ring);
    win->aActiveGets = win->kpGetLoop(Value(ring));
    win->show();
  }
  ~Form() { win->destroy(); }

  kpcDEgetPtr field(int row, Variable& var, const char* picture, int chars) {
    DEgetArgs a;
    a.nRow = row, a.nCol = 14, a.bDataLink = var.block(), a.oDlg = win;
    a.oParent = Value(win->drawingArea), a.cPicture = picture, a.nChars = chars;
    return kpDEget(a);
  }

  // Starts an edit as the window's key handler does.
  void startEdit() {
    // The mode has to be set as well as the fields' own flags: while the window is in view mode, a
    // key does not restart its inactivity timer.
    win->cMode = "edit";
    for (auto* f : {number.get(), date.get(), text.get(), masked.get()}) {
      f->editable = true;
      f->configure();
      f->setData();
      // Taken after setData(), so the original to compare with is the text just loaded from the
      // linked variable.
      f->editor->cOriginal = f->Get->buffer();
    }
    // The check box takes its flag through a call, whereas the gets and the memo have a plain
    // member that configure() follows.
    box->editable(Value(true));
    memo->editable = true;
    memo->configure();
    memo->setData();
    // The focus comes last, when every field is loaded and editable. Pumping lets the focus events
    // run before the caller types.
    number->ReceiveFocus(key::kEnter);
    PumpPending();
  }
  // Writes the edit buffers back to the linked variables. The memo is not included, so `notes`
  // keeps its value.
  void save() {
    for (auto* f : {number.get(), date.get(), text.get(), masked.get()}) f->getData();
    box->getData();
  }
};

// Returns only after the pending events are pumped, so a test can check buffers and focus on its
// next line.
void TypeKeys(const std::shared_ptr<rt::gui::Window>& win, const QString& text) {
  TypeText(win, text);
  PumpPending();
}

void Press(const std::shared_ptr<rt::gui::Window>& win, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  Type(win, k, mods);
  PumpPending();
}

TEST(DataEntryTyping, EveryFieldKindTakesTypedKeys) {
  rt::gui::testing::RunScenario([] {
    // rt::Set hands back the previous setting, which is kept for restoring at the end. Century on
    // gives the date a four-digit year, hence the eight digits typed below; insert off makes
    // typing overwrite.
    const Value century = rt::Set(rt::set::kCentury, true);
    const Value insert = rt::Set(rt::set::kInsert, false);
    Form form;
    form.startEdit();
    ASSERT_EQ(rt::GetAppFocus(), Value(form.number));

    // The picture adds the thousands mark and the second decimal, and the figure is set to the
    // right: 1234.5 becomes eight characters after two blanks.
    TypeKeys(form.win, "1234.5");
    EXPECT_EQ(form.number->editBuffer(), Value("  1,234.50"));
    Press(form.win, Qt::Key_Tab);
    EXPECT_EQ(rt::GetAppFocus(), Value(form.date));

    // Seven of the eight digits. The refused Tab leaves both the digits and the caret in place, so
    // the single "4" typed next completes 01022024, which is read day first as 1 February 2024.
    TypeKeys(form.win, "0102202");
    Press(form.win, Qt::Key_Tab);
    EXPECT_EQ(rt::GetAppFocus(), Value(form.date)) << "a date typed in part is refused";
    TypeKeys(form.win, "4");
    Press(form.win, Qt::Key_Tab);
    EXPECT_EQ(rt::GetAppFocus(), Value(form.text));

    // Typed in small letters on purpose: the "@!" picture stores capitals, as the saved name
    // shows.
    TypeKeys(form.win, "smith");
    Press(form.win, Qt::Key_Tab);
    TypeKeys(form.win, "pw");
    // The explicit length of 8 is needed, since a string built from the bare literal would end at
    // the first zero byte. Untyped positions hold zeros while editing and are saved as blanks.
    EXPECT_EQ(form.masked->editBuffer(), Value(std::string("pw\0\0\0\0\0\0", 8))) << "marks only for typed characters";
    Press(form.win, Qt::Key_Tab);
    EXPECT_EQ(rt::GetAppFocus(), Value(form.box));
    Press(form.win, Qt::Key_Space);
    Press(form.win, Qt::Key_Return);
    EXPECT_EQ(form.posted, std::vector<int>{key::kPgDn}) << "Enter on the last field saves";

    // The window's handler here only records the PgDn, so the test does the storing itself.
    form.save();
    EXPECT_EQ(form.amount.value, Value(1234.5));
    EXPECT_EQ(form.born.value, Value(rt::Date::fromYmd(2024, 2, 1)));
    EXPECT_EQ(form.name.value, Value("SMITH     "));
    EXPECT_EQ(form.secret.value, Value("pw      "));
    EXPECT_EQ(form.active.value, Value(true));
    rt::Set(rt::set::kCentury, century);
    rt::Set(rt::set::kInsert, insert);
  });
}

// The click is made on Qt's thread, and the pump then handles in this thread whatever it caused.
// The point (5, 5) lies just inside the control's top left corner.
void Click(const std::shared_ptr<rt::gui::Window>& control) {
  rt::gui::CallOnQt([&] { QTest::mouseClick(control->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); });
  PumpPending();
}

TEST(DataEntryTyping, ClickMovesTheFocusOnlyPastAWillingValidBlock) {
  rt::gui::testing::RunScenario([] {
    Form form;
    form.startEdit();
    bool accept = false;
    // The block holds `accept` by reference, so changing the variable below changes its answer
    // without installing a new block.
    form.number->bValid = rt::NewBlock([&](rt::ValueList&) { return Value(accept); });
    Click(form.text);
    EXPECT_EQ(rt::GetAppFocus(), Value(form.number)) << "the number's valid block refused";
    accept = true;
    Click(form.text);
    EXPECT_EQ(rt::GetAppFocus(), Value(form.text));
    // The window's own record of the active field has to move together with the focus.
    EXPECT_EQ(form.win->oActvGet, Value(form.text));
    Click(form.box);
    EXPECT_EQ(rt::GetAppFocus(), Value(form.box));
    EXPECT_EQ(form.box->editBuffer(), Value(false)) << "the press that brought the focus does not toggle";
    Click(form.box);
    EXPECT_EQ(form.box->editBuffer(), Value(true));
  });
}

TEST(DataEntryTyping, KeysKeepTheInactivityTimerRunning) {
  rt::gui::testing::RunScenario([] {
    Form form;
    form.win->nTimeOut = 60;
    // Handed straight to the field before startEdit(), while the window is not yet in edit mode.
    form.number->keyboard(Value('1'));
    EXPECT_EQ(form.win->oTimer, nullptr) << "view mode: no restart";
    form.startEdit();
    TypeKeys(form.win, "1");
    ASSERT_NE(form.win->oTimer, nullptr);
    // The timer object existing is not enough; an interval that is set shows it is running.
    EXPECT_TRUE(form.win->oTimer->interval().has_value());
  });
}

TEST(DataEntryTyping, MaskedFieldNeverReachesTheClipboard) {
  rt::gui::testing::RunScenario([] {
    Form form;
    form.startEdit();
    // Number to date to text to masked. An untouched empty date lets the focus go, unlike one
    // typed in part.
    for (int i = 0; i < 3; ++i) Press(form.win, Qt::Key_Tab);
    ASSERT_EQ(rt::GetAppFocus(), Value(form.masked));
    TypeKeys(form.win, "hidden");
    // Emptied first, so that a nil buffer afterwards proves neither copy nor cut put anything
    // there.
    rt::GuiClipboard().clear();
    Press(form.win, Qt::Key_A, Qt::ControlModifier);
    Press(form.win, Qt::Key_C, Qt::ControlModifier);
    Press(form.win, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(rt::GuiClipboard().getBuffer().isNil());
    form.masked->getData();
    EXPECT_EQ(form.secret.value, Value("hidden  ")) << "cut took nothing away";
  });
}

TEST(DataEntryTyping, PastedNumberKeepsItsDigitsOrIsRefused) {
  // The picture 999,999.99 has room for six digits before the point: 123456.78 just fits, while
  // the seven of 1234567 do not.
  struct Case {
    const char* clip;
    const char* shown;  // the number field afterwards
  };
  const Case cases[] = {
      {"123456.78", "123,456.78"},  // no thousands mark pushes a digit out
      {"1,234.5", "  1,234.50"},
      {"1234567", "      0.00"},  // too wide: refused, the field as it was
      {"abc", "      0.00"},
  };
  // Each case gets a new form, so a refused paste is measured against a field still showing 0.00.
  for (const Case& c : cases) {
    rt::gui::testing::RunScenario([&] {
      Form form;
      form.startEdit();
      rt::GuiClipboard().setBuffer(c.clip);
      Press(form.win, Qt::Key_V, Qt::ControlModifier);
      EXPECT_EQ(form.number->editBuffer(), Value(c.shown)) << c.clip;
    });
  }
}

// Pumps first so that pending changes are in the picture, then grabs the window on Qt's thread.
// The file goes to the current directory; false means it could not be written.
bool SavePicture(const Form& form, const char* name) {
  PumpPending();
  return rt::gui::CallOnQt(
      [&] { return form.win->widget()->grab().save(QDir::current().absoluteFilePath(name)); });
}

// The ways a person marks a whole figure, through the input events a click,
// a drag or a key press makes.
enum class Marks { CtrlA, DoubleClick, Drag };

void MarkAll(const kpcDEwinPtr& win, const kpcDEgetPtr& field, Marks way) {
  // Runs one mouse action on Qt's thread and pumps afterwards, so a drag's press, move and release
  // are each handled before the next is sent. The action receives the widget, an x two pixels
  // short of its right edge, and a y of 10.
  auto mouse = [&](auto act) {
    rt::gui::CallOnQt([&] {
      QWidget* w = field->widget();
      act(w, w->width() - 2, 10);
    });
    PumpPending();
  };
  switch (way) {
    case Marks::CtrlA: Press(win, Qt::Key_A, Qt::ControlModifier); break;
    case Marks::DoubleClick:
      mouse([](QWidget* w, int, int y) { QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(20, y)); });
      break;
    case Marks::Drag:
      mouse([](QWidget* w, int, int y) { QTest::mousePress(w, Qt::LeftButton, {}, QPoint(2, y)); });
      mouse([](QWidget* w, int right, int y) { QTest::mouseMove(w, QPoint(right, y)); });
      mouse([](QWidget* w, int right, int y) { QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(right, y)); });
      break;
  }
}

TEST(DataEntryTyping, AFigureMarkedAndTypedOverIsStoredAsTyped) {
  // Three ways of marking times two insert modes make six scenarios, since replacing marked text
  // must not depend on the typing mode.
  for (Marks way : {Marks::CtrlA, Marks::DoubleClick, Marks::Drag}) {
    for (bool insert : {false, true}) {
      rt::gui::testing::RunScenario([&] {
        const Value mode = rt::Set(rt::set::kInsert, insert);
        Form form;
        // Set before startEdit(), whose setData() loads it into the field. If the marking were
        // ignored, the typed 1500 would mix with the digits of 1,000.00.
        form.amount.value = Value(rt::Number{1000, 2});
        form.startEdit();
        Press(form.win, Qt::Key_End);  // the marking the focus brought is gone
        MarkAll(form.win, form.number, way);
        TypeKeys(form.win, "1500");
        Press(form.win, Qt::Key_Tab);
        form.save();
        EXPECT_EQ(form.amount.value, Value(1500)) << "marked in way " << int(way) << ", insert " << insert;
        rt::Set(rt::set::kInsert, mode);
      });
    }
  }
}

TEST(DataEntryTyping, AFieldWithoutTheFocusShowsItsTextFromTheStart) {
  rt::gui::testing::RunScenario([] {
    Form form;
    // Sixty characters of name and 240 blanks in a field twenty characters wide, so reaching the
    // end has to scroll the text.
    Variable longName{Value("Northern Inshore Fishing Cooperative of the Eastern Bays Ltd" + std::string(240, ' '))};
    DEgetArgs a;
    // This field is not in the form's ring and startEdit() does not touch it, so it is made
    // editable here and given the focus by a direct call.
    a.nRow = 6, a.nCol = 14, a.bDataLink = longName.block(), a.oDlg = form.win, a.nChars = 20, a.lEdit = true;
    a.oParent = Value(form.win->drawingArea);
    auto name = kpDEget(a);
    // Pumps before reading, so the position is the one left after all pending focus and key
    // events.
    auto caret = [&] {
      PumpPending();
      return rt::gui::CallOnQt([&] { return static_cast<QLineEdit*>(name->widget())->cursorPosition(); });
    };
    EXPECT_EQ(caret(), 0) << "made with its text";
    form.startEdit();
    name->ReceiveFocus(key::kEnter);
    PumpPending();
    Press(form.win, Qt::Key_End);
    EXPECT_GT(caret(), 20) << "the caret at the end of the name";
    rt::SetAppFocus(Value(form.text));
    EXPECT_EQ(caret(), 0) << "left: shown from its first character";
    EXPECT_TRUE(SavePicture(form, "dataentry_long_name.png"));
  });
}

TEST(DataEntryTyping, PictureOfTheForm) {
  rt::gui::testing::RunScenario([] {
    const Value century = rt::Set(rt::set::kCentury, true);
    Form form;
    form.name.value = Value("Jones     ");
    // The variable was changed after the field had loaded its text, so it must be loaded again
    // before the picture is taken.
    form.text->setData();
    EXPECT_TRUE(SavePicture(form, "dataentry_form_view.png"));
    form.startEdit();
    TypeKeys(form.win, "1234.5");
    Press(form.win, Qt::Key_Tab);
    TypeKeys(form.win, "01022024");
    Press(form.win, Qt::Key_Tab);
    TypeKeys(form.win, "smith");
    Press(form.win, Qt::Key_Tab);
    TypeKeys(form.win, "pw");
    Press(form.win, Qt::Key_Tab);
    Press(form.win, Qt::Key_Space);
    EXPECT_TRUE(SavePicture(form, "dataentry_form.png"));

    Variable fruit{Value("          ")};
    DEgetArgs a;
    a.nRow = 6, a.nCol = 14, a.bDataLink = fruit.block(), a.oDlg = form.win, a.nChars = 10, a.lEdit = true;
    a.oParent = Value(form.win->drawingArea), a.aPicklist = rt::NewArray({"Apple", "Banana", "Cherry"});
    auto picked = kpDEget(a);
    picked->ReceiveFocus(key::kEnter);
    EXPECT_TRUE(SavePicture(form, "dataentry_picklist.png"));
    rt::Set(rt::set::kCentury, century);
  });
}

}  // namespace
