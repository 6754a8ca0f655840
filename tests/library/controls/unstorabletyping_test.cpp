// A character the tables cannot hold, typed through the runtime's key path or
// pasted, into every kind of entry field outside the grid: a data-entry
// field and memo, and a free-standing field. It goes in as its plain letter
// or not at all, and a note beside the field, which takes no key, says which.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>
#include <QWindow>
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
#include "runtime/gui/controlnote.h"
#include "runtime/gui/guidialog.h"
#include "runtime/gui/controls/guisle.h"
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

// Waits until `window` shows on the screen.
bool AwaitMapped(const rt::gui::Window& window) {
  return rt::testing::AwaitTrue([&] {
    return rt::gui::CallOnQt([&] {
      const QWindow* shown = window.widget()->windowHandle();
      return shown != nullptr && shown->isExposed();
    });
  });
}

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
    // On a real server each window is mapped, and activated by the window
    // manager or a deferred activation, in its own time: a field's window
    // activated before then would lose the focus to the other one.
    EXPECT_TRUE(AwaitMapped(*entryWindow));
    EXPECT_TRUE(AwaitMapped(*dialog));
    // The last shown takes the keys last: once it has them, no activation is
    // still on its way to take them from the window a test activates, and
    // with them the note its field shows.
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return rt::gui::CallOnQt([&] { return dialog->widget()->isActiveWindow(); }); }));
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
    auto field = xget();
    return focusedInDialog(field, [field] { return field->editBuffer().textOr(""); });
  }
  // A free-standing field that masks what is typed, as the password prompt's.
  Entry maskedField() {
    auto field = xget();
    field->unreadable = true;
    field->configure();
    field->setData();
    return focusedInDialog(field, [field] { return field->Get->buffer(); });
  }

 private:
  kpcXgetPtr xget() {
    XgetArgs a{.nRow = 1, .nCol = 2, .bDataLink = name.block(), .oParent = Value(dialog->drawingArea),
               .nChars = 12, .oDlg = Value(dialog), .lEdit = Value(editable)};
    return kpXget(a);
  }
  Entry focusedInDialog(const kpcXgetPtr& field, std::function<std::string()> text) {
    rt::SetAppFocus(Value(field));
    PumpPending();
    return {dialog, field, std::move(text)};
  }
};

// What the user is told as text comes into a field: the lines of the note
// beside it (a note, which takes no key, of the window it was typed in), and
// any box shown meanwhile, of which there must be none: a box would take the
// keys typed after the character.
class Told {
 public:
  explicit Told(const Entry& entry) : entry_(entry) {
    HideControlNotes();
    previous_ = util::SetPrompts({.message = [this](const Lines& lines, double) { boxes_.push_back(lines); }});
  }
  ~Told() { util::SetPrompts(previous_); }
  // The note's lines, one list a note (none when no note shows); every box
  // shown is added, so that a box fails the comparison.
  std::vector<Lines> shown() const {
    std::vector<Lines> told = boxes_;
    const std::string note = rt::gui::ControlNoteShown(*entry_.control);
    if (note.empty()) return told;
    Lines lines;
    for (size_t from = 0; from <= note.size();) {
      const size_t end = std::min(note.find('\n', from), note.size());
      lines.push_back(note.substr(from, end - from));
      from = end + 1;
    }
    told.push_back(lines);
    return told;
  }

 private:
  const Entry& entry_;
  std::vector<Lines> boxes_;
  util::Prompts previous_;
};

// Expects `told` to show `expected`, waiting for it within the patience: a
// note told while its window had not the keys shows once the window gets
// them, and on X a menu's grab can leave the window's loss of the keys
// pending past the paste it chose, the keys coming back a moment later.
void ExpectTold(const Told& told, const std::vector<Lines>& expected) {
  std::vector<Lines> shown;
  rt::testing::AwaitTrue([&] { return (shown = told.shown()) == expected; });
  EXPECT_EQ(shown, expected);
}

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

// AwaitActive, and then until the field holds its window's focus, which on
// a real server comes after the window manager's activation.
void AwaitFocus(const Entry& e) {
  AwaitActive(e);
  EXPECT_TRUE(rt::testing::AwaitTrue(
      [&] { return rt::gui::CallOnQt([&] { return QApplication::focusWidget() == e.control->widget(); }); }));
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
      {"typed with more behind it", [](const Entry& e) { TypeCharacters(e.window, QString::fromUtf8("M\u0101m\u0101 Ng\u0101 T\u0101")); },
       "Mama Nga Ta", {kMacronTold}},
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
        Told told(entry);
        c.input(entry);
        PumpPending();
        EXPECT_EQ(Trimmed(entry.text()), c.stored);
        ExpectTold(told, c.told);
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
      // A sign a byte holds keeps it: only the selector after it goes.
      {"a sign and a selector", QString::fromUtf8("Brand\u2122\ufe0f"), "Brand\x99",
       {Lines{kMacronTold[0], "\x99 with a mark (U+2122 U+FE0F) was put in as \x99."}}},
      {"the character of a byte Windows-1252 leaves undefined", QString::fromUtf8("N\u009dg"), "",
       with({kMacronTold[0], "The character U+009D cannot be put in."}, "Nothing was pasted.")},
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
          Told told(entry);
          path.give(entry, given.text);
          PumpPending();
          EXPECT_EQ(Trimmed(entry.text()), given.stored);
          ExpectTold(told, given.told);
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
        Told told(entry);
        CommitInputMethodText(entry.control, commit.committed);
        PumpPending();
        EXPECT_EQ(Trimmed(entry.text()), commit.stored);
        ExpectTold(told, commit.told);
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
      Told told(entry);
      CommitInputMethodText(entry.control, cafe);
      EXPECT_FALSE(DropText(entry.control, cafe));
      MiddleClickPaste(entry.control, cafe);
      PutOnClipboard(cafe);
      ChooseFromOwnMenu(entry.control, "&Paste");
      PumpPending();
      EXPECT_EQ(Trimmed(entry.text()), "");
      EXPECT_TRUE(told.shown().empty());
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
    Told told(memo);
    PutOnClipboard(QString::fromUtf8("M\u0101m\u0101"));
    Type(memo.window, Qt::Key_Insert, Qt::ShiftModifier);
    PumpPending();
    EXPECT_EQ(memo.text(), "Mama");
    ExpectTold(told, std::vector<Lines>{kMacronTold});
  });
}

#endif

// The kinds of field that take every key themselves.
const std::pair<const char*, Entry (Fields::*)()> kEveryKind[] = {
    {"data-entry field", &Fields::dataEntryField},
    {"memo", &Fields::memo},
    {"free-standing field", &Fields::freeStandingField},
};

// A changed letter typed just before Tab is told in its window, though the
// focus has gone on: the note is there before the next field takes a key.
TEST(UNSTORABLE_TYPING, ALetterChangedJustBeforeTabIsToldInItsWindow) {
  RunScenario([] {
    Fields fields;
    const Entry entry = fields.dataEntryField();
    AwaitFocus(entry);
    Told told(entry);
    TypeCharacters(entry.window, QString::fromUtf8("N\u0101"));
    Type(entry.window, Qt::Key_Tab);
    PumpPending();
    EXPECT_EQ(Trimmed(entry.text()), "Na");
    ExpectTold(told, std::vector<Lines>{kMacronTold});
  });
}

#ifndef UNSTORABLE_TYPING_ON_X  // the keys: the offscreen build tests them
// A masked field keeps the secret typed or nothing of it: a character no
// byte holds is not put in, and nothing the user is told names it.
TEST(UNSTORABLE_TYPING, AMaskedFieldTakesNoCharacterNoByteHoldsAndNamesNone) {
  const QString secret = QString::fromUtf8("s\u0113cr\u0113t");
  const struct {
    const char* what;
    std::function<void(const Entry&)> give;
    std::string stored;
    Lines told;
  } cases[] = {
      {"typed", [&](const Entry& e) { TypeCharacters(e.window, secret); }, "scrt",
       {kMacronTold[0], "A character typed was not put in."}},
      {"pasted",
       [&](const Entry& e) {
         PutOnClipboard(secret);
         Type(e.window, Qt::Key_V, Qt::ControlModifier);
       },
       "", {kMacronTold[0], "Nothing was pasted."}},
  };
  RunScenario([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      Fields fields;
      const Entry entry = fields.maskedField();
      Told told(entry);
      c.give(entry);
      PumpPending();
      EXPECT_EQ(Trimmed(entry.text()), c.stored);
      ExpectTold(told, std::vector<Lines>{c.told});
    }
  });
}
#endif

// An input method that turns the letter before the caret into another
// (one commit with a replacement, or its deletion and then a commit) leaves
// the new letter alone in its place, in insert and in overwrite mode: what
// follows the caret stays.
TEST(UNSTORABLE_TYPING, AnInputMethodsReplacementReplaces) {
  const QString circumflexA = QString::fromUtf8("\u00e2");
  const struct {
    const char* what;
    std::function<void(const Entry&)> replace;
  } ways[] = {
      {"one commit", [&](const Entry& e) { CommitInputMethodText(e.control, circumflexA, -1, 1); }},
      {"a deletion, then a commit",
       [&](const Entry& e) {
         CommitInputMethodText(e.control, "", -1, 1);
         CommitInputMethodText(e.control, circumflexA);
       }},
  };
  RunScenario([&] {
    for (const bool insert : {true, false}) {
      const Value before = rt::Set(rt::set::kInsert, insert);
      for (const auto& [kind, make] : kEveryKind) {
        for (const auto& way : ways) {
          SCOPED_TRACE(std::string(kind) + ", " + way.what + (insert ? ", insert mode" : ", overwrite mode"));
          Fields fields;
          const Entry entry = (fields.*make)();
          AwaitFocus(entry);
          TypeText(entry.window, "xyz");
          Type(entry.window, Qt::Key_Home);
          Type(entry.window, Qt::Key_Right);
          CommitInputMethodText(entry.control, "a");  // typed: over y in overwrite mode
          way.replace(entry);
          PumpPending();
          EXPECT_EQ(Trimmed(entry.text()), insert ? "x\xE2yz" : "x\xE2z");
        }
      }
      rt::Set(rt::set::kInsert, before);
    }
  });
}

// A drop goes in at its point, between two characters, and overwrites
// nothing, whatever the insert mode; offered as a move, it is taken as a copy.
TEST(UNSTORABLE_TYPING, ADropInsertsAtItsPoint) {
  RunScenario([&] {
    for (const bool insert : {true, false}) {
      const Value before = rt::Set(rt::set::kInsert, insert);
      for (const auto& [kind, make] : kEveryKind) {
        SCOPED_TRACE(std::string(kind) + (insert ? ", insert mode" : ", overwrite mode"));
        Fields fields;
        const Entry entry = (fields.*make)();
        AwaitFocus(entry);
        TypeText(entry.window, "Ab");
        PumpPending();
        EXPECT_TRUE(DropTextAt(entry.control, QString::fromUtf8("M\u0101m\u0101"), 1));
        PumpPending();
        EXPECT_EQ(Trimmed(entry.text()), "AMamab");
      }
      rt::Set(rt::set::kInsert, before);
    }
  });
}

// Text dropped or middle-clicked on a memo's second line goes in at its
// point: the line break before it is the program's two characters.
TEST(UNSTORABLE_TYPING, TextBroughtToAMemosSecondLineGoesInAtItsPoint) {
  const struct {
    const char* how;
    bool (*bring)(const std::shared_ptr<rt::gui::Window>&, const QString&, int);
  } ways[] = {{"dropped", DropTextAt}, {"middle-clicked", MiddleClickPasteAt}};
  RunScenario([&] {
    for (const auto& way : ways) {
      SCOPED_TRACE(way.how);
      if (way.bring == MiddleClickPasteAt && !HasPrimarySelection()) continue;
      Fields fields;
      fields.notes.value = Value("ab\r\ncd");
      const Entry entry = fields.memo();
      AwaitFocus(entry);
      EXPECT_TRUE(way.bring(entry.control, "XY", 4));  // "ab\ncd" as the edit holds it: between c and d
      PumpPending();
      EXPECT_EQ(entry.text(), "ab\r\ncXYd");
    }
  });
}

// A field whose window the user leaves for another and activates again goes
// on where its caret was: the next key typed is added after "Ab", in
// overwrite mode too.
TEST(UNSTORABLE_TYPING, AFieldWhoseWindowIsActivatedAgainKeepsItsCaret) {
  RunScenario([&] {
    const Value before = rt::Set(rt::set::kInsert, false);
    for (const auto& [kind, make] : kEveryKind) {
      SCOPED_TRACE(kind);
      Fields fields;
      const Entry entry = (fields.*make)();
      AwaitFocus(entry);
      TypeText(entry.window, "Ab");
      PumpPending();
      const rt::GuiDialogPtr other = MakeDialog({200, 100}, {600, 100});
      other->show();
      AwaitActive(Entry{other, other, {}});
      AwaitActive(entry);
      TypeText(entry.window, "Z");
      PumpPending();
      EXPECT_EQ(Trimmed(entry.text()), "AbZ");
      other->destroy();
    }
    rt::Set(rt::set::kInsert, before);
  });
}

// A middle click's text goes in once, through the field's own rule: the
// native edit never pastes the selection itself too, not even for a moment
// before the field shows its text again, nor what the field refuses.
// Notes every text the native edit of `control` holds while it lives.
class HeldTexts {
 public:
  HeldTexts(const std::shared_ptr<rt::gui::Window>& control, QStringList& held)
      : watch_(rt::gui::CallOnQt([&] {  // in the Qt thread, where the edit tells of its changes
          auto* w = new QObject;
          QWidget* edit = control->widget();
          if (auto* line = qobject_cast<QLineEdit*>(edit))
            QObject::connect(line, &QLineEdit::textChanged, w, [&held](const QString& t) { held << t; });
          if (auto* plain = qobject_cast<QPlainTextEdit*>(edit))
            QObject::connect(plain, &QPlainTextEdit::textChanged, w, [&held, plain] { held << plain->toPlainText(); });
          return w;
        })) {}
  ~HeldTexts() {
    rt::gui::CallOnQt([w = watch_] { delete w; });
  }

 private:
  QObject* watch_;
};

TEST(UNSTORABLE_TYPING, AMiddleClickPastesOnceThroughTheField) {
  RunScenario([&] {
    if (!HasPrimarySelection()) GTEST_SKIP() << "no primary selection on this platform";
    const struct {
      QString selection;
      std::string stored;
    } cases[] = {{"Caf", "Caf"}, {QString::fromUtf8("N\u2192g"), ""}};
    for (const auto& [kind, make] : kEveryKind) {
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(kind) + ", " + c.selection.toStdString());
        Fields fields;
        const Entry entry = (fields.*make)();
        AwaitActive(entry);
        QStringList held;
        {
          const HeldTexts watch(entry.control, held);
          MiddleClickPaste(entry.control, c.selection);
          PumpPending();
        }
        EXPECT_EQ(Trimmed(entry.text()), c.stored);
        for (const QString& text : held) {
          EXPECT_LE(text.count(c.selection.left(1)), c.stored.empty() ? 0 : 1) << text.toStdString();
        }
      }
    }
  });
}

// An edit that takes the program's keys but not its clicks first (as the
// grid's cell editor) leaves a middle click to the program too: it never
// pastes the selection itself, past the program's rule.
TEST(UNSTORABLE_TYPING, AnEditThatTakesTheProgramsKeysNeverPastesTheSelectionItself) {
  RunScenario([&] {
    if (!HasPrimarySelection()) GTEST_SKIP() << "no primary selection on this platform";
    Fields fields;
    auto edit = MakeControl<rt::GuiSle>(fields.dialog, {20, 40}, {200, 24});
    edit->programKeysFirst(true);
    rt::SetAppFocus(Value(edit));
    PumpPending();
    const QString selection = QString::fromUtf8("N\u2192g");
    QStringList held;
    {
      const HeldTexts watch(edit, held);
      MiddleClickPaste(edit, selection);
      PumpPending();
    }
    // The program, which has no rule of its own here, may hand its Ctrl+V
    // back: the clipboard's text, never the selection's.
    for (const QString& text : held) EXPECT_FALSE(text.contains(selection)) << text.toStdString();
  });
}

}  // namespace
