/*
 * Keeps the rows of a heading or data area as a vector of values with two colours each; callers
 * count rows from 1, the vector from 0. Edits to the rows end in changed(), which goes from the
 * weakly held column to its browse and asks for a paint, so nothing is painted here. Colours come
 * from setCellColor() or from drawCell(), which works them out anew with the column's block. The
 * pixel methods rely on the size and row height that place() stored.
 */
#include "runtime/gui/browse/guicellgroup.h"

#include <algorithm>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/browse/guibrowse.h"
#include "runtime/gui/browse/guicolumn.h"

namespace rt {

GuiCellGroup::GuiCellGroup(const Value& parent) : rows_(1) { setParent(parent); }

Value GuiCellGroup::parent() const {
  ObjectPtr column = parent_.lock();
  return column ? Value(column) : Value();
}

void GuiCellGroup::setParent(const Value& column) {
  // Anything but an object clears the link, so parent() then answers NIL.
  parent_ = column.isObject() ? column.object() : ObjectPtr();
}

bool GuiCellGroup::create(const Value& parentColumn, const Value&, gui::Point pos, gui::Size size, const Value&,
                          bool) {
  if (parentColumn.isObject()) setParent(parentColumn);
  pos_ = pos;
  size_ = size;
  return true;
}

int GuiCellGroup::rowCount() const { return static_cast<int>(rows_.size()); }

void GuiCellGroup::setRowCount(int rows) {
  // A negative count becomes 0. Shrinking drops the last rows with their contents; growing adds
  // empty ones.
  rows_.resize(static_cast<size_t>(std::max(rows, 0)));
  changed();
}

Value GuiCellGroup::getCell(int row) const {
  return row >= 1 && row <= rowCount() ? rows_[row - 1].value : Value();
}

void GuiCellGroup::setCell(int row, const Value& value) {
  if (row < 1) return;
  // Writing past the end grows the group: setCell(4, v) on one row leaves rows 2 and 3 empty.
  if (row > rowCount()) rows_.resize(row);
  rows_[row - 1].value = value;
  changed();
}

void GuiCellGroup::clearCells(int from) {
  // The rows are emptied but stay, so rowCount() is unchanged; a `from` below 1 clears them all.
  for (int row = std::max(from, 1); row <= rowCount(); ++row) rows_[row - 1] = Row{};
  changed();
}

void GuiCellGroup::setCellColor(int row, const Value& foreground, const Value& background) {
  if (row < 1 || row > rowCount()) return;
  rows_[row - 1].foreground = foreground;
  rows_[row - 1].background = background;
  changed();
}

Value GuiCellGroup::cellForeground(int row) const {
  return row >= 1 && row <= rowCount() ? rows_[row - 1].foreground : Value();
}

Value GuiCellGroup::cellBackground(int row) const {
  return row >= 1 && row <= rowCount() ? rows_[row - 1].background : Value();
}

Value GuiCellGroup::drawCell(const Value& rowsToDraw, bool) {
  auto column = std::dynamic_pointer_cast<GuiColumn>(parent_.lock());
  // Only the group that is the column's data area now consults the colour block; a heading just
  // has its colours reset.
  const bool data = column && column->dataArea.get() == this;
  auto draw = [&](int row) {
    if (row < 1 || row > rowCount()) return;
    Row& cells = rows_[row - 1];
    // Reset before the early returns, so a NIL value or a block result that is no array leaves the
    // normal colours. Colours set by setCellColor() are lost here too.
    cells.foreground = cells.background = Value();
    if (!data || !column->colorBlock.isBlock() || cells.value.isNil()) return;
    Value colours = Eval(column->colorBlock, cells.value);
    if (!colours.isArray()) return;
    cells.foreground = colours.array()->get(1);
    cells.background = colours.array()->get(2);
  };
  if (rowsToDraw.isArray()) {
    for (const Value& row : rowsToDraw.array()->items) draw(row.intOr(0));
  } else {
    draw(rowsToDraw.intOr(0));
  }
  changed();
  return Value(shared_from_this());
}

// Positive `rows` moves the contents up, negative down. The result is the distance asked for, even
// beyond the group: 8 on five rows empties them all and returns 8.
int GuiCellGroup::scroll(int rows) {
  const int count = rowCount();
  if (rows == 0 || count == 0) return 0;
  if (std::abs(rows) >= count) {
    std::fill(rows_.begin(), rows_.end(), Row{});
  } else if (rows > 0) {
    // With five rows and `rows` 2, rows 3 to 5 move to 1 to 3, then 4 and 5 are emptied.
    std::move(rows_.begin() + rows, rows_.end(), rows_.begin());
    std::fill(rows_.end() - rows, rows_.end(), Row{});
  } else {
    // With `rows` -2, rows 1 to 3 of five move to 3 to 5. The ranges overlap, so the move must run
    // from the back or it would overwrite row 3 before reading it.
    std::move_backward(rows_.begin(), rows_.end() + rows, rows_.end());
    std::fill(rows_.begin(), rows_.begin() - rows, Row{});
  }
  changed();
  return std::abs(rows);
}

// Negative counts become 0, so neither method can scroll the other way.
int GuiCellGroup::scrollUp(int rows) { return scroll(std::max(rows, 0)); }
int GuiCellGroup::scrollDown(int rows) { return scroll(-std::max(rows, 0)); }

Value GuiCellGroup::cellRect(int row) const {
  // Row 1 touches the upper edge, as y grows upwards: at height 100 with rows of 20, row 2 spans y
  // 60 to 80.
  const int top = size_.h - (row - 1) * rowHeight_;
  return NewArray({0, top - rowHeight_, size_.w, top});
}

int GuiCellGroup::cellFromPos(gui::Point pos) const {
  if (pos.y < 0 || pos.y >= size_.h || rowHeight_ <= 0) return 0;
  // The highest pixel is size_.h - 1: at height 100 with rows of 20, y 99 and 80 give row 1, y 79
  // gives row 2.
  const int row = (size_.h - 1 - pos.y) / rowHeight_ + 1;
  return row <= rowCount() ? row : 0;
}

int GuiCellGroup::rowHeight() const { return rowHeight_; }
gui::Point GuiCellGroup::currentPos() const { return pos_; }
gui::Size GuiCellGroup::currentSize() const { return size_; }

void GuiCellGroup::captureMouse(bool capture) {
  capture_ = capture;
  auto column = std::dynamic_pointer_cast<GuiColumn>(parent_.lock());
  if (auto browse = column ? column->browse() : nullptr) {
    auto self = std::static_pointer_cast<GuiCellGroup>(shared_from_this());
    // A release clears the browse's reference only while it still names this group, so it cannot
    // wipe out one that another group has set since.
    if (capture)
      browse->capture_ = self;
    else if (browse->capture_.lock() == self)
      browse->capture_.reset();
    browse->captureMouse(capture);  // pointer moves outside the browse reach the group too
  }
}

bool GuiCellGroup::hasCapture() const { return capture_; }

Value GuiCellGroup::motion(gui::Point pos) {
  return onMotion.isBlock() ? Eval(onMotion, gui::ToValue(pos), Value(), Value(shared_from_this())) : Value();
}

Value GuiCellGroup::lbDown(gui::Point pos) {
  Value result =
      onLbDown.isBlock() ? Eval(onLbDown, gui::ToValue(pos), Value(), Value(shared_from_this())) : Value();
  auto column = std::dynamic_pointer_cast<GuiColumn>(parent_.lock());
  // The column and the row are looked up after the slot has run, so they reflect what it changed.
  // The row is 0 when the press hit none.
  if (auto browse = column ? column->browse() : nullptr) browse->cellPressed(*this, cellFromPos(pos));
  return result;
}

void GuiCellGroup::place(gui::Point pos, gui::Size size, int rowHeight) {
  pos_ = pos;
  size_ = size;
  // At least 1, because cellFromPos() divides by it.
  rowHeight_ = std::max(rowHeight, 1);
}

void GuiCellGroup::changed() {
  auto column = std::dynamic_pointer_cast<GuiColumn>(parent_.lock());
  if (auto browse = column ? column->browse() : nullptr) browse->requestPaint();
}

}  // namespace rt
