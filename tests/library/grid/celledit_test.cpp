// In-place editing of the editable grid, driven by real keys: the edit saved,
// refused and cancelled, the record lock seen from another work area and from
// another process, the pick list, focus loss, a failed store, and the jump
// to the next row.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QWidget>
#include <QtTest/QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "library/controls/calendar.h"
#include "library/grid/cellget.h"
#include "library/grid/gridcolumn.h"
#include "library/grid/gridservices.h"
#include "library/grid/hibrow.h"
#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/controlnote.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/grid/gridtables.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/await.h"

// POSIX leaves the declaration of this variable to the program. It passes the test's own
// environment on to the process started below.
extern char** environ;

namespace {

using gridtest::Block;
using rt::Value;
using rt::gui::testing::PumpPending;
using rt::gui::testing::PumpUntil;
using rt::gui::testing::RunScenario;
using rt::gui::testing::Type;
using rt::gui::testing::TypeText;

// Wraps the array as a Value, so that lists can be nested: a grid's columns are a list of lists.
Value List(std::initializer_list<Value> items) { return Value(rt::NewArray(items)); }

// Field `field` of record `record` as another work area of the process reads it.
std::string PeekField(long record, int field) {
  std::string text;
  // PEEK has its own record pointer, so the look doesn't move the grid's table. InArea returns to
  // the area that was selected.
  InArea(Value("PEEK"), [&] {
    rt::DbGoto(record);
    text = rt::Trim(rt::FieldGet(field).textOr(""));
  });
  return text;
}

// Whether another work area finds record `record` locked.
bool LockedElsewhere(long record) {
  bool locked = false;
  InArea(Value("PEEK"), [&] {
    // The only way to ask is to try: a lock that is granted means nobody held it, and it is given
    // back at once so the question itself leaves nothing locked.
    locked = !rt::DbRLock(Value(record));
    if (!locked) rt::DbUnlock(Value(record));
  });
  return locked;
}

// The tables and the grid are made inside each scenario and not in a SetUp. Tests that need other
// fields open their own tables, but again name the second area PEEK, because the helpers above
// rely on that alias.
class CellEditing : public ::testing::Test {
 protected:
  libtest::TempFolder folder_{"grid-celledit"};

  // STOCK with 12 records opened twice: the grid's STOCK and a PEEK area.
  void OpenTables() {
    gridtest::OpenStockTable("stock.dbf", "STOCK", 12);
    ASSERT_TRUE(rt::DbUseArea(true, {}, "stock.dbf", "PEEK", true, false));
    // The last table opened is the selected one. The grid must be made with its own table
    // selected, so STOCK is chosen again.
    rt::DbSelectArea(Value("STOCK"));
  }

  // Builds a shown, focused, editable grid on the selected table. `jump` is where Enter goes after
  // a save: "right" to the next column, "down" to the next row.
  kpcHiBrowPtr MakeGrid(const Value& aCols, const std::string& jump = "right") {
    dialog_ = rt::gui::testing::MakeDialog({480, 320}, {70, 70});
    HiBrowArgs a;
    a.nRow = 1, a.nCol = 1, a.nRowHt = 12, a.nColWd = 46;
    a.oParent = Value(dialog_->drawingArea);
    a.lEdit = true;
    a.lVisible = true;
    a.aCols = aCols;
    auto grid = kpcHiBrow::Make(a);
    grid->cJumpDir = jump;
    dialog_->show();
    // Keys go to the control with the focus, so the grid gets it after the dialog is shown, and
    // the events are handled before a test types.
    rt::SetAppFocus(Value(grid));
    PumpPending();
    return grid;
  }

  // The grid goes before the dialog that holds it, and the tables go last because the grid reads
  // from them.
  void TearDownScenario(const kpcHiBrowPtr& grid) {
    grid->destroy();
    dialog_->destroy();
    gridtest::CloseTables();
  }

  rt::GuiDialogPtr dialog_;
};

// Null when no cell is being edited, which the tests use as the sign that an edit has ended.
kpcCellGetPtr EditorOf(const kpcHiBrowPtr& grid) { return grid->oActvGet.as<kpcCellGet>(); }

void Press(const std::shared_ptr<rt::gui::Window>& window, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
  Type(window, key, mods);
  // Saving, closing and jumping happen in events that follow the key. Handling them here lets the
  // next line check the result.
  PumpPending();
}

// Case i runs on record i + 1. Each opens the STOCK cell with Enter, finds the record locked,
// types "new" and then ends the edit in its own way. The lock must last exactly as long as the
// editor does.
TEST_F(CellEditing, AnEditIsSavedRefusedOrCancelledUnderTheRecordLock) {
  RunScenario([this] {
    OpenTables();
    bool accept = true;
    // The block reads `accept` by reference, so each case can change its answer without a new
    // grid.
    const Value valid = Block([&] { return Value(accept); });
    auto grid = MakeGrid(List({List({"STOCK", "Stock", true, "@!", valid}), List({"ACE", "ACE", true, "9999"})}));
    struct Case {
      const char* name;
      bool accept;
      Qt::Key finish;
      const char* stored;  // what the table holds afterwards
      bool open;           // the editor is still open
    };
    const std::vector<Case> cases = {
        {"saved by Enter", true, Qt::Key_Return, "NEW", false},
        {"refused by its valid block", false, Qt::Key_Return, "S02", true},
        {"cancelled by Esc", true, Qt::Key_Escape, "S03", false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      const long record = static_cast<long>(i) + 1;
      // The save in the first case moves the cursor to column 2, so the column is set again for
      // each case.
      grid->setColPos(1);
      ASSERT_EQ(record, gridtest::RecNoOf("STOCK")) << c.name;
      accept = c.accept;
      Press(grid, Qt::Key_Return);
      auto editor = EditorOf(grid);
      ASSERT_TRUE(editor) << c.name;
      EXPECT_TRUE(grid->lGetIsActive) << c.name;
      EXPECT_TRUE(LockedElsewhere(record)) << c.name;
      Press(editor, Qt::Key_Y, Qt::ControlModifier);  // clear to the end
      TypeText(editor, "new");
      PumpPending();
      // The picture "@!" has already turned "new" into capitals in the buffer, before anything is
      // stored.
      EXPECT_EQ("NEW", rt::Trim(editor->buffer())) << c.name;
      Press(editor, c.finish);
      EXPECT_EQ(c.stored, PeekField(record, 1)) << c.name;
      if (i == 0) {  // Enter went on: the cursor jumped right and the next cell's edit began
        auto next = EditorOf(grid);
        ASSERT_TRUE(next);
        EXPECT_EQ(2, grid->colPos());
        EXPECT_EQ(2, next->ColPos);
        // The jump opened a second edit on the same record. It is cancelled so that the checks
        // below find no editor and no lock, as the case expects.
        Press(next, Qt::Key_Escape);
      }
      EXPECT_EQ(c.open, EditorOf(grid) != nullptr) << c.name;
      EXPECT_EQ(c.open, LockedElsewhere(record)) << c.name;
      // `accept` is still false here: Esc gets out of an edit that the valid block refuses.
      if (c.open) Press(editor, Qt::Key_Escape);
      EXPECT_FALSE(grid->lGetIsActive) << c.name;
      EXPECT_FALSE(LockedElsewhere(record)) << c.name;
      // Takes the grid to the next case's record; the ASSERT at the top of the loop depends on it.
      Press(grid, Qt::Key_Down);
    }
    TearDownScenario(grid);
  });
}

TEST_F(CellEditing, ALockedRecordIsNotEditedAndAnEmptyViewStartsNoEdit) {
  RunScenario([this] {
    OpenTables();
    std::vector<std::string> notes;
    // The first service receives the notes for the user, collected here. The second, for memo
    // popups, stays empty because no memo cell is edited.
    const grid::Services before = grid::SetServices(
        {[&](const std::string& text, const Value&) { notes.push_back(text); }, {}});
    auto grid = MakeGrid(List({List({"STOCK", "Stock", true, "@!"})}));
    // The lock is taken through PEEK. Another work area of the same process shuts the grid out
    // just as another user would.
    InArea(Value("PEEK"), [] { ASSERT_TRUE(rt::DbRLock(Value(1))); });
    Press(grid, Qt::Key_Return);
    EXPECT_EQ(std::vector<std::string>{"Cannot lock record"}, notes);
    EXPECT_FALSE(EditorOf(grid));
    EXPECT_FALSE(grid->lGetIsActive);
    InArea(Value("PEEK"), [] { rt::DbUnlock(); });
    // Every record filtered out: the grid stands on the end position.
    rt::DbSetFilter(Block([] { return Value(false); }), ".F.");
    rt::DbGoTop();
    // The filter was set on the table behind the grid's back, so the grid has to read its rows
    // again.
    grid->refreshAll();
    PumpPending();
    Press(grid, Qt::Key_Return);
    EXPECT_FALSE(EditorOf(grid));
    EXPECT_FALSE(LockedElsewhere(rt::RecNo()));
    // Still only the note from the locked record: with no row to edit, the grid doesn't get as far
    // as asking for a lock.
    EXPECT_EQ(1u, notes.size());
    grid::SetServices(before);
    TearDownScenario(grid);
  });
}

TEST_F(CellEditing, ThePickListOpensOnTheTypedTextAndEnterTakesItsItem) {
  RunScenario([this] {
    OpenTables();
    const Value items = List({"Apple", "CORN", "Cotton"});
    // The eleventh entry of a column describes its editor's helper, here a pick list and its
    // items.
    auto grid = MakeGrid(List({List({"NOTE", "Note", true, "", Value(), Value(), Value(), Value(), Value(), Value(),
                                     List({"list", items, Value(), Value(), Value(), Value(), Value(), Value(), true})})}));
    Press(grid, Qt::Key_Return);
    auto editor = EditorOf(grid);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(rt::gui::AsWindow(editor->oBttn));
    // The editor is 16 pixels narrower than its column, which leaves room for the button that
    // drops the list.
    EXPECT_EQ(grid->getColumn(1).as<rt::GuiColumn>()->currentSize().w - 16, editor->currentSize().w);
    Press(editor, Qt::Key_Y, Qt::ControlModifier);
    TypeText(editor, "co");
    PumpPending();
    // Alt+Down drops the list. It is handed straight to the editor, not typed through the window.
    editor->Keyboard(rt::gui::key::kAlt + rt::gui::key::kDown);
    PumpPending();
    auto list = editor->oListBox.as<kpcBrowList>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(editor->lListVisible);
    EXPECT_TRUE(grid->lListVisible);
    // editBuffer() holds the numbers of the selected items, counted from 1; a 0 would mean that
    // nothing is selected.
    EXPECT_EQ(2, list->editBuffer().array()->get(1).intOr(0));  // CORN: case aside, it begins with "co"
    const QString png = QDir(VH_BUILD_DIR).absoluteFilePath("grid_cell_editor_list.png");
    EXPECT_TRUE(rt::gui::CallOnQt([&] { return dialog_->widget()->grab().save(png); }));
    // The list wraps: Up on the first item selects the last.
    list->setData(Value(1), true);
    list->keyboard(Value(rt::gui::key::kUp));
    EXPECT_EQ(3, list->editBuffer().array()->get(1).intOr(0));
    // Down on the last item, 3, goes round to the first.
    list->keyboard(Value(rt::gui::key::kDown));
    EXPECT_EQ(1, list->editBuffer().array()->get(1).intOr(0));
    // The keys above left Apple selected, so CORN is chosen again before Enter takes it.
    list->setData(Value(2), true);
    editor->Keyboard(rt::gui::key::kEnter);  // as the list's selection sends it
    PumpPending();
    EXPECT_FALSE(EditorOf(grid));
    // The item has replaced the typed "co" in NOTE, the table's third field.
    EXPECT_EQ("CORN", PeekField(1, 3));
    EXPECT_FALSE(LockedElsewhere(1));
    TearDownScenario(grid);
  });
}

TEST_F(CellEditing, TypingInThePickListOfAClearedCellSearchesItAndEscBringsBackTheStoredText) {
  RunScenario([this] {
    OpenTables();
    const Value items = List({"Apple", "CORN", "Cotton"});
    // The fifth entry of the list's description. With it, keys typed in the open list search the
    // items.
    const Value lIseek = true;
    auto grid = MakeGrid(List({List({"NOTE", "Note", true, "", Value(), Value(), Value(), Value(), Value(), Value(),
                                     List({"list", items, Value(), Value(), lIseek})})}));
    Press(grid, Qt::Key_Return);
    auto editor = EditorOf(grid);
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->lIsrch) << "the cell holds a note";
    // The search needs an empty cell: lIsrch is false while the cell holds a note, and true once
    // the list has been opened on the cleared one.
    Press(editor, Qt::Key_Y, Qt::ControlModifier);
    PumpPending();
    editor->Keyboard(rt::gui::key::kAlt + rt::gui::key::kDown);
    PumpPending();
    auto list = editor->oListBox.as<kpcBrowList>();
    ASSERT_TRUE(list);
    // The letters go to the list, not to the editor. "c" and "co" both fit CORN first; only "cot"
    // singles out Cotton, item 3.
    for (char c : std::string("cot")) list->keyboard(Value(static_cast<int>(c)));
    PumpPending();
    EXPECT_EQ(3, list->editBuffer().array()->get(1).intOr(0));
    // The editor follows the search in the item's own capitals, so the typed "cot" reads "Cot".
    EXPECT_EQ("Cot", rt::Trim(editor->buffer()));
    list->keyboard(Value(rt::gui::key::kBackspace));
    PumpPending();
    EXPECT_EQ(2, list->editBuffer().array()->get(1).intOr(0)) << "\"co\" is CORN's beginning first";
    editor->Keyboard(rt::gui::key::kEsc);  // as the list's Esc sends it
    PumpPending();
    EXPECT_FALSE(editor->lListVisible);
    EXPECT_TRUE(editor->lIsrch);
    EXPECT_EQ("note 1", rt::Trim(editor->buffer())) << "the stored text again";
    TearDownScenario(grid);
  });
}

TEST_F(CellEditing, LeavingTheEditorSavesOnlyWhatItsValidBlockTakesAndKeepsTheRest) {
  RunScenario([this] {
    OpenTables();
    bool accept = false;
    const Value valid = Block([&] { return Value(accept); });
    auto grid = MakeGrid(List({List({"STOCK", "Stock", true, "@!", valid})}));
    // With "save", an editor that loses the focus tries to store its text.
    grid->cEditKill = "save";
    Press(grid, Qt::Key_Return);
    auto editor = EditorOf(grid);
    ASSERT_TRUE(editor);
    Press(editor, Qt::Key_Y, Qt::ControlModifier);
    TypeText(editor, "kept");
    PumpPending();
    // The focus handler is called directly, with the editor's own unlock flag and the grid's work
    // area, as the second call below does too.
    grid->kpmKillFocus(editor, editor->lNeedUnlock, Value("STOCK"));  // the focus went elsewhere
    PumpPending();
    EXPECT_EQ(editor, EditorOf(grid)) << "refused: the typed text stays open";
    EXPECT_EQ("KEPT", rt::Trim(editor->buffer()));
    // The refused text is in the editor only; the table still has its old value.
    EXPECT_EQ("S01", PeekField(1, 1));
    accept = true;
    // The same editor and the same call as before. Only the valid block's answer has changed, and
    // now the text is stored and the record freed.
    grid->kpmKillFocus(editor, editor->lNeedUnlock, Value("STOCK"));
    PumpPending();
    EXPECT_FALSE(EditorOf(grid));
    EXPECT_EQ("KEPT", PeekField(1, 1)) << "committed before the lock went";
    EXPECT_FALSE(LockedElsewhere(1));
    TearDownScenario(grid);
  });
}

// A letter the tables cannot hold, typed, pasted, committed by an input
// method or dropped into a cell, is stored as its plain letter, and a note
// over the cell says so; no box shows, which would take the keys typed next.
TEST_F(CellEditing, ALetterNoByteHoldsIsStoredAsItsPlainLetterAndTold) {
  RunScenario([this] {
    OpenTables();
    using Lines = std::vector<std::string>;
    // Collects message boxes that would otherwise be shown; it must stay empty throughout.
    std::vector<Lines> boxes;
    // Declared outside the loop and captured by reference, so each input goes to the editor of the
    // row it has reached.
    kpcCellGetPtr editor;
    const util::Prompts previous =
        util::SetPrompts({.message = [&](const Lines& lines, double) { boxes.push_back(lines); }});
    // "down" makes each Enter move on a row, so the four inputs end up in records 1 to 4, in the
    // order of the list below.
    auto grid = MakeGrid(List({List({"NOTE", "Note", true, ""})}), "down");
    const Lines macron = {
        "This field cannot hold every character given: the program keeps its text in Windows-1252.",
        "a with a macron (U+0101) was put in as a."};
    const std::function<void()> inputs[] = {
        [&] { rt::gui::testing::TypeCharacters(editor, QString::fromUtf8("Ng\u0101i")); },
        [&] {
          rt::gui::testing::PutOnClipboard(QString::fromUtf8("Ng\u0101i"));
          Press(editor, Qt::Key_V, Qt::ControlModifier);
        },
        [&] { rt::gui::testing::CommitInputMethodText(editor, QString::fromUtf8("Ng\u0101i")); },
        [&] { EXPECT_TRUE(rt::gui::testing::DropText(editor, QString::fromUtf8("Ng\u0101i"))); },
    };
    Press(grid, Qt::Key_Return);
    for (const auto& input : inputs) {  // each on a row of its own: Enter saves and edits the next
      editor = EditorOf(grid);
      ASSERT_TRUE(editor);
      // Its edit's own menu would edit past it: the right button pops the editor's.
      EXPECT_FALSE(rt::gui::testing::ChooseFromOwnMenu(editor, "&Paste"));
      Press(editor, Qt::Key_Y, Qt::ControlModifier);  // clear to the end
      // The note from the row before would have the same text, so it is removed first; otherwise
      // it could pass for the new one.
      rt::gui::testing::HideControlNotes();
      input();
      PumpPending();
      EXPECT_EQ(rt::gui::ControlNoteShown(*editor), macron[0] + "\n" + macron[1]);
      EXPECT_TRUE(boxes.empty());
      // Windows-1252 has no a with a macron, so the buffer already holds the plain letter before
      // Enter stores it.
      EXPECT_EQ(rt::Trim(editor->buffer()), "Ngai");
      Press(editor, Qt::Key_Return);
    }
    // The fourth Enter may have begun an edit on the fifth row; it is closed before the grid is
    // taken down.
    if (auto next = EditorOf(grid)) Press(next, Qt::Key_Escape);
    EXPECT_EQ("Ngai", PeekField(1, 3)) << "typed";
    EXPECT_EQ("Ngai", PeekField(2, 3)) << "pasted";
    EXPECT_EQ("Ngai", PeekField(3, 3)) << "committed by an input method";
    EXPECT_EQ("Ngai", PeekField(4, 3)) << "dropped";
    util::SetPrompts(previous);
    TearDownScenario(grid);
  });
}

TEST_F(CellEditing, AFailedStoreKeepsTheEditorOpenAndReportsIt) {
  RunScenario([this] {
    OpenTables();
    // A column can be a block instead of a field. Called without a value it is being read and
    // gives 7; called with one it is being asked to store, and raises an error.
    const Value refusing = Value(rt::NewBlock([](rt::ValueList& args) -> Value {
      if (!args.empty() && !args[0].isNil()) rt::RaiseError(rt::MakeError(1, "no place to store"));
      return Value(7);
    }));
    auto grid = MakeGrid(List({List({refusing, "Calc", true, "9999"})}));
    // With the trap on, the error goes to bErrorAction and does not leave the grid, so the test
    // can go on.
    grid->lErrorTrap = true;
    std::vector<std::string> reported;
    grid->bErrorAction = Value(rt::NewBlock([&](rt::ValueList& args) {
      // The third and fourth arguments are joined by a bar, so one string holds both; the check
      // below looks only at the part after the bar.
      reported.push_back(args.at(2).textOr("") + "|" + args.at(3).textOr(""));
      return Value();
    }));
    Press(grid, Qt::Key_Return);
    auto editor = EditorOf(grid);
    ASSERT_TRUE(editor);
    TypeText(editor, "5");
    PumpPending();
    Press(editor, Qt::Key_Return);
    ASSERT_EQ(1u, reported.size());
    EXPECT_EQ("N", reported[0].substr(reported[0].find('|') + 1));
    // The same editor is still open and active, so the typed value isn't lost and the user can
    // correct it or leave with Esc.
    EXPECT_EQ(editor, EditorOf(grid));
    EXPECT_TRUE(editor->lActive);
    Press(editor, Qt::Key_Escape);
    EXPECT_FALSE(EditorOf(grid));
    TearDownScenario(grid);
  });
}

// Enter has to do things in order: store, free record 1, move down, then lock record 2 and open
// its editor. The column stays where it was.
TEST_F(CellEditing, EnterInTheDownDirectionStartsTheEditOfTheNextRowAfterTheMove) {
  RunScenario([this] {
    OpenTables();
    auto grid = MakeGrid(List({List({"STOCK", "Stock", true, "@!"}), List({"ACE", "ACE", true, "9999"})}), "down");
    Press(grid, Qt::Key_Return);
    auto first = EditorOf(grid);
    ASSERT_TRUE(first);
    Press(first, Qt::Key_Return);  // unchanged, saved; then Down and the check of the record
    // The new edit starts only after the move and the check of the record have run, later than the
    // key itself, so it is waited for.
    EXPECT_TRUE(PumpUntil([&] { return EditorOf(grid) != nullptr; }));
    EXPECT_EQ(2, gridtest::RecNoOf("STOCK"));
    EXPECT_EQ(1, grid->colPos());
    EXPECT_TRUE(LockedElsewhere(2));
    EXPECT_FALSE(LockedElsewhere(1));
    Press(EditorOf(grid), Qt::Key_Escape);
    TearDownScenario(grid);
  });
}

// Down does double duty in an editor: it saves like Enter, and the key is then passed to the grid,
// which moves a row.
TEST_F(CellEditing, DownEndsTheEditAndGoesOnToTheGridOnceTheEditorIsGone) {
  RunScenario([this] {
    OpenTables();
    auto grid = MakeGrid(List({List({"STOCK", "Stock", true, "@!"})}));
    Press(grid, Qt::Key_Return);
    auto editor = EditorOf(grid);
    ASSERT_TRUE(editor);
    Press(editor, Qt::Key_Y, Qt::ControlModifier);
    TypeText(editor, "down");
    PumpPending();
    Press(editor, Qt::Key_Down);
    EXPECT_EQ("DOWN", PeekField(1, 1));
    EXPECT_FALSE(EditorOf(grid));
    // The test's own pointer keeps the object alive after the grid has let go of it, so its status
    // can still be read; kNotCreated shows that its window is gone.
    EXPECT_EQ(rt::gui::kNotCreated, editor->status());
    EXPECT_EQ(2, gridtest::RecNoOf("STOCK"));  // the Down reached the grid
    EXPECT_FALSE(LockedElsewhere(1));
    TearDownScenario(grid);
  });
}

TEST_F(CellEditing, AMemoCellOpensThePopupUnderTheLockOrReadOnlyWhenLockedElsewhere) {
  RunScenario([this] {
    // STOCK is not used here: this table has a memo field, filled with a text that the popup can
    // replace.
    gridtest::CreateTable("memo.dbf", List({gridtest::Row("CODE", "C", 4, 0), gridtest::Row("TEXT", "M", 10, 0)}), 2,
                          [](long i) {
                            rt::FieldPut(1, Value("M" + std::to_string(i)));
                            rt::FieldPut(2, Value("first text"));
                          });
    ASSERT_TRUE(rt::DbUseArea(true, {}, "memo.dbf", "MEMO", true, false));
    ASSERT_TRUE(rt::DbUseArea(true, {}, "memo.dbf", "PEEK", true, false));
    rt::DbSelectArea(Value("MEMO"));
    std::vector<std::string> modes;
    const grid::Services before = grid::SetServices({[](const std::string&, const Value&) {},
                                                     [&](const grid::MemoPopup& popup) {
                                                       // The service takes the popup's place. It records
                                                       // the mode, and in "edit" it stores through
                                                       // dataLink, which is how a finished popup hands back
                                                       // its text.
                                                       modes.push_back(popup.mode);
                                                       EXPECT_EQ("Text", popup.title.textOr(""));
                                                       EXPECT_EQ(12, popup.rows.intOr(0));
                                                       if (popup.mode == "edit") rt::Eval(popup.dataLink, Value("saved text"));
                                                     }});
    auto grid = MakeGrid(List({List({"TEXT", "Text", true})}), "down");
    Press(grid, Qt::Key_Return);
    // The popup service returns only after storing, so by the time the key is handled the text is
    // in the table and the lock is free.
    EXPECT_EQ("saved text", PeekField(1, 2)) << "committed before the lock went";
    EXPECT_FALSE(LockedElsewhere(1));
    EXPECT_FALSE(grid->lGetIsActive);
    InArea(Value("PEEK"), [] { ASSERT_TRUE(rt::DbRLock(Value(1))); });
    // The cursor is still on record 1, now locked by PEEK. Unlike a plain cell, which refuses the
    // edit, a memo still opens, but only for viewing.
    Press(grid, Qt::Key_Return);
    EXPECT_EQ((std::vector<std::string>{"edit", "view"}), modes);
    InArea(Value("PEEK"), [] { rt::DbUnlock(); });
    grid->aMemobox = Value();  // no popup settings: nothing opens
    Press(grid, Qt::Key_Return);
    EXPECT_EQ(2u, modes.size());
    grid::SetServices(before);
    TearDownScenario(grid);
  });
}

// The calendar counterpart of the pick list tests: Alt+Down drops it, it starts on the cell's
// date, and Enter takes the chosen day.
TEST_F(CellEditing, ADateCellDropsDownACalendarWhoseDayEnterTakes) {
  RunScenario([this] {
    gridtest::CreateTable("dates.dbf", List({gridtest::Row("DUE", "D", 8, 0)}), 3,
                          [](long) { rt::FieldPut(1, Value(rt::Date::fromYmd(2009, 2, 10))); });
    ASSERT_TRUE(rt::DbUseArea(true, {}, "dates.dbf", "DATES", true, false));
    ASSERT_TRUE(rt::DbUseArea(true, {}, "dates.dbf", "PEEK", true, false));
    rt::DbSelectArea(Value("DATES"));
    // The epoch decides the century of a two-digit year: from 1960 on, "60" is 1960 and "09" is
    // 2009. It holds for the whole process, so the old value is kept and put back at the end.
    const Value epoch = rt::Set(rt::set::kEpoch, Value(1960));  // as the program sets it: "09" is 2009
    auto grid = MakeGrid(List({List({"DUE", "Due", true, "", Value(), Value(), Value(), Value(), Value(), Value(),
                                     List({"cal"})})}));
    Press(grid, Qt::Key_Return);
    auto editor = EditorOf(grid);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->lUseCal);
    editor->Keyboard(rt::gui::key::kAlt + rt::gui::key::kDown);
    PumpPending();
    auto cal = editor->oCal.as<kpcCalendar>();
    ASSERT_TRUE(cal);
    EXPECT_TRUE(cal->isVisible());
    EXPECT_TRUE(grid->lListVisible);
    EXPECT_EQ(rt::Date::fromYmd(2009, 2, 10), cal->dDate);  // opened on the cell's date
    cal->nDay = 20;
    // Setting nDay alone is not the whole change; setdays is called after it, before Enter asks
    // for the date.
    cal->setdays("init");
    editor->Keyboard(rt::gui::key::kEnter);  // as the calendar's selection sends it
    PumpPending();
    EXPECT_FALSE(EditorOf(grid));
    // Read as a date here, since PeekField gives an empty text for a field that holds no text.
    InArea(Value("PEEK"), [] {
      rt::DbGoto(1);
      EXPECT_EQ(rt::Date::fromYmd(2009, 2, 20), rt::FieldGet(1).date());
    });
    EXPECT_FALSE(LockedElsewhere(1));
    rt::Set(rt::set::kEpoch, epoch);
    TearDownScenario(grid);
  });
}

// Runs the lock waiter on record `record`; returns its pid.
pid_t StartWaiter(long record, const std::string& result) {
  // posix_spawn doesn't search PATH, so the first entry must be the program's path. The table's
  // path is made absolute as well.
  std::vector<std::string> args = {VH_LOCK_WAITER, (std::filesystem::current_path() / "stock.dbf").string(),
                                   std::to_string(record), "1", result};
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, so that vector must be complete before this loop
  // and must not change until the process has been started.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns an error number and not -1; a failure is turned into -1 here, which the
  // caller's check for a pid above 0 catches.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// Here the lock is tested between processes. The waiter must get nothing while the editor is open,
// and once it has the lock it must read the new text, which shows that the store comes before the
// unlock.
TEST_F(CellEditing, AnotherProcessWaitsForTheLockAndReadsTheCommittedValue) {
  RunScenario([this] {
    OpenTables();
    auto grid = MakeGrid(List({List({"STOCK", "Stock", true, "@!"})}));
    Press(grid, Qt::Key_Return);
    auto editor = EditorOf(grid);
    ASSERT_TRUE(editor);
    const std::string result = (std::filesystem::current_path() / "waiter.txt").string();
    const pid_t pid = StartWaiter(1, result);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(rt::testing::AwaitTrue([&] { return std::filesystem::exists(result + ".waiting"); }))
        << "the other process never came to the lock";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // it is trying the lock now
    // The waiter writes its result only after it has had the lock, so a file at this point would
    // mean that the editor's lock didn't hold.
    EXPECT_FALSE(std::filesystem::exists(result)) << "the other process must wait for the lock";
    Press(editor, Qt::Key_Y, Qt::ControlModifier);
    TypeText(editor, "other");
    PumpPending();
    Press(editor, Qt::Key_Return);
    int status = 0;
    // Blocks until the waiter ends, which it can do only after Enter has freed the record.
    waitpid(pid, &status, 0);
    // The exit code below means something only if the process ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("OTHER", rt::Trim(libtest::ReadAll(result)));
    TearDownScenario(grid);
  });
}

}  // namespace
