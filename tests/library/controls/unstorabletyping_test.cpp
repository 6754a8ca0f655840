// A character the tables cannot hold, typed through the runtime's key path or
// pasted, into every kind of entry field outside the grid: a data-entry
// field and memo, and a free-standing field. It goes in as its plain letter
// or not at all, and one box says which, once the keys typed after it are in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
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
#include "tests/support/await.h"
#ifdef UNSTORABLE_TYPING_ON_X
#define UNSTORABLE_TYPING UnstorableTypingOnX
#include <QCoreApplication>
#include <cstdlib>

#include "tests/support/xsession.h"
#else
#define UNSTORABLE_TYPING UnstorableTyping
#endif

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
  bool editable = true;  // the fields made next can be edited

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
    a.oParent = Value(entryWindow->drawingArea), a.nChars = 12, a.lEdit = editable;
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
    memo->editable = editable;
    memo->configure();
    memo->setData();
    rt::SetAppFocus(Value(memo));
    PumpPending();
    return {entryWindow, memo, [memo] { return memo->editBuffer().textOr(""); }};
  }
  Entry freeStandingField() {
    XgetArgs a{.nRow = 1, .nCol = 2, .bDataLink = name.block(), .oParent = Value(dialog->drawingArea),
               .nChars = 12, .oDlg = Value(dialog), .lEdit = Value(editable)};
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

#ifdef UNSTORABLE_TYPING_ON_X
// An X server for the whole program: Qt takes its platform once.
class XDesktop : public ::testing::Environment {
 public:
  void SetUp() override {
    session_ = std::make_unique<rt::testing::XSession>(::testing::TempDir());
    ASSERT_EQ(session_->error(), "");
    ::setenv("DISPLAY", session_->display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  // Qt ends the program when its server goes first.
  void TearDown() override {
    delete QCoreApplication::instance();
    session_.reset();
  }

 private:
  std::unique_ptr<rt::testing::XSession> session_;
};
const auto* const kDesktop = ::testing::AddGlobalTestEnvironment(new XDesktop);
#endif

// Waits until the window of the field is the active one and the program has
// heard of the focus that brings: on a real server the window manager
// activates it in its own time, and a field the focus comes to puts its
// caret at its start.
void AwaitActive(const Entry& e) {
  auto active = [&] { return rt::gui::CallOnQt([&] { return e.window->widget()->isActiveWindow(); }); };
  rt::gui::CallOnQt([&] { e.window->widget()->activateWindow(); });
  EXPECT_TRUE(rt::testing::AwaitTrue(active));
  PumpPending();
}

// Whether the platform has the X primary selection that a middle click
// pastes: the X build of these tests has it, the offscreen one has not.
bool HasPrimarySelection() {
  return rt::gui::CallOnQt([] { return QApplication::clipboard()->supportsSelection(); });
}

#ifndef UNSTORABLE_TYPING_ON_X  // the keys: the offscreen build tests them
TEST(UNSTORABLE_TYPING, EveryEntryFieldPutsInThePlainLetterOrNothingAndSaysWhich) {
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

#endif

// Text that comes in without a key (an input method's commit, a drop, a
// middle click's selection, the memo's own menu) follows the rule of a paste.
TEST(UNSTORABLE_TYPING, TextGivenWithoutAKeyFollowsTheRuleOfPasting) {
  struct Path {
    const char* what;
    std::function<void(const Entry&, const QString&)> give;
    bool memoOnly;  // the fields' own menu is the program's, which pastes by Ctrl+V
    bool needsSelection = false;  // tested where the platform has it (see HasPrimarySelection)
  };
  const Path paths[] = {
      {"committed by an input method",
       [](const Entry& e, const QString& text) { CommitInputMethodText(e.control, text); }, false},
      {"dropped", [](const Entry& e, const QString& text) { EXPECT_TRUE(DropText(e.control, text)); }, false},
      {"middle-clicked", [](const Entry& e, const QString& text) { MiddleClickPaste(e.control, text); }, false, true},
      {"pasted from the edit's menu",
       [](const Entry& e, const QString& text) {
         PutOnClipboard(text);
         EXPECT_TRUE(ChooseFromOwnMenu(e.control, "&Paste"));
       },
       true},
  };
  struct Given {
    const char* what;
    QString text;
    std::string stored;  // what the field then holds
    std::vector<Lines> told;
  };
  const Lines arrowTold = {kArrowRefused[0], kArrowRefused[1]};
  auto with = [](Lines lines, const char* last) {
    lines.push_back(last);
    return std::vector<Lines>{lines};
  };
  const Given givens[] = {
      {"Windows-1252 text", QString::fromUtf8("Caf\u00e9"), "Caf\xe9", {}},
      {"a letter with a plain letter", QString::fromUtf8("M\u0101m\u0101"), "Mama", {kMacronTold}},
      {"a character without one", QString::fromUtf8("N\u2192g"), "", with(arrowTold, "Nothing was pasted.")},
  };
  const std::pair<const char*, Entry (Fields::*)()> kinds[] = {
      {"data-entry field", &Fields::dataEntryField},
      {"memo", &Fields::memo},
      {"free-standing field", &Fields::freeStandingField},
  };
  RunScenario([&] {
#ifdef UNSTORABLE_TYPING_ON_X
    ASSERT_TRUE(HasPrimarySelection());
#endif
    const bool middleClicks = HasPrimarySelection();
    const Value insert = rt::Set(rt::set::kInsert, true);
    for (const auto& [kind, make] : kinds) {
      for (const Path& path : paths) {
        if (path.memoOnly && std::string(kind) != "memo") continue;
        if (path.needsSelection && !middleClicks) continue;
        for (const Given& given : givens) {
          SCOPED_TRACE(std::string(kind) + ", " + path.what + ", " + given.what);
          Fields fields;
          const Entry entry = (fields.*make)();
          AwaitActive(entry);
          Boxes boxes([&] { return Trimmed(entry.text()); });
          path.give(entry, given.text);
          PumpPending();
          EXPECT_EQ(Trimmed(entry.text()), given.stored);
          EXPECT_EQ(boxes.shown, given.told);
          EXPECT_EQ(boxes.textThen, Lines(boxes.shown.size(), given.stored));
        }
      }
    }
    rt::Set(rt::set::kInsert, insert);
  });
}

// One character an input method commits (a dead key's, a compose
// sequence's, an engine's that commits as the user types) is typed.
TEST(UNSTORABLE_TYPING, OneCharacterAnInputMethodCommitsIsTyped) {
  const std::pair<const char*, Entry (Fields::*)()> kinds[] = {
      {"data-entry field", &Fields::dataEntryField},
      {"memo", &Fields::memo},
      {"free-standing field", &Fields::freeStandingField},
  };
  const struct {
    QString committed;
    std::string stored;
    std::vector<Lines> told;
  } commits[] = {
      {QString::fromUtf8("\u0101"), "a", {kMacronTold}},
      {QString::fromUtf8("\u2192"), "", {Lines{kArrowRefused[0], kArrowRefused[1], "It was not typed."}}},
  };
  RunScenario([&] {
    for (const auto& [kind, make] : kinds) {
      for (const auto& commit : commits) {
        SCOPED_TRACE(std::string(kind) + ", " + commit.committed.toStdString());
        Fields fields;
        const Entry entry = (fields.*make)();
        AwaitActive(entry);
        Boxes boxes([&] { return Trimmed(entry.text()); });
        CommitInputMethodText(entry.control, commit.committed);
        PumpPending();
        EXPECT_EQ(Trimmed(entry.text()), commit.stored);
        EXPECT_EQ(boxes.shown, commit.told);
      }
    }
  });
}

// A field that cannot be edited takes no text by any way that needs no key;
// a drag over it is refused.
TEST(UNSTORABLE_TYPING, AReadOnlyFieldTakesNoTextGivenWithoutAKey) {
  const std::pair<const char*, Entry (Fields::*)()> kinds[] = {
      {"data-entry field", &Fields::dataEntryField},
      {"memo", &Fields::memo},
      {"free-standing field", &Fields::freeStandingField},
  };
  const QString cafe = QString::fromUtf8("Caf\u00e9");
  RunScenario([&] {
    for (const auto& [kind, make] : kinds) {
      SCOPED_TRACE(kind);
      Fields fields;
      fields.editable = false;
      const Entry entry = (fields.*make)();
      Boxes boxes([&] { return Trimmed(entry.text()); });
      CommitInputMethodText(entry.control, cafe);
      EXPECT_FALSE(DropText(entry.control, cafe));
      MiddleClickPaste(entry.control, cafe);
      PutOnClipboard(cafe);
      ChooseFromOwnMenu(entry.control, "&Paste");
      PumpPending();
      EXPECT_EQ(Trimmed(entry.text()), "");
      EXPECT_TRUE(boxes.shown.empty());
    }
  });
}

// Text dropped goes to the field it was dropped on or nowhere: a field
// without the focus refuses the drag, and a drop taken while the focus moves
// on to another field lands in none but its own.
TEST(UNSTORABLE_TYPING, DroppedTextGoesToTheFieldWithTheFocusItWasDroppedOnOnly) {
  RunScenario([&] {
    Fields fields;
    const Entry field = fields.dataEntryField();
    const Entry memo = fields.memo();
    AwaitActive(memo);
    EXPECT_FALSE(DropText(field.control, "Caf"));
    EXPECT_TRUE(DropText(memo.control, "Cafe"));
    rt::gui::CallOnQt([&] { field.control->widget()->setFocus(Qt::MouseFocusReason); });
    PumpPending();
    EXPECT_EQ(Trimmed(field.text()), "");
    EXPECT_EQ(memo.text(), "Cafe");
  });
}

// An entry field's edit shows no menu of its own, which would edit its text
// past the field: the right button pops the field's edit menu.
TEST(UNSTORABLE_TYPING, AnEntryFieldsEditOpensNoMenuOfItsOwn) {
  const std::pair<const char*, Entry (Fields::*)()> kinds[] = {
      {"data-entry field", &Fields::dataEntryField},
      {"free-standing field", &Fields::freeStandingField},
  };
  RunScenario([&] {
    for (const auto& [kind, make] : kinds) {
      SCOPED_TRACE(kind);
      Fields fields;
      const Entry entry = (fields.*make)();
      PutOnClipboard("x");  // its Paste would be enabled
      EXPECT_FALSE(ChooseFromOwnMenu(entry.control, "&Paste"));
      PumpPending();
      EXPECT_EQ(Trimmed(entry.text()), "");
    }
  });
}

#ifndef UNSTORABLE_TYPING_ON_X
// The memo's other paste key, which its edit would take itself, pastes the same way.
TEST(UNSTORABLE_TYPING, ShiftInsPastesIntoTheMemoAsCtrlVDoes) {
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

#endif

}  // namespace
