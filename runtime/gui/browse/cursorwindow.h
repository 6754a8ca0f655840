#pragma once
// The rows a browse shows, as a window over a data source it can only walk:
// skip by n records, go to the top or to the bottom. The window holds no
// records itself; it knows how many rows are filled and which one holds the
// cursor, and tells its RowSource which rows to read and how the shown rows
// moved. Its work never depends on the size of the data source: each move
// costs at most a few skips per shown row.
//
// Invariant between calls: the source's record pointer is on the record of
// the cursor row. Code that moves the pointer otherwise calls refreshAll().
// Plain C++, no Qt: runs in the thread that owns the browse.

namespace rt::gui {

// What the window asks of the data source and of the rows that show it.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // Moves the record pointer by up to n records (negative: back); returns how
  // many it moved, with the sign of n. skip(0) re-reads the current record.
  virtual long skip(long n) = 0;
  virtual void goTop() = 0;
  virtual void goBottom() = 0;
  // Reads the record under the pointer into shown row `row` (1 = top).
  virtual void readRow(int row) = 0;
  // The shown rows move by n: n > 0 up (row 1 + n becomes row 1), n < 0 down.
  // Rows that move in are read afterwards.
  virtual void scrollRows(int n) = 0;
  // Rows `from` to the last show no record.
  virtual void clearRows(int from) = 0;
};

class CursorWindow {
 public:
  explicit CursorWindow(RowSource& source) : source_(source) {}
  CursorWindow(const CursorWindow&) = delete;
  CursorWindow& operator=(const CursorWindow&) = delete;

  // Rows the window can show; rows that do not fit are dropped, new ones
  // filled (the cursor keeps its record).
  void setRowCount(int rows);
  int rowCount() const { return rowCount_; }
  // Rows that hold a record (1 for an empty source: the end position).
  int filledRows() const { return filled_; }
  // The cursor row, 1 = top; 0 before the first fill.
  int rowPos() const { return rowPos_; }
  // True once the rows were filled (and not invalidated since).
  bool stable() const { return stable_; }

  // Fills the rows from the record under the pointer, placed on row 1.
  void start();
  // Moves the cursor n records through the source; rows scroll when the
  // cursor leaves the window. Returns the records moved.
  long moveBy(long n);
  // Turns a page: the cursor moves as many records as there are rows and
  // stays on its row. Near the end the rows show the last page whole (the
  // cursor on its record); at the end the cursor goes to the last row. The
  // same upwards with the first page.
  long pageDown();
  long pageUp();
  // Moves the cursor to shown row `row` (clamped to the filled rows).
  void moveToRow(int row);
  void goTop();
  void goBottom();
  // The pointer was put somewhere else (a position, a seek): fills the rows
  // around it, the cursor on its row if possible.
  void repositioned();
  // Re-reads every shown row around the record under the pointer, keeping
  // the cursor on its row (and the top of the table on row 1).
  void refreshAll();
  // Re-reads the cursor row only.
  void refreshCurrent();
  // The next move fills every row anew.
  void invalidate() { stable_ = false; }

 private:
  // Places the record under the pointer on row `wantRow` (or as close as the
  // source allows), reads every row and leaves the pointer on the cursor.
  // `moved`: records the pointer moved since the cursor row was `rowPos_`,
  // so the rows are reported scrolled; negative sentinel kUnknown when not known.
  void layOut(int wantRow, long moved);
  // Reads rows `from` to `to` (either direction) starting on `from` with the
  // pointer on its record; the pointer ends on `to`. False when the source
  // had fewer records than rows.
  bool readRows(int from, int to);
  // Scrolls in |shift| rows at one edge when the cursor moved past it by
  // `shift` rows; false when the source did not follow (then lay out anew).
  bool scrollIn(int shift);

  static constexpr long kUnknown = -(1L << 62);

  RowSource& source_;
  int rowCount_ = 0;
  int filled_ = 0;
  int rowPos_ = 0;
  bool stable_ = false;
};

}  // namespace rt::gui
