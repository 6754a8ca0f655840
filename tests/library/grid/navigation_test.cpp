// The editable grid over a 10,000-record table with an index, a filter and
// deleted records, while another work area is current: its keys move the
// grid's own table and leave the current area alone.

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <string>
#include <vector>

#include "library/grid/gridcolumn.h"
#include "library/grid/hibrow.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/text.h"
#include "runtime/gui/browse/browseframe.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/grid/gridtables.h"
#include "tests/runtime/gui/harness.h"

namespace {

using gridtest::Block;
using gridtest::RecNoOf;
using rt::Value;
using rt::gui::testing::PumpPending;
using rt::gui::testing::RunScenario;
using rt::gui::testing::Type;

Value Spec(std::initializer_list<Value> entries) {
  rt::ArrayPtr spec = rt::NewArray();
  for (const Value& e : entries) spec->items.push_back(e);
  return Value(spec);
}

// A grid of NAME and NUM of table BR, while area OTHER is current.
kpcHiBrowPtr MakeGrid(const rt::GuiDialogPtr& dialog, const Value& hook = {}) {
  HiBrowArgs a;
  a.nRow = 1, a.nCol = 1, a.nRowHt = 16, a.nColWd = 38;
  a.oParent = Value(dialog->drawingArea);
  a.cAlias = "BR";
  a.lVisible = true;
  a.cCursMode = "r";
  a.bSkipEval = hook;
  a.aCols = Spec({Value(rt::NewArray({Value(rt::NewArray({"NAME", "BR"})), "Name"})),
                  Value(rt::NewArray({Value(rt::NewArray({"NUM", "BR"})), "Number"}))});
  return kpcHiBrow::Make(a);
}

class GridNavigation : public ::testing::Test {
 protected:
  libtest::TempFolder folder_{"grid-navigation"};
};

TEST_F(GridNavigation, KeySequencesLandOnTheRecordsOfTheIndexOrderInTheGridsOwnArea) {
  RunScenario([] {
    gridtest::OpenBigTable();
    gridtest::OpenStockTable("other.dbf", "OTHER", 5);
    rt::DbGoto(3);  // the current area and its record, which the grid must not move
    const std::vector<long> order = gridtest::ExpectedOrder();
    const long last = static_cast<long>(order.size()) - 1;
    auto dialog = rt::gui::testing::MakeDialog({420, 420}, {60, 60});
    int hooks = 0;
    auto grid = MakeGrid(dialog, Block([&] {
                           ++hooks;
                           return Value();
                         }));
    dialog->show();
    PumpPending();
    const long rows = grid->rowCount();
    ASSERT_GE(rows, 5);
    struct Step {
      const char* name;
      std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
      long index;  // in the expected order
    };
    const auto down = std::pair{Qt::Key_Down, Qt::KeyboardModifiers{}};
    const auto up = std::pair{Qt::Key_Up, Qt::KeyboardModifiers{}};
    const auto pgDn = std::pair{Qt::Key_PageDown, Qt::KeyboardModifiers{}};
    const auto pgUp = std::pair{Qt::Key_PageUp, Qt::KeyboardModifiers{}};
    const auto bottom = std::pair{Qt::Key_PageDown, Qt::KeyboardModifiers{Qt::ControlModifier}};
    const auto top = std::pair{Qt::Key_PageUp, Qt::KeyboardModifiers{Qt::ControlModifier}};
    const std::vector<Step> steps = {
        {"nothing yet", {}, 0},
        {"down", {down}, 1},
        {"down twice, up", {down, down, up}, 2},
        {"page down", {pgDn}, 2 + rows},
        {"up at the top", {top, up}, 0},
        {"bottom", {bottom}, last},
        {"down at the bottom", {down}, last},
        {"page up from the bottom", {pgUp}, last - rows},
        {"top again", {top}, 0},
        {"pages down and back", {pgDn, pgDn, pgDn, pgUp}, 2 * rows},
    };
    for (const Step& step : steps) {
      for (const auto& [key, modifiers] : step.keys) Type(grid, key, modifiers);
      PumpPending();
      EXPECT_EQ(order[step.index], RecNoOf("BR")) << step.name;
      EXPECT_EQ(rt::Select(Value("OTHER")), rt::Select()) << step.name;
      EXPECT_EQ(3, rt::RecNo()) << step.name;
    }
    EXPECT_GT(hooks, 0);  // user navigation runs the hook
    // The shown rows are the records the order puts there.
    const rt::gui::BrowseFrame frame = grid->lastFrame();
    EXPECT_EQ(gridtest::NameOf(order[2 * rows]), rt::Trim(frame.columns.at(0).cells.at(grid->rowPos() - 1).text));
    const int before = hooks;
    grid->refreshAll();  // a refresh is no user navigation
    PumpPending();
    EXPECT_EQ(before, hooks);
    grid->destroy();
    dialog->destroy();
    gridtest::CloseTables();
  });
}

TEST_F(GridNavigation, TheSkipperStopsOnTheEndsAndRestoresTheRecordUnderAFilter) {
  RunScenario([] {
    gridtest::OpenStockTable("five.dbf", "FIVE", 5);
    auto dialog = rt::gui::testing::MakeDialog({300, 300});
    HiBrowArgs a;
    a.nRow = 1, a.nCol = 1, a.nRowHt = 8, a.nColWd = 25;
    a.oParent = Value(dialog->drawingArea);
    auto grid = kpcHiBrow::Make(a);
    struct Case {
      const char* name;
      long from;
      long skip;
      bool append;
      bool filter;
      long moved;
      long ends;  // record; 0: the end position
    };
    const std::vector<Case> cases = {
        {"+5 on the second-last", 4, 5, false, false, 1, 5},
        {"-5 on the second", 2, -5, false, false, -1, 1},
        {"-1 on the first a filter lets through", 2, -1, false, true, 0, 2},
        {"+1 on the last counting the end", 5, 1, true, false, 1, 0},
        {"+1 on the last", 5, 1, false, false, 0, 5},
        {"0 re-reads", 3, 0, false, false, 0, 3},
    };
    for (const Case& c : cases) {
      if (c.filter) rt::DbSetFilter(Block([] { return Value(rt::RecNo() >= 2); }), "RECNO() >= 2");
      rt::DbGoto(c.from);
      EXPECT_EQ(c.moved, grid->kpmSkipper(c.skip, c.append)) << c.name;
      if (c.ends == 0) {
        EXPECT_TRUE(rt::Eof()) << c.name;
      } else {
        EXPECT_EQ(c.ends, rt::RecNo()) << c.name;
      }
      rt::DbClearFilter();
    }
    // The field blocks: "@!" shows capitals and stores as typed; a missing
    // field gives NIL with the current area unchanged.
    rt::DbGoto(1);
    ASSERT_TRUE(rt::RLock());  // a shared table is written under a lock
    const Value note = grid->kpmFieldBlock("NOTE", "@!");
    EXPECT_EQ("NOTE 1", rt::Trim(rt::Eval(note).textOr("")));
    EXPECT_EQ("NEW TEXT", rt::Trim(rt::Eval(note, Value("new text")).textOr("")));
    EXPECT_EQ("new text", rt::Trim(rt::FieldGet(3).textOr("")));
    const int current = rt::Select();
    EXPECT_TRUE(grid->kpmFieldWBlock("NOSUCH", "FIVE", "").isNil());
    EXPECT_EQ(current, rt::Select());
    grid->destroy();
    dialog->destroy();
    gridtest::CloseTables();
  });
}

}  // namespace
