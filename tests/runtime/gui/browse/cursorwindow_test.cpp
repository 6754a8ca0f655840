// The cursor window over a source of numbered records, some hidden: which
// records the rows show after each move, what each move costs, and how the
// rows are reported scrolled.

#include "runtime/gui/browse/cursorwindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace rt::gui {
namespace {

// Records 1..n in order; hidden ones are skipped as a filter would. The
// skip stops on the first and the last record, as the program's skippers do.
class FakeSource : public RowSource {
 public:
  // Works out the visible order once. For 20 records with 3, 9 and 10 hidden it holds 17 entries,
  // and index 2 is record 4. The shown rows start at 0, meaning nothing has been read into them.
  FakeSource(int records, int rows, std::vector<int> hidden = {}) : hidden_(std::move(hidden)) {
    for (int r = 1; r <= records; ++r)
      if (!isHidden(r)) order_.push_back(r);
    shown_.assign(rows, 0);
  }

  long skip(long n) override {
    ++skips;
    // Without entries the upper limit of the clamp would be -1, below its lower limit, which
    // std::clamp does not allow.
    if (order_.empty()) return 0;
    // Stops at the ends and reports the distance really moved. With 17 entries and the pointer at
    // index 15, skip(5) stops at 16 and returns 1, which tells the window how many records were
    // left.
    const long to = std::clamp<long>(at_ + n, 0, static_cast<long>(order_.size()) - 1);
    const long moved = to - at_;
    at_ = to;
    return moved;
  }
  void goTop() override { at_ = 0; }
  void goBottom() override { at_ = order_.empty() ? 0 : static_cast<long>(order_.size()) - 1; }
  // Stores the record under the pointer as the content of that row, counted from 1. The pointer
  // does not move, so the window must have placed it first.
  void readRow(int row) override {
    ++reads;
    if (row > static_cast<int>(shown_.size())) shown_.resize(row);
    shown_[row - 1] = order_.empty() ? -1 : order_[at_];  // -1: the end position of an empty source
  }
  void scrollRows(int n) override {
    // Adds up signed amounts, so a test sees the net scroll of a move, whether it was reported in
    // one call or several.
    scrolled += n;
    std::vector<int> moved(shown_.size(), 0);
    // A positive n moves the records up: 1 2 4 5 scrolled by 1 becomes 2 4 5 0. The 0 marks a row
    // that must be read anew, so a forgotten read shows up in the expected rows.
    for (int i = 0; i < static_cast<int>(shown_.size()); ++i)
      if (i + n >= 0 && i + n < static_cast<int>(shown_.size())) moved[i] = shown_[i + n];
    shown_ = moved;
  }
  void clearRows(int from) override {
    for (int i = from - 1; i < static_cast<int>(shown_.size()); ++i) shown_[i] = 0;
  }

  // The record under the pointer.
  int current() const { return order_.empty() ? -1 : order_[at_]; }
  // Hides record `r` (as another user deleting it would).
  void hide(int r) {
    std::erase(order_, r);
    // Keeps the index within the shortened order: if the last record goes while the pointer is on
    // it, the pointer rests on the new last one.
    at_ = std::min<long>(at_, static_cast<long>(order_.size()) - 1);
  }
  const std::vector<int>& shown() const { return shown_; }
  // The source is not told about a new row count by the window, so a test that changes the count
  // sets it here as well.
  void resizeShown(int rows) { shown_.resize(rows); }

  // The counters run on from one move to the next; a test that measures a single move sets them to
  // 0 first.
  int skips = 0;
  int reads = 0;
  int scrolled = 0;

 private:
  bool isHidden(int r) const { return std::find(hidden_.begin(), hidden_.end(), r) != hidden_.end(); }
  std::vector<int> hidden_;
  std::vector<int> order_;  // the visible records in order
  long at_ = 0;             // index into order_
  std::vector<int> shown_;  // record a row, 0 none
};

// The rows as "top..bottom" of what they show, for readable expectations.
std::string Rows(const FakeSource& source, const CursorWindow& window) {
  std::string text;
  // Stops at filledRows, so rows past the end of a short source do not appear in the text.
  for (int i = 0; i < window.filledRows(); ++i) text += (i ? " " : "") + std::to_string(source.shown()[i]);
  return text;
}

struct Step {
  const char* name;
  std::function<void(CursorWindow&)> move;
  int cursorRow;
  const char* rows;
};

// Runs the steps on one window, each starting from the state the last one left. After a move it
// checks the cursor row, the records shown and that the source's pointer is back on the cursor's
// record, since filling other rows moves it away.
void RunSteps(FakeSource& source, CursorWindow& window, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    step.move(window);
    EXPECT_EQ(step.cursorRow, window.rowPos()) << step.name;
    EXPECT_EQ(step.rows, Rows(source, window)) << step.name;
    // The pointer stays on the cursor row's record.
    EXPECT_EQ(source.shown()[window.rowPos() - 1], source.current()) << step.name;
  }
}

auto Down = [](CursorWindow& w) { w.moveBy(1); };
auto Up = [](CursorWindow& w) { w.moveBy(-1); };
auto PgDn = [](CursorWindow& w) { w.pageDown(); };
auto PgUp = [](CursorWindow& w) { w.pageUp(); };
auto Top = [](CursorWindow& w) { w.goTop(); };
auto Bottom = [](CursorWindow& w) { w.goBottom(); };

TEST(CursorWindowTest, KeysMoveTheCursorAndTheRows) {
  FakeSource source(20, 4, {3, 9, 10});  // order: 1 2 4 5 6 7 8 11 12 ... 20
  CursorWindow window(source);
  window.setRowCount(4);
  // The long skips show both ways of scrolling. Skip 9 goes from index 0 to index 9, record 13,
  // which comes in at the bottom on row 4. Skip -6 goes back to index 3, record 5, which is above
  // the rows and so comes in at the top on row 1.
  RunSteps(source, window,
           {
               {"start", [](CursorWindow& w) { w.start(); }, 1, "1 2 4 5"},
               {"up at the top", Up, 1, "1 2 4 5"},
               {"down", Down, 2, "1 2 4 5"},
               {"down", Down, 3, "1 2 4 5"},
               {"down", Down, 4, "1 2 4 5"},
               {"down scrolls", Down, 4, "2 4 5 6"},
               {"page down keeps the row", PgDn, 4, "7 8 11 12"},
               {"page up", PgUp, 4, "2 4 5 6"},
               {"up", Up, 3, "2 4 5 6"},
               {"page up near the top: the first record", PgUp, 1, "1 2 4 5"},
               {"page up at the top", PgUp, 1, "1 2 4 5"},
               {"bottom", Bottom, 4, "17 18 19 20"},
               {"down at the bottom", Down, 4, "17 18 19 20"},
               {"up", Up, 3, "17 18 19 20"},
               {"page down at the last page: the last row", PgDn, 4, "17 18 19 20"},
               {"page up", PgUp, 4, "13 14 15 16"},
               {"top", Top, 1, "1 2 4 5"},
               {"skip 9", [](CursorWindow& w) { w.moveBy(9); }, 4, "8 11 12 13"},
               {"skip -6 scrolls down", [](CursorWindow& w) { w.moveBy(-6); }, 1, "5 6 7 8"},
               {"row 3", [](CursorWindow& w) { w.moveToRow(3); }, 3, "5 6 7 8"},
           });
}

TEST(CursorWindowTest, ASourceShorterThanTheRows) {
  // With 3 records for 5 rows nothing can scroll, so page down and page up just take the cursor to
  // the last and the first record.
  FakeSource source(3, 5);
  CursorWindow window(source);
  window.setRowCount(5);
  RunSteps(source, window,
           {
               {"start", [](CursorWindow& w) { w.start(); }, 1, "1 2 3"},
               {"page down", PgDn, 3, "1 2 3"},
               {"down at the end", Down, 3, "1 2 3"},
               {"page up", PgUp, 1, "1 2 3"},
               {"bottom", Bottom, 3, "1 2 3"},
           });
  EXPECT_EQ(3, window.filledRows());
}

TEST(CursorWindowTest, AnEmptySourceShowsItsEndPosition) {
  FakeSource source(0, 3);
  CursorWindow window(source);
  window.setRowCount(3);
  window.start();
  using Move = std::function<void(CursorWindow&)>;
  for (const Move& move : {Move(Down), Move(Up), Move(PgDn), Move(PgUp), Move(Top), Move(Bottom)}) {
    move(window);
    // One row counts as filled even without records: it shows the end position, which the source
    // stores as -1. No move may take the cursor off it.
    EXPECT_EQ(1, window.filledRows());
    EXPECT_EQ(1, window.rowPos());
  }
}

TEST(CursorWindowTest, MovesCostTheRowsNotTheSource) {
  FakeSource source(1000000, 30);
  CursorWindow window(source);
  window.setRowCount(30);
  window.start();
  // From the last row another down has to scroll, and that must cost one read and one skip, not a
  // new read of all 30 rows.
  window.moveBy(29);  // to the last row
  struct Cost {
    const char* name;
    std::function<void(CursorWindow&)> move;
    int maxReads, maxSkips;
  };
  for (const Cost& cost : std::vector<Cost>{{"down at the bottom", Down, 1, 1},
                                            {"down inside", [](CursorWindow& w) { w.moveBy(-1); }, 1, 1},
                                            {"page down", PgDn, 30, 3 * 30},
                                            {"bottom", Bottom, 30, 3 * 30},
                                            {"page up", PgUp, 30, 3 * 30}}) {
    // Leaves out the cost of start and of the earlier moves. The limits grow with the 30 rows, at
    // most 90 skips, and not with the million records.
    source.reads = source.skips = 0;
    cost.move(window);
    EXPECT_LE(source.reads, cost.maxReads) << cost.name;
    EXPECT_LE(source.skips, cost.maxSkips) << cost.name;
  }
}

TEST(CursorWindowTest, ScrollsAreReportedByTheRowsTheRecordsMoved) {
  FakeSource source(50, 5);
  CursorWindow window(source);
  window.setRowCount(5);
  window.start();
  struct Case {
    const char* name;
    std::function<void(CursorWindow&)> move;
    int scrolled;
  };
  // The cursor starts on record 1. Down and four more reach record 6, one past the rows 1 to 5.
  // Page down then shows 7 to 11 with the cursor on 11, and seven up reach record 4, three above
  // the top row, hence -3. Going to the top reports no scroll.
  for (const Case& c : std::vector<Case>{{"down inside the rows", Down, 0},
                                         {"four down: one past the bottom", [](CursorWindow& w) { w.moveBy(4); }, 1},
                                         {"page down", PgDn, 5},
                                         {"seven up past the top", [](CursorWindow& w) { w.moveBy(-7); }, -3},
                                         {"top: not known", Top, 0}}) {
    source.scrolled = 0;
    c.move(window);
    EXPECT_EQ(c.scrolled, source.scrolled) << c.name;
  }
}

TEST(CursorWindowTest, RefreshShowsRecordsThatWentAwayNoMore) {
  FakeSource source(10, 4);
  CursorWindow window(source);
  window.setRowCount(4);
  window.start();
  window.moveBy(1);  // cursor on record 2, row 2
  // The rows show 1 2 3 4 at this point. The refresh must close the gap with record 5 and keep the
  // cursor on record 2.
  source.hide(3);
  window.refreshAll();
  EXPECT_EQ("1 2 4 5", Rows(source, window));
  EXPECT_EQ(2, window.rowPos());
}

TEST(CursorWindowTest, FewerRowsKeepTheCursorRecord) {
  FakeSource source(10, 6);
  CursorWindow window(source);
  window.setRowCount(6);
  window.start();
  window.moveBy(4);  // record 5 on row 5
  // Record 5 would fall below three rows, so the rows must move up by two to show 3 4 5. The
  // source is cut down afterwards, so its rows 4 and 5 still exist while the window changes.
  window.setRowCount(3);
  source.resizeShown(3);
  EXPECT_EQ(3, window.rowPos());
  EXPECT_EQ("3 4 5", Rows(source, window));
}

}  // namespace
}  // namespace rt::gui
