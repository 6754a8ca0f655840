// A browse over a 10,000-record table with an index, a filter and deleted
// records, driven by real key and mouse events on the offscreen platform.

#include "runtime/gui/browse/guibrowse.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/gui/colors.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/browse/browsewidget_qt.h"
#include "runtime/gui/guidialog.h"
#include "runtime/table/tablefunctions.h"
#include "tests/runtime/gui/browse/tableskipper.h"
#include "tests/runtime/gui/harness.h"

// Drives a browse with simulated keys and mouse events and compares what it shows with an order
// worked out without the database engine. A test body runs inside RunScenario: it opens the table,
// builds a dialog with a browse, sends input, lets PumpPending finish the queued work, then checks
// the record pointer, the cursor row and the cells of the last frame. The browse reaches the table
// through code blocks on the current work area, so the browse and the checks share one record
// pointer. The dialog is destroyed before the table under it is closed.
extern char** environ;

namespace rt::gui {
namespace {

using testing::PumpPending;
using testing::RunScenario;
using testing::SkipInTable;
using testing::Type;

constexpr long kRecords = 10000;
// The red component sits in the lowest byte, so adding 200 to the RGB flag gives a pure red.
constexpr long long kRed = color::kRgbBit + 200;

// NAME of record i: an index order unlike the record order.
std::string NameOf(long i) {
  char name[16];
  // 7919 shares no factor with 10000, so the 10,000 names are all different: record 1 is N07919,
  // record 2 is N05838 and record 10000 is N00000. The zero padding makes text order equal number
  // order, which the index and ExpectedOrder both rely on.
  std::snprintf(name, sizeof name, "N%05ld", (i * 7919) % kRecords);
  return name;
}
// Every 10th record is deleted; the filter hides NUM (= i) divisible by 3.
bool Visible(long i) { return i % 10 != 0 && i % 3 != 0; }

// The records the browse must show, in index order, worked out without the engine.
std::vector<long> ExpectedOrder() {
  // Of the 10,000 records 6,000 remain: 1,000 are deleted, 3,333 are filtered out, and 333 of
  // those are both. The order starts with records 7679, 3037, 716 and 8395, named N00001, N00003,
  // N00004 and N00005.
  std::vector<long> order;
  for (long i = 1; i <= kRecords; ++i)
    if (Visible(i)) order.push_back(i);
  std::ranges::sort(order, [](long a, long b) { return NameOf(a) < NameOf(b); });
  return order;
}

// Wraps a function without parameters as a code block value and drops whatever arguments the
// caller passes. Blocks that need their arguments call NewBlock directly.
Value Block(std::function<Value()> fn) {
  return Value(NewBlock([fn = std::move(fn)](ValueList&) { return fn(); }));
}

// Gives the tests a fresh directory, the table in it and a dialog with a browse. The column blocks
// made by MakeBrowse capture this fixture, so the browse must not read data after the fixture is
// gone.
class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    // Tests within one process share the name, so the directory is emptied before use.
    dir_ = std::filesystem::temp_directory_path() / ("browse-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string table() const { return (dir_ / "br.dbf").string(); }

  // Builds the table, then opens it shared with its index, deleted records
  // hidden and the filter set. Runtime thread.
  void OpenTable() {
    ArrayPtr fields = NewArray({Value(NewArray({"NAME", "C", 8, 0})), Value(NewArray({"NUM", "N", 8, 0}))});
    ASSERT_TRUE(DbCreate(table(), Value(fields)));
    ASSERT_TRUE(DbUseArea(true, {}, table(), "BR", false, false));
    // Appending to an empty table makes the record number equal to i, and NUM stores the same i.
    // Visible, the filter and the expected order depend on that equality.
    for (long i = 1; i <= kRecords; ++i) {
      DbAppend();
      FieldPut(1, Value(NameOf(i)));
      FieldPut(2, Value(i));
      if (i % 10 == 0) DbDelete();
    }
    // The index is built over all the records, deleted ones included, before the deleted setting
    // and the filter are switched on.
    ASSERT_TRUE(DbCreateIndex((dir_ / "br").string(), "NAME"));
    DbCloseArea();
    ASSERT_TRUE(DbUseArea(true, {}, table(), "BR", true, false));
    ASSERT_TRUE(OrdListAdd((dir_ / "br").string()));
    Set(set::kDeleted, Value(true));
    // Must hide the same records as the second half of Visible. It reads NUM from the current
    // record, so changing NUM can move a record in or out of the filter.
    DbSetFilter(Block([] { return Value(static_cast<long>(FieldGet(2).num()) % 3 != 0); }), "NUM % 3 <> 0");
    // The lowest name, N00000, belongs to the deleted record 10000, and N00002 belongs to record
    // 5358, which the filter hides. The top is therefore N00001, record 7679.
    DbGoTop();
  }

  void CloseTable() {
    DbCloseAll();
    // Puts back the setting that OpenTable switched on, so it does not stay on after the table is
    // closed.
    Set(set::kDeleted, Value(false));
  }

  // A dialog with a browse over the table filling it; NAME and NUM columns.
  GuiBrowsePtr MakeBrowse(const std::function<void(GuiColumn&)>& setupColumn = {}) {
    dialog_ = std::make_shared<GuiDialog>(AppDesktop(), Value(), Point{40, 40}, Size{420, 400});
    dialog_->title = "Browse";
    // EXPECT is used here because the ASSERT macros return without a value, which a function
    // returning a browse cannot do.
    EXPECT_TRUE(dialog_->create());
    auto browse = std::make_shared<GuiBrowse>(Value(dialog_->drawingArea), Value(), Point{10, 10}, Size{380, 330});
    browse->cursorMode = GuiBrowse::kCursorRow;
    // The skipper gets the number of records wanted, 0 if the argument is no integer, and returns
    // what SkipInTable reports. That answer is how the browse learns it has met an end of the
    // table.
    browse->skipBlock = Value(NewBlock([](ValueList& args) { return Value(SkipInTable(args.at(0).intOr(0))); }));
    browse->goTopBlock = Block([] { DbGoTop(); return Value(); });
    browse->goBottomBlock = Block([] { DbGoBottom(); return Value(); });
    // Two kinds of position are supplied: the record number identifies a record, while DbPosition
    // and DbGoPosition place it within the order for the scroll bar.
    browse->phyPosBlock = Block([] { return Value(RecNo()); });
    browse->posBlock = Block([] { return Value(DbPosition()); });
    browse->goPosBlock = Value(NewBlock([](ValueList& args) { DbGoPosition(args.at(0).numOr(0)); return Value(); }));
    EXPECT_TRUE(browse->create());
    for (int field : {1, 2}) {
      auto column = std::make_shared<GuiColumn>();
      column->setPresParam(colpp::kHeading, FieldName(field));
      // Counting inside the data block measures what the browse really fetches, which lets a test
      // put a limit on the reads a key may cause.
      column->dataLink = Block([this, field] {
        ++reads_;
        return FieldGet(field);
      });
      // Runs after the heading and data block are set and before the column joins the browse. A
      // setup function can therefore tell the columns apart by their heading, NAME or NUM, and
      // replace parts of them.
      if (setupColumn) setupColumn(*column);
      browse->addColumn(Value(column));
    }
    dialog_->show();
    // The first frame is drawn by queued work, so callers can use lastFrame and rowCount as soon
    // as this returns.
    PumpPending();
    return browse;
  }

  // The NAME texts the rows show, top to bottom.
  static std::vector<std::string> ShownNames(const GuiBrowse& browse) {
    std::vector<std::string> names;
    // The frame is held in a local so that the loop walks one consistent picture. The texts keep
    // the padding of the 8-character field, hence the Trim in the callers.
    const BrowseFrame frame = browse.lastFrame();
    for (const FrameCell& cell : frame.columns.at(0).cells) names.push_back(cell.text);
    return names;
  }

  std::filesystem::path dir_;
  GuiDialogPtr dialog_;
  long reads_ = 0;
};

TEST_F(BrowseTest, KeysWalkTheIndexOrderPastDeletedAndFilteredRecords) {
  RunScenario([this] {
    OpenTable();
    const std::vector<long> order = ExpectedOrder();
    const long last = static_cast<long>(order.size()) - 1;
    GuiBrowsePtr browse = MakeBrowse();
    const int rows = browse->rowCount();
    // The steps below reach row 3 with two plain downs and expect no scroll on the way, so a very
    // short browse would not fit them.
    ASSERT_GE(rows, 5);
    // Each step: the key, then where the cursor must be: its index in the
    // expected order and its row.
    struct Step {
      const char* name;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      long index;
      int row;
    };
    // The steps form a chain, each starting where the last one ended; indexes count from 0 and
    // rows from 1. With 10 rows, the page downs go from index 2 to 12 and 22 on row 3, two ups
    // reach index 20 on row 1, and the next scrolls to 19. Page up then gives 9, and another would
    // give -1, so it stops at 0.
    const std::vector<Step> steps = {
        {"down", Qt::Key_Down, Qt::NoModifier, 1, 2},
        {"down", Qt::Key_Down, Qt::NoModifier, 2, 3},
        {"page down", Qt::Key_PageDown, Qt::NoModifier, 2 + rows, 3},
        {"page down", Qt::Key_PageDown, Qt::NoModifier, 2 + 2 * rows, 3},
        {"up", Qt::Key_Up, Qt::NoModifier, 1 + 2 * rows, 2},
        {"up", Qt::Key_Up, Qt::NoModifier, 2 * rows, 1},
        {"up scrolls", Qt::Key_Up, Qt::NoModifier, 2 * rows - 1, 1},
        {"page up", Qt::Key_PageUp, Qt::NoModifier, rows - 1, 1},
        {"page up near the top", Qt::Key_PageUp, Qt::NoModifier, 0, 1},
        {"up at the top", Qt::Key_Up, Qt::NoModifier, 0, 1},
        {"ctrl+page down", Qt::Key_PageDown, Qt::ControlModifier, last, rows},
        {"down at the bottom", Qt::Key_Down, Qt::NoModifier, last, rows},
        {"page down at the bottom", Qt::Key_PageDown, Qt::NoModifier, last, rows},
        {"up", Qt::Key_Up, Qt::NoModifier, last - 1, rows - 1},
        {"page up", Qt::Key_PageUp, Qt::NoModifier, last - 1 - rows, rows - 1},
        {"end: a column, not a record", Qt::Key_End, Qt::NoModifier, last - 1 - rows, rows - 1},
        {"ctrl+page up", Qt::Key_PageUp, Qt::ControlModifier, 0, 1},
    };
    for (const Step& step : steps) {
      // Taken before the key so that the difference covers this step alone. With 10 rows and 2
      // columns a key may cause 20 reads, against 20,000 fields in the table.
      const long readsBefore = reads_;
      Type(browse, step.key, step.modifiers);
      PumpPending();
      EXPECT_EQ(order[step.index], RecNo()) << step.name;
      EXPECT_EQ(step.row, browse->rowPos()) << step.name;
      // Every shown row holds the record the expected order puts there.
      const std::vector<std::string> names = ShownNames(*browse);
      ASSERT_EQ(static_cast<size_t>(rows), names.size()) << step.name;
      // Turns the cursor's place into the index of the first shown row: index 12 on row 3 gives 12
      // - 2 = 10.
      const long top = step.index - (step.row - 1);
      for (int r = 0; r < rows; ++r) EXPECT_EQ(NameOf(order[top + r]), Trim(names[r])) << step.name << " row " << r + 1;
      // A key reads the shown rows at most: never the table.
      EXPECT_LE(reads_ - readsBefore, rows * browse->colCount()) << step.name;
    }
    dialog_->destroy();
    CloseTable();
  });
}

TEST_F(BrowseTest, AClickMovesTheCursorToTheRowAndADoubleClickSelectsIt) {
  RunScenario([this] {
    OpenTable();
    const std::vector<long> order = ExpectedOrder();
    GuiBrowsePtr browse = MakeBrowse();
    Value selected;
    browse->onItemSelected = Value(NewBlock([&](ValueList& args) {
      selected = args.at(0);
      return Value();
    }));
    const BrowseFrame frame = browse->lastFrame();
    // Aims at the middle of row 4: below the heading, past three whole rows and half of another.
    // With a heading of 20 and rows of 18 that is y = 20 + 54 + 9 = 83.
    const QPoint fourthRow(frame.columns[0].x + 5, frame.headingHeight + 3 * frame.rowHeight + frame.rowHeight / 2);
    CallOnQt([&] { QTest::mouseClick(browse->widget(), Qt::LeftButton, {}, fourthRow); });
    PumpPending();
    EXPECT_EQ(4, browse->rowPos());
    EXPECT_EQ(order[3], RecNo());
    CallOnQt([&] { QTest::mouseDClick(browse->widget(), Qt::LeftButton, {}, fourthRow); });
    PumpPending();
    // The value starts out as no array, so this also proves the block was called. Its argument is
    // an array whose first item is the row number, counted from 1.
    ASSERT_TRUE(selected.isArray());
    EXPECT_EQ(4, selected.array()->get(1).intOr(0));
    dialog_->destroy();
    CloseTable();
  });
}

TEST_F(BrowseTest, DraggingAHeadingsRightEdgeSizesTheColumn) {
  RunScenario([this] {
    OpenTable();
    GuiBrowsePtr browse = MakeBrowse();
    const BrowseFrame before = browse->lastFrame();
    const FrameColumn& name = before.columns.at(0);
    // Two pixels inside the right edge and halfway down the heading, where a press takes hold of
    // the border instead of choosing a column.
    const QPoint edge(name.x + name.width - 2, before.headingHeight / 2);
    CallOnQt([&] {
      QTest::mousePress(browse->widget(), Qt::LeftButton, {}, edge);
      QTest::mouseMove(browse->widget(), edge + QPoint(40, 0));
      QTest::mouseRelease(browse->widget(), Qt::LeftButton, {}, edge + QPoint(40, 0));
    });
    PumpPending();
    const BrowseFrame after = browse->lastFrame();
    // The reference still shows the old width because it points into the frame taken before the
    // drag. A column 64 wide must now be 104, and the next column must start exactly where it
    // ends.
    EXPECT_EQ(name.width + 40, after.columns.at(0).width);
    EXPECT_EQ(after.columns.at(0).x + name.width + 40, after.columns.at(1).x);
    EXPECT_EQ(1, browse->rowPos());  // the press sized; it chose no row
    dialog_->destroy();
    CloseTable();
  });
}

// A browse that notes the navigation requests it gets, as a subclass that
// overrides navigate would.
class NotingBrowse : public GuiBrowse {
 public:
  using GuiBrowse::GuiBrowse;
  std::vector<int> requests;
  // The request is noted before the base class acts on it, and the base result is passed on, so
  // the browse moves just as it would without the noting.
  Value navigate(int request, const Value& u, const Value& o) override {
    requests.push_back(request);
    return GuiBrowse::navigate(request, u, o);
  }
};

TEST_F(BrowseTest, ColumnsFreezePanAndTheCursorMovesBetweenThem) {
  RunScenario([this] {
    OpenTable();
    dialog_ = std::make_shared<GuiDialog>(AppDesktop(), Value(), Point{40, 40}, Size{420, 300});
    ASSERT_TRUE(dialog_->create());
    auto browse = std::make_shared<NotingBrowse>(Value(dialog_->drawingArea), Value(), Point{0, 0}, Size{300, 200});
    // Without a vertical bar the full width of 300 holds exactly three columns of 100: the frozen
    // C1 and two scrolling ones. The expected scroll positions below depend on this.
    browse->vScroll = false;
    browse->skipBlock = Value(NewBlock([](ValueList& args) { return Value(SkipInTable(args.at(0).intOr(0))); }));
    ASSERT_TRUE(browse->create());
    std::vector<GuiColumnPtr> columns;
    for (int n = 1; n <= 5; ++n) {
      // The last column is made with the browse as its parent: creating it adds it.
      const Value parent = n == 5 ? Value(browse) : Value();
      auto column = std::make_shared<GuiColumn>(parent, Value(), Point{}, Size{100, 0});
      column->setPresParam(colpp::kHeading, "C" + std::to_string(n));
      column->dataLink = Block([] { return FieldGet(1); });
      if (n == 5)
        column->create();
      else
        browse->addColumn(Value(column));
      columns.push_back(column);
    }
    ASSERT_EQ(5, browse->colCount());
    int marked = 0;
    browse->onItemMarked = Value(NewBlock([&](ValueList&) { ++marked; return Value(); }));
    // Takes an array of column numbers counted from 1, so this freezes C1 alone.
    browse->setLeftFrozen(Value(NewArray({1})));
    dialog_->show();
    PumpPending();
    // Frozen C1 at the left edge, then the scrolling background with C2 at 0.
    EXPECT_EQ(100, browse->backgroundPos().x);
    EXPECT_EQ(0, browse->scrollBackgroundPos().x);
    EXPECT_EQ(0, columns[1]->currentPos().x);
    EXPECT_EQ(200, columns[3]->currentPos().x);

    struct Step {
      const char* name;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      int request, colPos, scrollX;
    };
    // The scrolling part is 200 wide and shows C2 and C3. C4 spans 200 to 300 there, so reaching
    // it shifts the background to -100, and C5 needs -200. Home goes to the frozen C1, which is in
    // view anyway, so the background stays; the pans shift it by one column and leave the cursor
    // column alone.
    const std::vector<Step> steps = {
        {"right", Qt::Key_Right, Qt::NoModifier, navigation::kNextCol, 2, 0},
        {"right", Qt::Key_Right, Qt::NoModifier, navigation::kNextCol, 3, 0},
        {"right: C4 would leave the view", Qt::Key_Right, Qt::NoModifier, navigation::kNextCol, 4, -100},
        {"end", Qt::Key_End, Qt::NoModifier, navigation::kLastCol, 5, -200},
        {"home: the frozen column", Qt::Key_Home, Qt::NoModifier, navigation::kFirstCol, 1, -200},
        {"ctrl+left pans", Qt::Key_Left, Qt::ControlModifier, navigation::kPanLeft, 1, -100},
        {"ctrl+right pans", Qt::Key_Right, Qt::ControlModifier, navigation::kPanRight, 1, -200},
        {"down", Qt::Key_Down, Qt::NoModifier, navigation::kNextLine, 1, -200},
        {"page down", Qt::Key_PageDown, Qt::NoModifier, navigation::kNextPage, 1, -200},
        {"ctrl+page up", Qt::Key_PageUp, Qt::ControlModifier, navigation::kGoTop, 1, -200},
    };
    for (const Step& step : steps) {
      // Clearing first lets the comparison below demand exactly one request for a key: a missing,
      // extra or different one fails.
      browse->requests.clear();
      Type(browse, step.key, step.modifiers);
      PumpPending();
      EXPECT_EQ(std::vector<int>{step.request}, browse->requests) << step.name;
      EXPECT_EQ(step.colPos, browse->colPos()) << step.name;
      EXPECT_EQ(step.scrollX, browse->scrollBackgroundPos().x) << step.name;
    }
    // Every step but the two pans moved the cursor to another cell.
    EXPECT_EQ(static_cast<int>(steps.size()) - 2, marked);
    dialog_->destroy();
    CloseTable();
  });
}

TEST_F(BrowseTest, TheScrollBarPagesAndGoesToAPosition) {
  RunScenario([this] {
    OpenTable();
    const std::vector<long> order = ExpectedOrder();
    GuiBrowsePtr browse = MakeBrowse();
    const int rows = browse->rowCount();
    // A click on the bar below its slider turns a page, as PgDn does.
    CallOnQt([&] {
      QScrollBar* bar = nullptr;
      // The browse can have a horizontal bar too, so the vertical one is picked by its
      // orientation. At the top of the table the slider is at the upper end, so three quarters
      // down hits the groove below it.
      for (QScrollBar* b : browse->widget()->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Vertical) bar = b;
      QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() * 3 / 4));
    });
    PumpPending();
    EXPECT_EQ(order[rows], RecNo());
    // Dragging the slider to the middle and letting go: the rows go there.
    browse->post(event::kScroll, NewArray({50, navigation::kGoPosition}), BrowseWidget::kVertical);
    PumpPending();
    // If the record is not in the expected order, find gives the end, index 6000, which is far
    // outside the range accepted below.
    const long at = std::find(order.begin(), order.end(), RecNo()) - order.begin();
    // A position is a share of the table and not an exact record, so a tenth of the order is
    // allowed either way: 3000 give or take 600.
    EXPECT_NEAR(static_cast<double>(order.size()) / 2, static_cast<double>(at), order.size() / 10.0);
    EXPECT_EQ(50, browse->lastFrame().vValue);
    dialog_->destroy();
    CloseTable();
  });
}

TEST_F(BrowseTest, ACapturedHeadingSeesThePointerLeaveIt) {
  RunScenario([this] {
    OpenTable();
    GuiBrowsePtr browse = MakeBrowse();
    GuiColumnPtr name = browse->getColumn(1).as<GuiColumn>();
    std::vector<Point> seen;
    name->heading->onMotion = Value(NewBlock([&](ValueList& args) {
      seen.push_back(ToPoint(args.at(0)));
      return Value();
    }));
    const BrowseFrame frame = browse->lastFrame();
    const int x = frame.columns.at(0).x + 10;
    CallOnQt([&] { QTest::mouseMove(browse->widget(), QPoint(x, frame.headingHeight / 2)); });
    PumpPending();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(10, seen[0].x);
    // With the mouse captured, the heading goes on getting motion after the pointer has moved onto
    // the data rows.
    name->heading->captureMouse(true);
    // Over the third row: the heading gets the point, below its lower edge.
    CallOnQt([&] { QTest::mouseMove(browse->widget(), QPoint(x, frame.headingHeight + 2 * frame.rowHeight + 1)); });
    PumpPending();
    ASSERT_EQ(2u, seen.size());
    // The heading's points count y upward from its lower edge, so a pointer below that edge has a
    // negative y.
    EXPECT_LT(seen[1].y, 0);
    name->heading->captureMouse(false);
    dialog_->destroy();
    CloseTable();
  });
}

TEST_F(BrowseTest, ASmallerBrowseShowsFewerRowsAndKeepsTheCursorRecord) {
  RunScenario([this] {
    OpenTable();
    GuiBrowsePtr browse = MakeBrowse();
    const int rows = browse->rowCount();
    for (int i = 0; i < rows - 1; ++i) Type(browse, Qt::Key_Down);  // the last row
    PumpPending();
    const long cursorRecord = RecNo();
    const Size size = browse->currentSize();
    browse->setSize({size.w, size.h / 2});
    // The new row count arrives some time after setSize, so the test waits for it before it looks
    // at the cursor.
    ASSERT_TRUE(testing::PumpUntil([&] { return browse->rowCount() < rows; }));
    PumpPending();
    EXPECT_EQ(cursorRecord, RecNo());
    // The cursor was on the last row, which no longer fits. The rows must move up so that its
    // record lands on the new last row.
    EXPECT_EQ(browse->rowCount(), browse->rowPos());
    EXPECT_EQ(static_cast<size_t>(browse->rowCount()), browse->lastFrame().columns.at(0).cells.size());
    dialog_->destroy();
    CloseTable();
  });
}

// Runs the record writer: another process stores `value` in field NUM of `record`.
int WriteInOtherProcess(const std::string& table, long record, long value) {
  std::vector<std::string> args = {VH_RECORD_WRITER, table, std::to_string(record), "2", std::to_string(value)};
  // The pointers lead into the strings of args, so args must neither change nor go away until the
  // process has been started. The list must end with a null pointer.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // Waiting for the exit means the write has been made before the caller refreshes. The result is
  // the writer's exit code, or -1 if it could not be started or did not exit normally.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(BrowseTest, RefreshShowsWhatAnotherProcessChangedInAShownRecord) {
  RunScenario([this] {
    OpenTable();
    const std::vector<long> order = ExpectedOrder();
    GuiBrowsePtr browse = MakeBrowse();
    // This is record 716, and it becomes 3716: both leave 2 when divided by 3, so the filter keeps
    // it. The index is on NAME, so the record also stays on row 3.
    const long third = order[2];
    auto numberOnRow = [&](int row) { return browse->lastFrame().columns.at(1).cells.at(row - 1).text; };
    EXPECT_EQ(std::to_string(third), AllTrim(numberOnRow(3)));
    // NUM stays not divisible by 3, so the record stays in the filter.
    ASSERT_EQ(0, WriteInOtherProcess(table(), third, third + 3000));
    browse->refreshAll();
    PumpPending();
    EXPECT_EQ(std::to_string(third + 3000), AllTrim(numberOnRow(3)));
    EXPECT_EQ(1, browse->rowPos());
    EXPECT_EQ(order[0], RecNo());
    dialog_->destroy();
    CloseTable();
  });
}

// A data area that stripes every other row and keeps the stripes on their
// records when the rows scroll, as the library's grids do.
class StripedArea : public GuiCellGroup {
 public:
  static constexpr long long kStripe = color::kRgbBit + 240 + 238 * 256 + 215 * 65536;
  // Tells which rows carry the stripes: the even ones while true, the odd ones while false.
  bool scrollOdd = true;

  Value drawCell(const Value& rows, bool repaint) override {
    Value result = GuiCellGroup::drawCell(rows, repaint);
    if (!rows.isArray()) return result;
    for (const Value& r : rows.array()->items) {
      const int row = r.intOr(0);
      if (getCell(row).isNil() || (row % 2 == 0) != scrollOdd) continue;
      // Rows that already have a foreground or background colour are left alone, so a colour block
      // wins over the stripe.
      if (cellForeground(row).isNil() && cellBackground(row).isNil()) setCellColor(row, Value(), Value(kStripe));
    }
    return result;
  }
  int scrollUp(int rows) override { return flip(GuiCellGroup::scrollUp(rows)); }
  int scrollDown(int rows) override { return flip(GuiCellGroup::scrollDown(rows)); }

 private:
  // An odd scroll moves a record from an even row to an odd one or back, so the striped parity
  // must change with it; after an even scroll it still fits. The count passes through unchanged
  // for the caller.
  int flip(int scrolled) {
    if (scrolled % 2 == 1) scrollOdd = !scrollOdd;
    return scrolled;
  }
};

TEST_F(BrowseTest, TwoLineHeadingsAndStripedColourBlocksInAPicture) {
  RunScenario([this] {
    OpenTable();
    GuiBrowsePtr browse = MakeBrowse([](GuiColumn& column) {
      column.dataArea = std::make_shared<StripedArea>();
      column.heading->setRowCount(2);
      // The field name must be read before the next line replaces the heading, since it decides
      // which texts the column gets.
      const bool name = column.presParam(colpp::kHeading).textOr("") == "NAME";
      column.setPresParam(colpp::kHeading, name ? "Name" : "Record");
      column.heading->setCell(2, name ? "of the record" : "number");
      // Numbers over 8000 in red, as a colour block would mark them.
      column.colorBlock = Value(NewBlock([](ValueList& args) {
        const Value& v = args.at(0);
        // The block serves both columns: the names are no numbers and get no colour. A red number
        // has just its foreground set.
        return v.isNumber() && v.num() > 8000 ? Value(NewArray({kRed, Value()})) : Value();
      }));
    });
    auto backgrounds = [&] {
      std::vector<bool> striped;
      const BrowseFrame frame = browse->lastFrame();
      for (const FrameCell& cell : frame.columns.at(0).cells)
        striped.push_back(cell.background == StripedArea::kStripe);
      return striped;
    };
    const std::vector<bool> first = backgrounds();
    ASSERT_GE(first.size(), 4u);
    for (size_t r = 0; r < first.size(); ++r) EXPECT_EQ(r % 2 == 1, first[r]) << "row " << r + 1;
    const BrowseFrame frame = browse->lastFrame();
    EXPECT_EQ((std::vector<std::string>{"Name", "of the record"}), frame.columns.at(0).heading);
    // A red number keeps its block's colour, striped row or not.
    int red = 0;
    for (const FrameCell& cell : frame.columns.at(1).cells) {
      // Row 4 holds record 8395, so at least one number is above 8000, and it sits on a striped
      // row. The check for four rows above makes sure it is shown.
      if (std::stol(cell.text) <= 8000) continue;
      EXPECT_EQ(kRed, cell.foreground) << cell.text;
      ++red;
    }
    EXPECT_GT(red, 0);
    SetAppFocus(Value(browse));
    PumpPending();

    const QString png = QDir::current().absoluteFilePath("browse_two_line_heading_stripes.png");
    // Widgets may be used on the Qt thread alone, so both the grab and the save run there and the
    // success flag is handed back.
    EXPECT_TRUE(CallOnQt([&] { return dialog_->widget()->grab().save(png); }));

    // One row down past the bottom: the stripes stay on their records.
    for (int i = 0; i < browse->rowCount(); ++i) Type(browse, Qt::Key_Down);
    PumpPending();
    const std::vector<bool> after = backgrounds();
    // As many downs as there are rows give one scroll: with 10 rows, nine reach row 10 and the
    // tenth moves the records up by one. A stripe from row 2 is now on row 1, so the odd rows are
    // striped.
    for (size_t r = 0; r < after.size(); ++r) EXPECT_EQ(r % 2 == 0, after[r]) << "row " << r + 1;
    dialog_->destroy();
    CloseTable();
  });
}

}  // namespace
}  // namespace rt::gui
