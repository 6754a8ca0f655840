/*
 * Keeps the shown rows in step with a record pointer that can only be skipped. A move first skips
 * the pointer, then picks the least work: read one row if the cursor stays inside the filled rows,
 * scroll a few in at an edge through scrollIn, or fill everything through layOut. While stable_ is
 * false the rows cannot be relied on, so moves begin with a full fill.
 */
#include "runtime/gui/browse/cursorwindow.h"

#include <algorithm>
#include <cstdlib>

namespace rt::gui {

void CursorWindow::setRowCount(int rows) {
  rows = std::max(rows, 0);
  if (rows == rowCount_) return;
  rowCount_ = rows;
  // The pointer has not moved, so `moved` is 0. Shrinking from 10 rows to 5 with the cursor on row
  // 8 puts it on row 5 and, in mid-table, scrolls the rows up by 3.
  if (stable_) layOut(std::min(rowPos_, rows), 0);
}

void CursorWindow::start() {
  rowPos_ = 0;
  layOut(1, kUnknown);
}

long CursorWindow::moveBy(long n) {
  if (!stable_) repositioned();
  if (n == 0 || rowCount_ == 0) return 0;
  const long moved = source_.skip(n);
  if (moved == 0) return 0;
  const long target = rowPos_ + moved;
  if (target >= 1 && target <= filled_) {
    rowPos_ = static_cast<int>(target);
    source_.readRow(rowPos_);
    return moved;
  }
  if (filled_ == rowCount_) {
    // How far the target lies outside the window: with 10 rows, target 12 gives 2 and target 0
    // gives -1.
    const long shift = target > rowCount_ ? target - rowCount_ : target - 1;
    if (std::labs(shift) < rowCount_ && scrollIn(static_cast<int>(shift))) return moved;
  }
  layOut(static_cast<int>(std::clamp<long>(target, 1, rowCount_)), moved);
  return moved;
}

long CursorWindow::pageDown() {
  if (!stable_) repositioned();
  if (rowCount_ == 0) return 0;
  const long moved = source_.skip(rowCount_);
  if (moved == 0) return rowPos_ < filled_ ? moveBy(filled_ - rowPos_) : 0;
  layOut(rowPos_, moved);
  return moved;
}

long CursorWindow::pageUp() {
  if (!stable_) repositioned();
  if (rowCount_ == 0) return 0;
  const long moved = source_.skip(-rowCount_);
  if (moved == 0) return rowPos_ > 1 ? moveBy(1 - rowPos_) : 0;
  layOut(rowPos_, moved);
  return moved;
}

void CursorWindow::moveToRow(int row) {
  if (!stable_) repositioned();
  // The inner max keeps the upper bound at 1 or more, as std::clamp needs, when no row is filled.
  moveBy(std::clamp(row, 1, std::max(filled_, 1)) - rowPos_);
}

void CursorWindow::goTop() {
  source_.goTop();
  layOut(1, kUnknown);
}

void CursorWindow::goBottom() {
  source_.goBottom();
  layOut(rowCount_, kUnknown);
}

void CursorWindow::repositioned() { layOut(std::max(rowPos_, 1), kUnknown); }

void CursorWindow::refreshAll() {
  source_.skip(0);
  layOut(std::max(rowPos_, 1), stable_ ? 0 : kUnknown);
}

void CursorWindow::refreshCurrent() {
  if (!stable_) {
    repositioned();
    return;
  }
  source_.skip(0);
  source_.readRow(rowPos_);
}

void CursorWindow::layOut(int wantRow, long moved) {
  if (rowCount_ == 0) {
    filled_ = rowPos_ = 0;
    stable_ = false;
    return;
  }
  wantRow = std::clamp(wantRow, 1, rowCount_);
  // Record offsets are counted from the record under the pointer (0).
  const long top = source_.skip(-(wantRow - 1));
  const long below = source_.skip(rowCount_ - 1);
  const long last = top + below;
  long first = top;
  bool onLast = true;
  if (below < rowCount_ - 1) {  // the source ends early: show the last rows whole
    first = last + source_.skip(-(rowCount_ - 1));
    onLast = false;
  }
  const int rows = static_cast<int>(last - first + 1);
  const int cursor = static_cast<int>(1 - first);
  if (moved != kUnknown && rowPos_ > 0) {
    // A page down of 10 records with the cursor staying on row 4 gives 10 - 4 + 4 = 10 rows up.
    const long shift = moved - cursor + rowPos_;
    if (shift != 0) source_.scrollRows(static_cast<int>(std::clamp<long>(shift, -rowCount_, rowCount_)));
  }
  // Reading starts at the end where the pointer already stands, which saves a walk across the
  // window.
  if (onLast) {
    readRows(rows, 1);
    source_.skip(cursor - 1);
  } else {
    readRows(1, rows);
    source_.skip(-(rows - cursor));
  }
  if (rows < rowCount_) source_.clearRows(rows + 1);
  filled_ = rows;
  rowPos_ = cursor;
  stable_ = true;
}

bool CursorWindow::readRows(int from, int to) {
  const int step = to >= from ? 1 : -1;
  source_.readRow(from);
  for (int row = from + step; row != to + step; row += step) {
    if (source_.skip(step) != step) return false;
    source_.readRow(row);
  }
  return true;
}

bool CursorWindow::scrollIn(int shift) {
  const int count = std::abs(shift);
  // The pointer is on the new cursor record, the last (shift > 0) or first
  // row to come in; walk to the other end first.
  const long toFar = shift > 0 ? -(count - 1) : count - 1;
  const long walked = toFar == 0 ? 0 : source_.skip(toFar);
  if (walked != toFar) {
    // Puts the pointer back on the new cursor record, where moveBy's layOut expects it.
    source_.skip(-walked);
    return false;
  }
  // Scroll before reading, so the rows read next land in the places just freed.
  source_.scrollRows(shift);
  const bool whole = shift > 0 ? readRows(rowCount_ - count + 1, rowCount_) : readRows(count, 1);
  rowPos_ = shift > 0 ? rowCount_ : 1;
  if (!whole) {
    stable_ = false;  // the source changed under the rows: fill them anew
    repositioned();
  }
  return true;
}

}  // namespace rt::gui
