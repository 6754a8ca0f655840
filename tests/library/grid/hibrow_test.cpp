// The editable grid's construction: columns from the structure or from a
// column description, headings of one or two lines, the column cargo, and
// the striped rows; and the grid base's own keys and column operations.

#include "library/grid/hibrow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>
#include <QtTest/QTest>
#include <string>
#include <vector>

#include "library/controls/numpicture.h"
#include "library/grid/gridcolumn.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/browse/browseframe.h"
#include "runtime/gui/colors.h"
#include "runtime/gui/guibitmap.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/grid/gridtables.h"
#include "tests/runtime/gui/harness.h"

namespace {

using gridtest::Block;
using rt::Value;
using rt::gui::testing::PumpPending;
using rt::gui::testing::RunScenario;
using rt::gui::testing::Type;

// A colour is the RGB flag bit plus one byte per channel, the lowest channel first: the stripe
// packs 230, 240 and 255, while kRed fills the lowest byte alone with 200.
constexpr long long kStripe = rt::gui::color::kRgbBit + 230 + 240 * 256 + 255 * 65536;
constexpr long long kRed = rt::gui::color::kRgbBit + 200;

Value List(std::initializer_list<Value> items) { return Value(rt::NewArray(items)); }

class GridConstruction : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so the folder is there before the body creates
  // stock.dbf and goes only after the body has closed its tables.
  libtest::TempFolder folder_{"grid-construction"};
};

// The arguments the dialog tests share; a test overrides single members before it makes the grid.
// cAlias stays unset, so a grid made from these works on the area that is current, and the table
// has to be opened first.
HiBrowArgs ArgsIn(const rt::GuiDialogPtr& dialog) {
  HiBrowArgs a;
  a.nRow = 1, a.nCol = 1, a.nRowHt = 10, a.nColWd = 40;
  a.oParent = Value(dialog->drawingArea);
  a.lVisible = true;
  return a;
}

// The cargo must hold an array. Positions count from 1 and are named by the cargo:: constants.
Value CargoOf(const rt::GuiColumn& column, int n) { return column.cargo.array()->get(n); }

// aCols stays unset, which makes the grid read the structure of the current table: three fields
// give three columns in field order, each with a cargo of ten elements.
TEST_F(GridConstruction, WithoutASpecificationEveryFieldIsAColumnWithItsPicture) {
  RunScenario([] {
    gridtest::OpenStockTable("stock.dbf", "STOCK", 3);
    auto dialog = rt::gui::testing::MakeDialog({460, 300});
    HiBrowArgs a = ArgsIn(dialog);
    a.lEdit = true;
    auto grid = kpcHiBrow::Make(a);
    ASSERT_EQ(3, grid->colCount());
    const char* names[] = {"STOCK", "ACE", "NOTE"};
    for (int n = 1; n <= 3; ++n) {
      auto column = grid->getColumn(n).as<kpcCol>();
      // Fatal, because the lines below dereference the column. The assertion leaves only the
      // enclosing lambda.
      ASSERT_TRUE(column) << n;
      EXPECT_EQ(names[n - 1], column->presParam(123).textOr("")) << n;
      EXPECT_EQ(10u, column->cargo.array()->size());
      EXPECT_EQ(names[n - 1], CargoOf(*column, cargo::kCaption).textOr(""));
      EXPECT_EQ("STOCK", CargoOf(*column, cargo::kAlias).textOr(""));
      EXPECT_TRUE(CargoOf(*column, cargo::kEditable).logicalOr(false));
      EXPECT_EQ(1, column->heading->rowCount());  // one heading line
    }
    auto ace = grid->getColumn(2).as<kpcCol>();
    EXPECT_EQ("@!", CargoOf(*grid->getColumn(1).as<kpcCol>(), cargo::kPicture).textOr(""));
    // The expected picture is worked out from the structure entry of field 2, ACE, rather than
    // written down. DbStruct reads the current area, so STOCK must still be selected here.
    EXPECT_EQ(kpNumPict(Value(rt::DbStruct()->get(2)), Value(true)), CargoOf(*ace, cargo::kPicture).textOr(""));
    EXPECT_EQ(2, ace->presParam(121).intOr(0));
    EXPECT_EQ(2, ace->presParam(110).intOr(0));
    // The grid's presentation parameters: the nine defaults, then the font.
    const Value pres = grid->presParams();
    EXPECT_EQ(33554431, grid->presParam(6).intOr(0));
    EXPECT_EQ(15, pres.array()->items.back().array()->get(1).intOr(0));
    // No cursor mode was passed in, and the grid falls back to the cell cursor.
    EXPECT_EQ(rt::GuiBrowse::kCursorCell, grid->cursorMode);
    // The grid goes before the dialog that holds it, and the tables close last, so no living grid
    // is left over a closed area.
    grid->destroy();
    dialog->destroy();
    gridtest::CloseTables();
  });
}

// Six descriptions give five columns: NOSUCH is dropped without leaving a gap, so the fourth
// entry, "Answer", becomes column 3 and the sixth, NOTE, becomes column 5.
TEST_F(GridConstruction, ASpecificationGivesHeadingsCargoAndSkipsMissingFields) {
  RunScenario([] {
    gridtest::OpenStockTable("stock.dbf", "STOCK", 3);
    auto dialog = rt::gui::testing::MakeDialog({460, 300});
    // Kept under its own name because the grid extends the caller's array in place; the test looks
    // at it again after construction.
    const Value shortEntry = List({"STOCK", "Stock"});
    const Value valid = Block([] { return Value(true); });
    // Positions in an entry: 1 the field or block, 2 the heading, 3 the editable flag, 4 the
    // picture, 5 the validation block, 11 the list description, 12 the tip. Position 7 of the ACE
    // entry, 9, comes back as parameter 116. The lower-case "ace" must still find the field ACE.
    const Value aCols = List({
        shortEntry,
        List({"ace", "Total;ACE;x", true, "999,999", valid, Value(), 9}),
        List({"NOSUCH", "Gone"}),
        List({Block([] { return Value(42); }), "Answer"}),
        List({Block([] { return List({"ICO", Block([] { return Value(1); })}); }), "Icon"}),
        List({"NOTE", "Note", false, "", Value(), Value(), Value(), Value(), Value(), Value(), List({"LIST", List({"a"})}),
              "the tip"}),
    });
    HiBrowArgs a = ArgsIn(dialog);
    a.aCols = aCols;
    auto grid = kpcHiBrow::Make(a);
    ASSERT_EQ(5, grid->colCount());  // the missing field made none
    // The caller's short entry got the editable flag and the picture.
    EXPECT_EQ(4u, shortEntry.array()->size());
    // The fallback is the opposite of what is expected, so an element that was never filled in
    // fails the check instead of passing as false. The picture below uses "x" in the same way.
    EXPECT_FALSE(shortEntry.array()->get(3).logicalOr(true));
    EXPECT_EQ("", shortEntry.array()->get(4).textOr("x"));
    // Two heading lines: a blank above a caption without ";", a split at the first ";".
    auto stock = grid->getColumn(1).as<kpcCol>();
    auto ace = grid->getColumn(2).as<kpcCol>();
    // The first heading line is read through parameter 123 and the second through cell 2 of the
    // heading.
    EXPECT_EQ(" ", stock->presParam(123).textOr(""));
    EXPECT_EQ("Stock", stock->heading->getCell(2).textOr(""));
    EXPECT_EQ("Total", ace->presParam(123).textOr(""));
    EXPECT_EQ("ACE;x", ace->heading->getCell(2).textOr(""));
    EXPECT_EQ(9, ace->presParam(116).intOr(0));
    EXPECT_EQ("N", CargoOf(*ace, cargo::kType).textOr(""));
    EXPECT_TRUE(CargoOf(*ace, cargo::kEditable).logicalOr(false));
    EXPECT_TRUE(CargoOf(*ace, cargo::kValid).isBlock());
    // The cargo keeps the caption whole, although the heading shows it split in two.
    EXPECT_EQ("Total;ACE;x", CargoOf(*ace, cargo::kCaption).textOr(""));
    auto answer = grid->getColumn(3).as<kpcCol>();
    // A block column has no field to take a type from, so its type letter follows what the block
    // returns: 42 gives "N", and the array of the icon block gives "A".
    EXPECT_EQ("N", CargoOf(*answer, cargo::kType).textOr(""));
    EXPECT_EQ(2, answer->presParam(121).intOr(0));
    auto icon = grid->getColumn(4).as<kpcCol>();
    EXPECT_EQ("A", CargoOf(*icon, cargo::kType).textOr(""));
    EXPECT_EQ(1, icon->type);
    auto note = grid->getColumn(5).as<kpcCol>();
    EXPECT_EQ("the tip", note->cTip.textOr(""));
    EXPECT_TRUE(CargoOf(*note, cargo::kListSpec).isArray());
    grid->destroy();
    dialog->destroy();
    gridtest::CloseTables();
  });
}

// A stripe belongs to the record, not to the screen row. The test draws the grid, notes which rows
// are striped, scrolls by one record and expects the pattern to be inverted.
TEST_F(GridConstruction, StripesFollowTheirRecordsAndAColourBlockKeepsItsColour) {
  RunScenario([] {
    gridtest::OpenStockTable("stock.dbf", "STOCK", 60);
    auto dialog = rt::gui::testing::MakeDialog({480, 330}, {80, 80});
    HiBrowArgs a = ArgsIn(dialog);
    a.nRowHt = 14, a.nColWd = 44;
    a.lEdit = true;
    a.nAltRowClr = kStripe;
    // The pair is foreground, then background. NIL in the second place leaves the background to
    // the stripes.
    const Value red = Block([] { return List({kRed, Value()}); });
    // The block compares its argument as trimmed text, so padding from the picture does no harm.
    // ACE is 10 x i, so "30" matches record 3 alone; other records get a pair of NILs, meaning no
    // colour of their own.
    const Value aceColour = Value(rt::NewBlock([red](rt::ValueList& args) {
      return rt::AllTrim(args.at(0).textOr("")) == "30" ? rt::Eval(red) : List({Value(), Value()});
    }));
    a.aCols = List({List({"STOCK", "Stock;code", true, "@!"}),
                    List({"ACE", "Total;ACE", true, "999,999", Value(), Value(), 10, aceColour}),
                    List({"NOTE", "Note", true, "@K"})});
    const Value grid = kpHiBrow(a);
    auto g = grid.as<kpcHiBrow>();
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->lHasBorder);
    dialog->show();
    rt::SetAppFocus(grid);
    // The assertions read the last drawn frame, so the events from showing and focusing must be
    // handled first.
    PumpPending();
    // Columns of a frame count from 0, unlike getColumn, which counts from 1. The frame is fetched
    // anew on each call, so a call after scrolling sees the new rows.
    auto striped = [&](int column) {
      std::vector<bool> rows;
      for (const auto& cell : g->lastFrame().columns.at(column).cells) rows.push_back(cell.background == kStripe);
      return rows;
    };
    const std::vector<bool> first = striped(0);
    // The checks below index rows 2 and 3, so a grid with too few rows has to stop here.
    ASSERT_GE(first.size(), 5u);
    for (size_t r = 0; r < first.size(); ++r) EXPECT_EQ(r % 2 == 1, first[r]) << "row " << r + 1;
    // Record 3 (ACE 30) lies on row 3, not striped; record 2's {NIL, NIL} still gets the stripe.
    EXPECT_TRUE(striped(1).at(1));
    // Index 2 is row 3, which holds record 3 at this point.
    EXPECT_EQ(kRed, g->lastFrame().columns.at(1).cells.at(2).foreground);
    EXPECT_EQ((std::vector<std::string>{"Total", "ACE"}), g->lastFrame().columns.at(1).heading);
    // The picture is there to be looked at; the test checks only that it could be saved.
    const QString png = QDir(VH_BUILD_DIR).absoluteFilePath("grid_editable_stripes.png");
    EXPECT_TRUE(rt::gui::CallOnQt([&] { return dialog->widget()->grab().save(png); }));

    // Down past the last row scrolls by one: the stripes stay on their records.
    for (int i = 0; i < g->rowCount(); ++i) Type(g, Qt::Key_Down);
    // With n rows shown and the cursor on the first, n - 1 presses reach the last row and the nth
    // scrolls by one.
    PumpPending();
    const std::vector<bool> after = striped(0);
    // Row index r now shows record r + 2 instead of r + 1: the top row holds record 2, so the even
    // indexes carry the stripe.
    for (size_t r = 0; r < after.size(); ++r) EXPECT_EQ(r % 2 == 0, after[r]) << "row " << r + 1;
    g->destroy();
    dialog->destroy();
    gridtest::CloseTables();
  });
}

TEST_F(GridConstruction, AnImageBlockColumnDrawsItsSystemIconsAndNothingForNil) {
  RunScenario([] {
    gridtest::OpenStockTable("stock.dbf", "STOCK", 3);
    auto dialog = rt::gui::testing::MakeDialog({360, 200});
    HiBrowArgs a = ArgsIn(dialog);
    // Record 2 gives NIL: its cell stays empty.
    const Value icon = Block([] { return rt::RecNo() == 2 ? Value() : Value(rt::gui::kSystemIconWarning); });
    // The outer block returns a pair, the image kind and an inner block. The inner block gives the
    // icon for the record that is current while a row is read.
    a.aCols = List({List({"STOCK", "Stock"}), List({Block([icon] { return List({"SysIcon", icon}); }), "Icon"})});
    const Value grid = kpHiBrow(a);
    auto g = grid.as<kpcHiBrow>();
    ASSERT_TRUE(g);
    dialog->show();
    PumpPending();
    const rt::gui::BrowseFrame frame = g->lastFrame();
    const rt::gui::FrameColumn& column = frame.columns.at(1);
    ASSERT_TRUE(column.images);
    ASSERT_EQ(3u, column.cells.size());
    // A QPixmap belongs to the GUI thread, so it is turned into a QImage there; the image can then
    // be examined from this thread.
    const QImage shot = rt::gui::CallOnQt([&] { return g->widget()->grab().toImage(); });
    EXPECT_TRUE(shot.save(QDir(VH_BUILD_DIR).absoluteFilePath("grid_system_icon_column.png")));
    // Pixels unlike the cell's corner in the middle half of each row's cell.
    auto inked = [&](int row) {
      // Row 0 begins right below the heading, and row 2 two row heights further down.
      const QRect box(column.x, frame.headingHeight + row * frame.rowHeight, column.width, frame.rowHeight);
      // The background is sampled just inside the cell, so the count does not depend on the
      // colours in use.
      const QRgb background = shot.pixel(box.left() + 1, box.top() + 1);
      int n = 0;
      // A quarter is left out on each side to keep cell borders from counting. For a 40 pixel row
      // the scan covers offsets 10 to 28, as QRect::bottom() is top + height - 1.
      for (int y = box.top() + box.height() / 4; y < box.bottom() - box.height() / 4; ++y)
        for (int x = box.left() + box.width() / 4; x < box.right() - box.width() / 4; ++x)
          n += shot.pixel(x, y) != background;
      return n;
    };
    EXPECT_GT(inked(0), 10);
    EXPECT_EQ(0, inked(1));
    EXPECT_GT(inked(2), 10);
    g->destroy();
    dialog->destroy();
    gridtest::CloseTables();
  });
}

TEST_F(GridConstruction, TheGridBaseTakesItsOwnKeysBeforeTheBrowse) {
  RunScenario([] {
    gridtest::OpenStockTable("stock.dbf", "STOCK", 20);
    auto dialog = rt::gui::testing::MakeDialog({460, 300});
    BrowArgs a;
    a.nRow = 1, a.nCol = 1, a.nRowHt = 10, a.nColWd = 40;
    a.oParent = Value(dialog->drawingArea);
    a.cCursMode = "R";
    a.lVisible = true;
    auto grid = kpBrowse(a);
    EXPECT_EQ(rt::GuiBrowse::kCursorRow, grid->cursorMode);
    // The base grid is given its table access by hand. The skip block must answer how many records
    // it really moved, which DbSkipper returns.
    grid->skipBlock = Value(rt::NewBlock([](rt::ValueList& args) { return Value(rt::DbSkipper(args.at(0).intOr(0))); }));
    grid->goTopBlock = Block([] { rt::DbGoTop(); return Value(); });
    grid->goBottomBlock = Block([] { rt::DbGoBottom(); return Value(); });
    for (int field = 1; field <= 3; ++field) {
      auto column = std::make_shared<rt::GuiColumn>();
      column->setPresParam(123, rt::FieldName(field));
      // The field number is captured by value, since the block runs long after the loop variable
      // has gone.
      column->dataLink = Block([field] { return rt::FieldGet(field); });
      grid->addColumn(Value(column));
    }
    dialog->show();
    PumpPending();
    // The hook swallows what it takes.
    std::vector<int> hooked;
    // True means the key is taken and the browse never sees it; false lets it through. The block
    // holds a reference to the local vector.
    grid->bKeyboard = Value(rt::NewBlock([&](rt::ValueList& args) {
      hooked.push_back(args.at(0).intOr(0));
      return Value(args.at(0).intOr(0) == rt::gui::key::kDown ? true : false);
    }));
    Type(grid, Qt::Key_Down);
    PumpPending();
    EXPECT_EQ(1, rt::RecNo());
    EXPECT_EQ(std::vector<int>{rt::gui::key::kDown}, hooked);
    // The hook must go before the later Down, which it would swallow as well.
    grid->bKeyboard = Value();
    // Ins twice: insert mode as it was, the block run twice.
    const bool insert = rt::Set(rt::set::kInsert).logicalOr(false);
    int insKeys = 0;
    grid->bInsKey = Block([&] { ++insKeys; return Value(); });
    Type(grid, Qt::Key_Insert);
    PumpPending();
    EXPECT_NE(insert, rt::Set(rt::set::kInsert).logicalOr(false));
    Type(grid, Qt::Key_Insert);
    PumpPending();
    EXPECT_EQ(insert, rt::Set(rt::set::kInsert).logicalOr(false));
    EXPECT_EQ(2, insKeys);
    // Navigation codes: 8 leaves the mark, 12 sets it.
    grid->lOkEval = false;
    grid->navigate(rt::navigation::kNextCol);
    EXPECT_FALSE(grid->lOkEval);
    grid->navigate(rt::navigation::kGoPosition, Value(0));
    EXPECT_TRUE(grid->lOkEval);
    // remoteKey posts navigation keys only.
    EXPECT_FALSE(grid->remoteKey(Value(27)));
    // The key is only posted, so the record changes once the events are pumped. It lands on record
    // 2 because the hook swallowed the earlier Down.
    EXPECT_TRUE(grid->remoteKey(Value(rt::gui::key::kDown)));
    PumpPending();
    EXPECT_EQ(2, rt::RecNo());
    // Freezing darkens the headings; unfreezing gives their colours back.
    grid->getColumn(2).as<rt::GuiColumn>()->setPresParam(102, rt::gui::color::kRgbBit + 100 + 100 * 256 + 100 * 65536);
    // Each call freezes one more column from the left. Column 1 had no colour and gets 180 per
    // channel; column 2 goes from 100 to 70.
    grid->FreezeLeft().FreezeLeft();
    EXPECT_EQ(rt::gui::color::kRgbBit + 180 + 180 * 256 + 180 * 65536,
              grid->getColumn(1).as<rt::GuiColumn>()->presParam(102).intOr(0));
    EXPECT_EQ(rt::gui::color::kRgbBit + 70 + 70 * 256 + 70 * 65536,
              grid->getColumn(2).as<rt::GuiColumn>()->presParam(102).intOr(0));
    // One call releases both columns. Column 1 must return to NIL, not to some explicit grey.
    grid->UnFreeze();
    EXPECT_TRUE(grid->getColumn(1).as<rt::GuiColumn>()->presParam(102).isNil());
    EXPECT_EQ(rt::gui::color::kRgbBit + 100 + 100 * 256 + 100 * 65536,
              grid->getColumn(2).as<rt::GuiColumn>()->presParam(102).intOr(0));
    EXPECT_EQ(0, grid->leftFrozen().array()->size());
    // The border between two columns answers the later one; no column: {0, 0}.
    auto second = grid->getColumn(2).as<rt::GuiColumn>();
    const int border = grid->backgroundPos().x + second->currentPos().x;
    const rt::gui::BrowseFrame frame = grid->lastFrame();
    // Positions count upwards from the bottom edge, so the distance from the top is subtracted.
    // With height 200, heading 20 and rows of 16, the middle of row 2 is 200 - (20 + 16 + 8) =
    // 156.
    const int secondRowY = grid->currentSize().h - (frame.headingHeight + frame.rowHeight + frame.rowHeight / 2);
    const Value hit = grid->ItemFromPos(List({border, secondRowY}));
    EXPECT_EQ(2, hit.array()->get(2).intOr(0));
    EXPECT_EQ(2, hit.array()->get(1).intOr(0));
    EXPECT_EQ(0, grid->ItemFromPos(List({grid->currentSize().w + 50, 5})).array()->get(2).intOr(-1));
    grid->destroy();
    dialog->destroy();
    gridtest::CloseTables();
  });
}

TEST_F(GridConstruction, TheDescendingGuardWorksInTheGridsAreaAndPutsThePointerBackByNumber) {
  RunScenario([] {
    gridtest::OpenStockTable("stock.dbf", "STOCK", 6);
    // The last argument makes the order descending, so the records run 6, 5, 4, 3, 2, 1: the top
    // is record 6, and Down lowers the record number.
    ASSERT_TRUE(rt::DbCreateIndex("stockd", "STOCK", Value(), Value(false), Value(true)));
    rt::DbGoTop();
    gridtest::OpenStockTable("other.dbf", "OTHER", 3);  // current, in record order
    rt::DbGoto(2);
    auto dialog = rt::gui::testing::MakeDialog({460, 300});
    HiBrowArgs a = ArgsIn(dialog);
    a.cAlias = "STOCK";
    // The field is given as a pair of field name and alias, so the column reads STOCK although
    // OTHER is current.
    a.aCols = List({List({List({"STOCK", "STOCK"}), "Stock"})});
    auto grid = kpcHiBrow::Make(a);
    dialog->show();
    PumpPending();
    ASSERT_EQ(6, gridtest::RecNoOf("STOCK"));  // the top of the descending order
    grid->keyboard(Value(rt::gui::key::kUp));  // at the first record: swallowed
    PumpPending();
    EXPECT_EQ(6, gridtest::RecNoOf("STOCK"));
    grid->keyboard(Value(rt::gui::key::kDown));  // not at the end: the browse moves
    PumpPending();
    EXPECT_EQ(5, gridtest::RecNoOf("STOCK"));
    // Both keys are queued before pumping: the first goes to the last record of the order, record
    // 1, and the second must not move beyond it.
    grid->keyboard(Value(rt::gui::key::kCtrl + rt::gui::key::kPgDn));
    grid->keyboard(Value(rt::gui::key::kDown));  // at the last: swallowed
    PumpPending();
    EXPECT_EQ(1, gridtest::RecNoOf("STOCK"));
    // The guard has to visit the grid's area to test its ends; afterwards OTHER must be selected
    // again and still stand on record 2.
    EXPECT_EQ(rt::Select(Value("OTHER")), rt::Select());
    EXPECT_EQ(2, rt::RecNo());
    grid->destroy();
    dialog->destroy();
    gridtest::CloseTables();
  });
}

TEST_F(GridConstruction, TheSearchForTheGridsDialogStopsAtTheTopWindow) {
  RunScenario([] {
    gridtest::OpenStockTable("stock.dbf", "STOCK", 3);
    HiBrowArgs a;
    a.nRow = 1, a.nCol = 1, a.nRowHt = 5, a.nColWd = 20;
    // The desktop is the parent here, so the upward search runs out of windows without meeting a
    // dialog. It must end with NIL and a non-modal grid instead of taking the top window for one.
    a.oParent = rt::AppDesktop();  // no dialog above the grid
    auto grid = kpcHiBrow::Make(a);
    EXPECT_TRUE(grid->oParDlg.isNil());
    EXPECT_FALSE(grid->lDlgIsModal);
    EXPECT_TRUE(grid->aMemobox.array()->get(6).isNil());
    grid->destroy();
    gridtest::CloseTables();
  });
}

}  // namespace
