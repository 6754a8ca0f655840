// The modal table view: the user's keys, typed into the view's window while
// it runs its own loop, choose a record or give up.

#include "library/grid/tabview.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/grid/gridtables.h"
#include "tests/library/grid/windowtypist.h"
#include "tests/runtime/gui/harness.h"

namespace {

using gridtest::Block;
using rt::Value;
using rt::gui::testing::RunScenario;

// The view's typist.
struct ViewTypist : gridtest::WindowTypist {
  // The text given here also occurs in the title that ViewArgs sets, so change the two together.
  explicit ViewTypist(std::vector<Qt::Key> keys) : WindowTypist("Table View", std::move(keys)) {}
};

// The arrays are built anew on each call, so no view gets entries that an earlier one has worked
// on.
Value Columns() {
  return Value(rt::NewArray({Value(rt::NewArray({"STOCK", "Stock", false, "", Value(), Value(), 8})),
                             Value(rt::NewArray({"ACE", "Total ACE", false, "", Value(), Value(), 9}))}));
}

TabViewArgs ViewArgs() {
  TabViewArgs a;
  a.aFlds = Columns();
  a.nRows = 15, a.nCols = 55;
  a.cTitle = "    Table View - Stock ";
  a.cCompname = "9.Arial";
  a.lHscroll = true;
  return a;
}

class TableView : public ::testing::Test {
 protected:
  libtest::TempFolder folder_{"grid-tabview"};
};

// The cases are chained, each starting where the one before ended. From record 2, two Downs and
// Enter give 4; then Down reaches 5 and Esc returns to 4; the letter leaves 4 highlighted for
// Enter.
TEST_F(TableView, EnterChoosesTheHighlightedRecordAndEscPutsThePointerBack) {
  RunScenario([] {
    gridtest::OpenStockTable("stock.dbf", "STOCK", 30);
    rt::DbGoto(2);  // the view starts with this record on its top row
    struct Case {
      const char* name;
      std::vector<Qt::Key> keys;
      bool chosen;
      long record;
    };
    const std::vector<Case> cases = {
        {"down twice, enter", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, true, 4},
        {"down, esc", {Qt::Key_Down, Qt::Key_Escape}, false, 4},
        {"letters do nothing, enter", {Qt::Key_A, Qt::Key_Return}, true, 4},
    };
    for (const Case& c : cases) {
      const long start = rt::RecNo();
      bool chosen = false;
      {
        // The typist must exist before the call, because kpTabView does not return until a key
        // ends its loop. The inner scope removes it before the next case brings its own.
        ViewTypist typist(c.keys);
        chosen = kpTabView(ViewArgs());
      }
      EXPECT_EQ(c.chosen, chosen) << c.name;
      EXPECT_EQ(c.record, rt::RecNo()) << c.name << " (from " << start << ")";
    }
    gridtest::CloseTables();
  });
}

TEST_F(TableView, AHotKeyRunsAndItsKeyStillActsAndAnEmptyViewChoosesNothing) {
  RunScenario([] {
    gridtest::OpenStockTable("stock.dbf", "STOCK", 10);
    rt::DbGoTop();
    int hot = 0;
    TabViewArgs a = ViewArgs();
    // Each hot key is a pair of key code and block. Down is chosen because its normal effect shows
    // too: the block counts one run, and the record still goes from 1 to 2.
    a.aHotkeys = Value(rt::NewArray({Value(rt::NewArray({rt::gui::key::kDown, Block([&] {
                                                            ++hot;
                                                            return Value();
                                                          })}))}));
    {
      ViewTypist typist({Qt::Key_Down, Qt::Key_Return});
      EXPECT_TRUE(kpTabView(a));
    }
    EXPECT_EQ(1, hot);
    EXPECT_EQ(2, rt::RecNo());
    // A filter that hides every record: Enter chooses nothing.
    rt::DbSetFilter(Block([] { return Value(false); }), ".F.");
    // This moves the pointer under the new filter. No record passes it, so the view opens with
    // nothing to highlight.
    rt::DbGoTop();
    {
      ViewTypist typist({Qt::Key_Return});
      // Enter still has to close the view, or this call would not return; the result alone tells
      // that nothing was chosen.
      EXPECT_FALSE(kpTabView(ViewArgs()));
    }
    gridtest::CloseTables();
  });
}

}  // namespace
