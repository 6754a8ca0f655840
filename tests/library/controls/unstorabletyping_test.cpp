// A character the tables cannot hold, typed through the runtime's key path or
// pasted, into every kind of entry field outside the grid: a data-entry
// field and memo, and a free-standing field. It goes in as its plain letter
// or not at all, and one box says which, once the keys typed after it are in.

#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>
#include <functional>
#include <memory>

#include "library/controls/dataentryget.h"
#include "library/controls/dataentrymemo.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/xget.h"
#include "library/util/prompts.h"
#include "runtime/core/sets.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/guidialog.h"
#include "tests/library/controls/linkedvariable.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::Value;
using namespace rt::gui::testing;
using controlstest::Variable;
using Lines = std::vector<std::string>;

const QString kNgai = QString::fromUtf8("Ng\u0101i");
const Lines kMacronTold = {
    "This field cannot hold every character given: the program keeps its text in Windows-1252.",
    "a with a macron (U+0101) was put in as a."};
const Lines kArrowRefused = {
    "This field cannot hold every character given: the program keeps its text in Windows-1252.",
    "The character U+2192 cannot be put in."};

// One field to type into: its window, the control, and the text it shows.
struct Entry {
  std::shared_ptr<rt::gui::Window> window;
  std::shared_ptr<rt::gui::Window> control;
  std::function<std::string()> text;
};

// The kinds of field, each made blank, editable and with the focus.
struct Fields {
  Variable name{Value(std::string(12, ' '))};
  Variable notes{Value("")};
  kpcDEwinPtr entryWindow;
  rt::GuiDialogPtr dialog;

  Fields() {
    kpSetCoords("rc");
    entryWindow = kpDEwin(10, 40, "Client", rt::AppDesktop(), Value(), Value(), -1);
    EXPECT_TRUE(entryWindow->create());
    entryWindow->cMode = "edit";
    entryWindow->show();
    dialog = MakeDialog({420, 200});
    dialog->show();
  }
  ~Fields() {
    entryWindow->destroy();
    dialog->destroy();
  }

  Entry dataEntryField() {
    DEgetArgs a;
    a.nRow = 2, a.nCol = 10, a.bDataLink = name.block(), a.oDlg = entryWindow;
    a.oParent = Value(entryWindow->drawingArea), a.nChars = 12, a.lEdit = true;
    auto field = kpDEget(a);
    field->setData();
    field->editor->cOriginal = field->Get->buffer();
    field->ReceiveFocus(rt::gui::key::kEnter);
    PumpPending();
    return {entryWindow, field, [field] { return field->editBuffer().textOr(""); }};
  }
  Entry memo() {
    DEmleArgs m;
    m.edit.nRow = 4, m.edit.nCol = 10, m.edit.nRowHt = 3, m.edit.nColWd = 26;
    m.edit.oParent = Value(entryWindow->drawingArea);
    m.bDataLink = notes.block(), m.oDlg = entryWindow;
    auto memo = kpDEmle(m);
    memo->editable = true;
    memo->configure();
    memo->setData();
    rt::SetAppFocus(Value(memo));
    PumpPending();
    return {entryWindow, memo, [memo] { return memo->editBuffer().textOr(""); }};
  }
  Entry freeStandingField() {
    XgetArgs a{.nRow = 1, .nCol = 2, .bDataLink = name.block(), .oParent = Value(dialog->drawingArea),
               .nChars = 12, .oDlg = Value(dialog)};
    auto field = kpXget(a);
    rt::SetAppFocus(Value(field));
    PumpPending();
    return {dialog, field, [field] { return field->editBuffer().textOr(""); }};
  }
};

// Notes each box the fields show, with the field's text as it stood then.
class Boxes {
 public:
  explicit Boxes(const std::function<std::string()>& text) {
    previous_ = util::SetPrompts({.message = [this, text](const Lines& lines, double) {
      shown.push_back(lines);
      rt::gui::CallOnQt([] {});  // what the keys queued for the edit has run, as a box's showing waits for it
      textThen.push_back(text());
    }});
  }
  ~Boxes() { util::SetPrompts(previous_); }
  std::vector<Lines> shown;
  Lines textThen;

 private:
  util::Prompts previous_;
};

std::string Trimmed(const std::string& text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

TEST(UnstorableTyping, EveryEntryFieldPutsInThePlainLetterOrNothingAndSaysWhich) {
  struct Case {
    const char* what;
    std::function<void(const Entry&)> input;
    std::string stored;
    std::vector<Lines> told;
  };
  const Case cases[] = {
      {"typed", [](const Entry& e) { TypeCharacters(e.window, kNgai); }, "Ngai", {kMacronTold}},
      {"typed without a plain letter",
       [](const Entry& e) { TypeCharacters(e.window, QString::fromUtf8("N\u2192g")); }, "Ng",
       {Lines{kArrowRefused[0], kArrowRefused[1], "It was not typed."}}},
      {"pasted, a character twice",
       [](const Entry& e) {
         PutOnClipboard(QString::fromUtf8("M\u0101m\u0101"));
         Type(e.window, Qt::Key_V, Qt::ControlModifier);
       },
       "Mama", {kMacronTold}},
      {"pasted without a plain letter",
       [](const Entry& e) {
         TypeCharacters(e.window, "xy");
         PutOnClipboard(QString::fromUtf8("N\u0101\u2192"));
         Type(e.window, Qt::Key_V, Qt::ControlModifier);
       },
       "xy", {Lines{kArrowRefused[0], kArrowRefused[1], "Nothing was pasted."}}},
  };
  const std::pair<const char*, Entry (Fields::*)()> kinds[] = {
      {"data-entry field", &Fields::dataEntryField},
      {"memo", &Fields::memo},
      {"free-standing field", &Fields::freeStandingField},
  };
  RunScenario([&] {
    const Value insert = rt::Set(rt::set::kInsert, true);
    for (const auto& [kind, make] : kinds) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kind) + ", " + c.what);
        Fields fields;
        const Entry entry = (fields.*make)();
        Boxes boxes([&] { return Trimmed(entry.text()); });
        c.input(entry);
        PumpPending();
        EXPECT_EQ(Trimmed(entry.text()), c.stored);
        EXPECT_EQ(boxes.shown, c.told);
        // The box waited for every key typed with the character, and the field showed them.
        EXPECT_EQ(boxes.textThen, Lines(c.told.size(), c.stored));
      }
    }
    rt::Set(rt::set::kInsert, insert);
  });
}

// The memo's other paste key, which its edit would take itself, pastes the same way.
TEST(UnstorableTyping, ShiftInsPastesIntoTheMemoAsCtrlVDoes) {
  RunScenario([] {
    Fields fields;
    const Entry memo = fields.memo();
    Boxes boxes([&] { return memo.text(); });
    PutOnClipboard(QString::fromUtf8("M\u0101m\u0101"));
    Type(memo.window, Qt::Key_Insert, Qt::ShiftModifier);
    PumpPending();
    EXPECT_EQ(memo.text(), "Mama");
    EXPECT_EQ(boxes.shown, std::vector<Lines>{kMacronTold});
  });
}

}  // namespace
