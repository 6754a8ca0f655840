/*
 * Joins the columns, the row window, the program's data blocks and the native widget. Moves go
 * through window_, which calls back skip, readRow and scrollRows here; readRow fills the cells
 * from the columns' dataLink blocks. requestPaint posts a paint event, and publish then lays out
 * the columns, fills missing rows, draws the cells read since the last time and hands a finished
 * frame to the widget. Keys, mouse and scroll bars mostly end in navigate. The frozen lists hold
 * numbers in columns_, while colPos_ counts in navigationOrder, so the two must not be mixed.
 */
#include "runtime/gui/browse/guibrowse.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <algorithm>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/transform.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/browse/browsewidget_qt.h"
#include "runtime/gui/browse/cellimage.h"
#include "runtime/gui/colors_qt.h"
#include "runtime/gui/fonts_qt.h"
#include "runtime/gui/window_qt.h"

namespace rt {
namespace {

constexpr int kCellPadding = 4;  // pixels around a text line in a row
constexpr int kMaxAutoChars = 40;
constexpr long long kRgb = gui::color::kRgbBit;
constexpr long long kDefaultHeadingBackground = kRgb + 0xF0F0F0;
constexpr long long kDefaultHilite = kRgb + 0 + 120 * 256 + 215 * 65536;
constexpr long long kDefaultBlur = kRgb + 220 + 235 * 256 + 255 * 65536;

// Any value that is not a number, such as a parameter that was not set, gives the fallback.
// buildFrame chains these: a cell's own colour, then the column's, then the browse's, then a fixed
// default.
long long colourOr(const Value& colour, long long fallback) {
  return colour.isNumber() ? static_cast<long long>(colour.num()) : fallback;
}

// The text a cell shows for its value.
std::string cellText(const Value& value) { return value.isText() ? value.text() : Transform(value, ""); }

int alignment(const Value& id) {
  int n = id.intOr(0);
  return n == colpp::kAlignCentre ? 1 : n == colpp::kAlignRight ? 2 : 0;
}

Value rowAndColumn(int row, int column) { return NewArray({row, column}); }

Value numberList(const std::vector<int>& numbers) {
  ArrayPtr list = NewArray();
  for (int n : numbers) list->items.push_back(n);
  return list;
}

// Drops numbers out of range and repeats, keeping the order of first mention: {3, 0, 3, 1} with 4
// columns gives 3, 1. The users of the frozen lists index columns_ with these numbers unchecked,
// so this filter has to come first.
std::vector<int> columnNumbers(const Value& list, int count) {
  std::vector<int> numbers;
  if (!list.isArray()) return numbers;
  for (const Value& v : list.array()->items) {
    int n = v.intOr(0);
    if (n >= 1 && n <= count && std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
  }
  return numbers;
}

}  // namespace

GuiBrowse::GuiBrowse(const Value& parent, const Value& owner, gui::Point pos, gui::Size size,
                     const Value& presParams, bool visible)
    : Window(parent, owner, pos, size, presParams, visible) {
  tabStop = true;
  programKeysFirst(true);
}

GuiBrowse::~GuiBrowse() = default;

QWidget* GuiBrowse::makeWidget(QWidget* parentWidget) {
  // The widget takes a weak reference to the browse and a copy of softTrack, so a later change of
  // softTrack does not reach a widget already made.
  auto* widget = new gui::BrowseWidget(parentWidget, std::static_pointer_cast<Window>(shared_from_this()), softTrack);
  widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  // A new widget has an empty frame and shows nothing useful until one is published.
  requestPaint();
  return widget;
}

// Code blocks may hold references to the browse itself; dropping them here breaks such cycles so
// that the object can be freed.
void GuiBrowse::released() {
  capture_.reset();
  for (Value* block : {&skipBlock, &goTopBlock, &goBottomBlock, &phyPosBlock, &firstPosBlock, &lastPosBlock,
                       &posBlock, &goPosBlock, &onItemMarked, &onItemSelected})
    *block = Value();
}

// ---- columns ----

Value GuiBrowse::addColumn(const Value& columnValue) {
  // A value that is no GuiColumn is refused with nil and changes nothing.
  auto column = columnValue.as<GuiColumn>();
  if (!column) return Value();
  auto self = std::static_pointer_cast<GuiBrowse>(shared_from_this());
  column->attach(self);
  columns_.push_back(column);
  if (!column->created()) column->create();
  // The first column added gets the cursor; 0 stands for a browse without columns.
  if (colPos_ == 0) colPos_ = 1;
  // The new column has no cells yet, so the next publish has to read every row again.
  window_.invalidate();
  requestPaint();
  return columnValue;
}

// `n` counts in the order the columns were added, not in the order they are shown.
Value GuiBrowse::getColumn(int n) const {
  return n >= 1 && n <= colCount() ? Value(columns_[n - 1]) : Value();
}

Value GuiBrowse::leftFrozen() const { return numberList(leftFrozen_); }
Value GuiBrowse::rightFrozen() const { return numberList(rightFrozen_); }

Value GuiBrowse::setLeftFrozen(const Value& list) { return setFrozen(leftFrozen_, rightFrozen_, list); }
Value GuiBrowse::setRightFrozen(const Value& list) { return setFrozen(rightFrozen_, leftFrozen_, list); }

Value GuiBrowse::setFrozen(std::vector<int>& side, std::vector<int>& other, const Value& list) {
  Value old = numberList(side);
  side = columnNumbers(list, colCount());
  // A column can be frozen on one side only, and the latest call wins: with 3 and 4 frozen right,
  // freezing 3 on the left leaves 4 on the right.
  std::erase_if(other, [&](int n) { return std::ranges::count(side, n) > 0; });
  arrangeColumns();
  return old;
}

// The columns as shown from left to right. With 5 columns, 3 frozen left and 1 frozen right, the
// order is 3, 2, 4, 5, 1. colPos_ and the frame's cursorColumn are places in this list, counted
// from 1.
std::vector<GuiColumnPtr> GuiBrowse::navigationOrder() const {
  std::vector<GuiColumnPtr> order;
  for (int n : leftFrozen_) order.push_back(columns_[n - 1]);
  for (int n = 1; n <= colCount(); ++n)
    if (!std::ranges::count(leftFrozen_, n) && !std::ranges::count(rightFrozen_, n)) order.push_back(columns_[n - 1]);
  for (int n : rightFrozen_) order.push_back(columns_[n - 1]);
  return order;
}

// Counts from 1, as colPos_ does; code that indexes navigationOrder subtracts 1.
int GuiBrowse::scrollableFirst() const { return static_cast<int>(leftFrozen_.size()) + 1; }

void GuiBrowse::arrangeColumns() {
  const int scrollable = colCount() - static_cast<int>(leftFrozen_.size() + rightFrozen_.size());
  // One scrollable column at least stays in view: with 5 of them firstScroll_ runs from 0 to 4.
  // When every column is frozen the inner max gives 0, which keeps the bounds valid.
  firstScroll_ = std::clamp(firstScroll_, 0, std::max(0, scrollable - 1));
  requestPaint();
}

void GuiBrowse::invalidateRect() { requestPaint(); }

// ---- geometry ----

void GuiBrowse::measure() {
  const std::string font = presParam(gui::pp::kFont).textOr("");
  struct Metrics {
    int charWidth = 8, lineHeight = 16, scrollBar = 16;
  };
  // Font metrics and the style are read in the Qt thread, and this thread waits for the answer.
  // The font name is captured by value for the trip.
  Metrics m = gui::CallOnQt([font] {
    QFontMetrics fm(gui::FontFromCompoundName(font));
    return Metrics{std::max(1, fm.averageCharWidth()), fm.height(),
                   QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent)};
  });
  charWidth_ = m.charWidth;
  lineHeight_ = m.lineHeight;
  scrollBarExtent_ = m.scrollBar;
  measured_ = true;
}

// The width in characters comes from the column's own setting or, failing that, from the longest
// heading line and the first data row, kept between 4 and kMaxAutoChars. With 8 pixel characters,
// 12 of them give 12 * 8 + 2 * 4 = 104 pixels. For image columns the data cell is left out, as its
// value is not shown as text.
int GuiBrowse::initialWidth(const GuiColumn& column) const {
  Value chars = column.presParam(colpp::kWidth);
  int n = chars.isNumber() ? chars.intOr(0) : 0;
  if (n <= 0) {
    n = static_cast<int>(column.presParam(colpp::kHeading).textOr("").size());
    for (int line = 2; line <= column.heading->rowCount(); ++line)
      n = std::max(n, static_cast<int>(cellText(column.heading->getCell(line)).size()));
    if (!column.showsImages()) n = std::max(n, static_cast<int>(cellText(column.dataArea->getCell(1)).size()));
    n = std::clamp(n, 4, kMaxAutoChars);
  }
  return n * charWidth_ + 2 * kCellPadding;
}

// Where the scrolling area starts: right of the left frozen columns and above the horizontal bar.
// Places in this class count y upwards from the bottom edge, unlike those in the frame.
gui::Point GuiBrowse::backgroundPos() const {
  int left = 0;
  for (int n : leftFrozen_) left += columns_[n - 1]->currentSize().w;
  return {left, hScroll ? scrollBarExtent_ : 0};
}

// The offset is zero or negative: with firstScroll_ at 2 and columns 100 and 80 wide scrolled off,
// x is -180.
gui::Point GuiBrowse::scrollBackgroundPos() const {
  const auto order = navigationOrder();
  const int first = scrollableFirst() - 1;
  int offset = 0;
  for (int i = first; i < first + firstScroll_ && i < colCount(); ++i) offset -= order[i]->currentSize().w;
  return {offset, 0};
}

int GuiBrowse::columnX(int index) const {
  const GuiColumn& column = *navigationOrder()[index];
  const int first = scrollableFirst() - 1;
  const int last = colCount() - static_cast<int>(rightFrozen_.size());
  // Frozen columns are placed directly on the browse, so their own x is the answer. A scrollable
  // one adds both backgrounds: 60 for the frozen part, -100 scrolled off and its own x of 100 give
  // 60.
  if (index < first || index >= last) return column.currentPos().x;
  return backgroundPos().x + scrollBackgroundPos().x + column.currentPos().x;
}

std::pair<int, int> GuiBrowse::scrollRegion() const {
  int right = currentSize().w - (vScroll ? scrollBarExtent_ : 0);
  // Needs the places layOut gave: the leftmost right frozen column ends the region, or else the
  // vertical bar or the browse's edge does.
  for (int n : rightFrozen_) right = std::min(right, columns_[n - 1]->currentPos().x);
  return {backgroundPos().x, right};
}

// Works out heights, the number of rows and the column places from the current size and settings.
// It can read data too: for stable rows a changed row count makes window_ fill them again.
void GuiBrowse::layOut() {
  const gui::Size size = currentSize();
  const int hBar = hScroll ? scrollBarExtent_ : 0;
  const int vBar = vScroll ? scrollBarExtent_ : 0;
  int headingRows = 1;
  rowHeight_ = lineHeight_ + kCellPadding;
  int headingPixels = 0;
  for (const auto& column : columns_) {
    headingRows = std::max(headingRows, column->heading->rowCount());
    // Where several columns set a row height, the last one added decides; for headings the tallest
    // setting wins.
    if (column->presParam(colpp::kRowHeight).isNumber()) rowHeight_ = column->presParam(colpp::kRowHeight).intOr(20);
    if (column->presParam(colpp::kHeadingHeight).isNumber())
      headingPixels = std::max(headingPixels, column->presParam(colpp::kHeadingHeight).intOr(0));
  }
  rowHeight_ = std::max(rowHeight_, 1);
  // A heading height that is set can enlarge the heading but not make it smaller than its text
  // lines need.
  headingHeight_ = std::max(headingPixels, headingRows * lineHeight_ + kCellPadding);
  const int dataHeight = std::max(0, size.h - headingHeight_ - hBar);
  // Whole rows only: a height of 300 with a heading of 20, no bar and rows of 20 gives 14. Without
  // columns there is nothing to read into, so the window gets no rows.
  window_.setRowCount(columns_.empty() ? 0 : dataHeight / rowHeight_);

  const auto order = navigationOrder();
  const int first = scrollableFirst() - 1;
  const int last = colCount() - static_cast<int>(rightFrozen_.size());
  // A column without a width takes it from its heading and first row once
  // the rows are read.
  for (const auto& column : columns_)
    if (!column->hasWidth() && window_.stable()) column->size_.w = initialWidth(*column);
  // Before the rows are stable a missing width is estimated here without being stored, as the
  // first row may still bring a longer text.
  auto widthOf = [this](const GuiColumn& column) {
    return column.hasWidth() ? column.currentSize().w : initialWidth(column);
  };
  int rightWidth = 0;
  for (int i = last; i < colCount(); ++i) rightWidth += widthOf(*order[i]);
  int x = 0;
  for (int i = 0; i < colCount(); ++i) {
    GuiColumn& column = *order[i];
    if (i == first) x = 0;  // scrollable columns count from the scrolling background
    // Has to follow the test above: with no scrollable column first equals last, and this place
    // must win over the 0.
    if (i == last) x = size.w - vBar - rightWidth;
    const int w = widthOf(column);
    column.place({x, 0}, dataHeight + headingHeight_);
    // The heading lies above the data area because y counts upwards here.
    column.heading->place({0, dataHeight}, {w, headingHeight_}, lineHeight_);
    column.dataArea->place({0, 0}, {w, dataHeight}, rowHeight_);
    x += w;
  }
}

// ---- painting ----

void GuiBrowse::requestPaint() {
  // One pending event is enough for any number of changes. If publish runs directly before the
  // event arrives, it clears the flag and the event then does nothing.
  if (paintPending_) return;
  paintPending_ = true;
  post(gui::event::kPaint);
}

// Brings everything up to date and sends a frame. The order matters: metrics before layout, layout
// before reading since it sets the row count, and reading before the cells are drawn and copied.
void GuiBrowse::publish() {
  paintPending_ = false;
  if (status() != gui::kCreated) return;
  if (!measured_) measure();
  layOut();
  if (!window_.stable() && !columns_.empty() && window_.rowCount() > 0) {
    window_.start();
    layOut();  // columns without a width take it from the first row
  }
  if (!rowsRead_.empty()) {
    // A row can be read more than once between two frames; sorting brings repeats together for
    // unique, so each is drawn once.
    std::ranges::sort(rowsRead_);
    rowsRead_.erase(std::unique(rowsRead_.begin(), rowsRead_.end()), rowsRead_.end());
    Value rows = numberList(rowsRead_);
    // Emptied before the drawing, so that rows read meanwhile are kept for the next frame instead
    // of being lost.
    rowsRead_.clear();
    for (const auto& column : columns_) column->dataArea->drawCell(rows, true);
  }
  paintPending_ = false;  // the drawing above changed the cells that are shown now
  gui::BrowseFrame frame = buildFrame();
  {
    // lastFrame reads the copy under the same lock, so a caller in another thread does not see a
    // half written frame.
    std::lock_guard lock(frameMutex_);
    frame_ = frame;
  }
  widgetOp([frame = std::move(frame)](QWidget* w) {
    if (auto* browse = dynamic_cast<gui::BrowseWidget*>(w)) browse->setFrame(frame);
  });
}

// Gathers values for the widget in this thread, because it evaluates the position blocks and turns
// cell values into text or pictures. It expects layOut to have run, as it uses the places and
// sizes set there.
gui::BrowseFrame GuiBrowse::buildFrame() const {
  gui::BrowseFrame frame;
  const gui::Size size = currentSize();
  frame.font = presParam(gui::pp::kFont).textOr("");
  frame.headingHeight = headingHeight_;
  frame.rowHeight = rowHeight_;
  frame.dataBottom = size.h - (hScroll ? scrollBarExtent_ : 0);
  const long long foreground = colourOr(presParam(gui::pp::kForeground), gui::color::kBlack);
  const long long background = colourOr(presParam(gui::pp::kBackground), gui::color::kWhite);
  frame.background = colourOr(areaBackground, background);
  frame.hiliteForeground = colourOr(presParam(browsepp::kHiliteForeground), gui::color::kWhite);
  frame.hiliteBackground = colourOr(presParam(browsepp::kHiliteBackground), kDefaultHilite);
  frame.hiliteBlurForeground = colourOr(presParam(browsepp::kBlurForeground), gui::color::kBlack);
  frame.hiliteBlurBackground = colourOr(presParam(browsepp::kBlurBackground), kDefaultBlur);
  frame.rowLines = presParam(browsepp::kRowLines).intOr(0) != 0;
  frame.columnLines = presParam(browsepp::kColumnLines).intOr(0) != 0;

  const auto order = navigationOrder();
  const int first = scrollableFirst() - 1;
  const int last = colCount() - static_cast<int>(rightFrozen_.size());
  const auto [clipLeft, clipRight] = scrollRegion();
  const int filled = window_.filledRows();
  for (int i = 0; i < colCount(); ++i) {
    const GuiColumn& column = *order[i];
    gui::FrameColumn out;
    const bool scrollable = i >= first && i < last;
    out.x = columnX(i);
    out.width = column.currentSize().w;
    // Scrollable columns are cut at the scrolling region's edges; a frozen column is limited by
    // its own edges alone.
    out.clipLeft = scrollable ? clipLeft : out.x;
    out.clipRight = scrollable ? clipRight : out.x + out.width;
    for (int line = 1; line <= column.heading->rowCount(); ++line) {
      Value cell = column.heading->getCell(line);
      // Only the first line falls back to the column's heading parameter, and only while its cell
      // is nil; an empty text in the cell stays empty.
      out.heading.push_back(line == 1 && cell.isNil() ? column.presParam(colpp::kHeading).textOr("") : cellText(cell));
    }
    out.headingForeground = colourOr(column.presParam(colpp::kHeadingForeground), gui::color::kBlack);
    out.headingBackground = colourOr(column.presParam(colpp::kHeadingBackground), kDefaultHeadingBackground);
    out.headingAlign = alignment(column.presParam(colpp::kHeadingAlign));
    out.dataAlign = alignment(column.presParam(colpp::kDataAlign));
    const long long cellForeground = colourOr(column.presParam(gui::pp::kForeground), foreground);
    const long long cellBackground = colourOr(column.presParam(gui::pp::kBackground), background);
    out.images = column.showsImages();
    const auto& rows = column.dataArea->rows();
    // Bounded by both counts, since the data area's cell list may be shorter than the filled rows.
    for (int r = 0; r < filled && r < static_cast<int>(rows.size()); ++r) {
      gui::FrameCell cell{{}, colourOr(rows[r].foreground, cellForeground),
                          colourOr(rows[r].background, cellBackground)};
      if (out.images)
        cell.image = gui::CellImage(column.type, rows[r].value);
      else
        cell.text = cellText(rows[r].value);
      out.cells.push_back(std::move(cell));
    }
    frame.columns.push_back(std::move(out));
  }
  // No cursor is painted while the highlight is off, the cursor mode is none or no row holds a
  // record.
  const bool cursor = hilited_ && cursorMode != kCursorNone && filled > 0;
  frame.cursorRow = cursor ? window_.rowPos() : 0;
  frame.cursorColumn = cursor && cursorMode == kCursorCell ? colPos_ : 0;
  frame.vScroll = vScroll;
  if (vScroll && posBlock.isBlock()) {
    const double low = firstPosBlock.isBlock() ? Eval(firstPosBlock).numOr(0) : 0;
    const double high = lastPosBlock.isBlock() ? Eval(lastPosBlock).numOr(100) : 100;
    const double at = Eval(posBlock).numOr(low);
    // The position as a percentage of the way from first to last: low 1, high 201 and a position
    // of 51 give 25. Equal or reversed ends give 0, which also avoids a division by zero.
    frame.vValue = high > low ? static_cast<int>(std::lround((at - low) * 100 / (high - low))) : 0;
  }
  frame.hScroll = hScroll;
  // The slider's value is the number of scrollable columns scrolled off, so 5 of them give a
  // maximum of 4, the same limit arrangeColumns keeps.
  frame.hMaximum = std::max(0, last - first - 1);
  frame.hValue = firstScroll_;
  return frame;
}

gui::BrowseFrame GuiBrowse::lastFrame() const {
  std::lock_guard lock(frameMutex_);
  return frame_;
}

// ---- rows ----

long GuiBrowse::skip(long n) {
  if (!skipBlock.isBlock()) return 0;
  const long moved = static_cast<long>(Eval(skipBlock, n).numOr(0));
  // Holds the block to what RowSource promises, a result between 0 and n. For n = -3 an answer of
  // -5 counts as -3 and an answer of 2 as 0. CursorWindow works out its rows from these numbers.
  return std::clamp(moved, std::min(0L, n), std::max(0L, n));
}

void GuiBrowse::goTop() { Eval(goTopBlock); }
void GuiBrowse::goBottom() { Eval(goBottomBlock); }

// Evaluates each dataLink against the record the source now stands on, so the pointer must already
// be on the record for `row`. A column without a block gets an empty value. The row is noted for
// drawing in the next publish.
void GuiBrowse::readRow(int row) {
  for (const auto& column : columns_)
    column->dataArea->setCell(row, column->dataLink.isBlock() ? Eval(column->dataLink) : Value());
  rowsRead_.push_back(row);
}

void GuiBrowse::scrollRows(int n) {
  for (const auto& column : columns_) {
    if (n > 0)
      column->dataArea->scrollUp(n);
    else
      column->dataArea->scrollDown(-n);
  }
  // Rows still waiting to be drawn move with their contents: after a scroll up by 2, row 5 is row
  // 3. Those pushed out of the window are forgotten.
  for (int& row : rowsRead_) row -= n;
  std::erase_if(rowsRead_, [this](int row) { return row < 1 || row > window_.rowCount(); });
}

void GuiBrowse::clearRows(int from) {
  for (const auto& column : columns_) column->dataArea->clearCells(from);
}

void GuiBrowse::forceStable() {
  // Goes through publish rather than filling the rows directly, since the number of rows is known
  // only after the layout.
  if (window_.stable()) return;
  publish();
}

void GuiBrowse::refreshCurrent() {
  window_.refreshCurrent();
  requestPaint();
}

void GuiBrowse::refreshAll() {
  window_.refreshAll();
  requestPaint();
}

void GuiBrowse::repositioned() {
  window_.repositioned();
  requestPaint();
}

long GuiBrowse::rowSkip(long n, bool) {
  // Taken before the move, so that afterMove can compare the rows.
  const int row = rowPos();
  const long moved = window_.moveBy(n);
  afterMove(row, moved);
  return moved;
}

void GuiBrowse::hilite() {
  hilited_ = true;
  requestPaint();
}

void GuiBrowse::deHilite() {
  hilited_ = false;
  requestPaint();
}

// Reports a new position when either the record or the row changed. Callers that cannot tell pass
// 0 for the row, which differs from every filled row and so posts the event. Publishing at once
// shows the move without waiting for the paint event.
void GuiBrowse::afterMove(int oldRow, long moved) {
  if (moved != 0 || oldRow != rowPos()) post(gui::event::kItemMarked);
  publish();
}

// ---- columns and the cursor ----

void GuiBrowse::setColPos(int n) {
  if (colCount() == 0) return;
  colPos_ = std::clamp(n, 1, colCount());
  showCursorColumn();
  requestPaint();
}

// setColPos clamps, so moving left from column 1 or right from the last one changes nothing and
// posts no event.
void GuiBrowse::moveColumn(int to) {
  const int old = colPos_;
  setColPos(to);
  if (colPos_ != old) post(gui::event::kItemMarked);
  publish();
}

void GuiBrowse::left() { moveColumn(colPos_ - 1); }
void GuiBrowse::right() { moveColumn(colPos_ + 1); }

void GuiBrowse::showCursorColumn() {
  const int first = scrollableFirst();
  const int last = colCount() - static_cast<int>(rightFrozen_.size());
  // Frozen columns do not scroll, so a cursor on one of them leaves firstScroll_ alone.
  if (colPos_ < first || colPos_ > last) return;
  const int index = colPos_ - first;  // among the scrollable columns
  // The cursor column is scrolled off to the left; it becomes the first one shown.
  if (index < firstScroll_) {
    firstScroll_ = index;
    return;
  }
  const auto order = navigationOrder();
  int visible = currentSize().w - (vScroll ? scrollBarExtent_ : 0) - backgroundPos().x;
  for (int n : rightFrozen_) visible -= columns_[n - 1]->currentSize().w;
  // Width from scrollable column `from` through the cursor column. With columns 100 wide, 250
  // visible and the cursor at index 3, starting at 0 needs 400 and at 1 needs 300; at 2 the 200
  // fit. The loop stops at the cursor column itself, so one wider than the area is shown from its
  // left edge.
  auto widthFrom = [&](int from) {
    int w = 0;
    for (int i = first - 1 + from; i <= colPos_ - 1; ++i) w += order[i]->currentSize().w;
    return w;
  };
  while (firstScroll_ < index && widthFrom(firstScroll_) > visible) ++firstScroll_;
}

// Panning moves the view and leaves the cursor column where it is, even out of sight; the next
// setColPos brings it back into view.
void GuiBrowse::panLeft() {
  firstScroll_ = std::max(0, firstScroll_ - 1);
  publish();
}

void GuiBrowse::panRight() {
  const int scrollable = colCount() - static_cast<int>(leftFrozen_.size() + rightFrozen_.size());
  firstScroll_ = std::min(std::max(0, scrollable - 1), firstScroll_ + 1);
  publish();
}

// ---- events ----

void GuiBrowse::keyboard(const Value& key) {
  using namespace gui::key;
  // A modifier is part of the number compared, so Ctrl with a key is a case of its own. Keys not
  // listed go on to Window.
  switch (gui::WholeKey(key)) {
    case kDown: navigate(navigation::kNextLine); return;
    case kUp: navigate(navigation::kPrevLine); return;
    case kPgDn: navigate(navigation::kNextPage); return;
    case kPgUp: navigate(navigation::kPrevPage); return;
    case kCtrl + kPgUp: navigate(navigation::kGoTop); return;
    case kCtrl + kPgDn: navigate(navigation::kGoBottom); return;
    case kRight: navigate(navigation::kNextCol); return;
    case kLeft: navigate(navigation::kPrevCol); return;
    case kHome: navigate(navigation::kFirstCol); return;
    case kEnd: navigate(navigation::kLastCol); return;
    case kCtrl + kLeft: navigate(navigation::kPanLeft); return;
    case kCtrl + kRight: navigate(navigation::kPanRight); return;
    case kEnter: post(gui::event::kItemSelected); return;
    default: Window::keyboard(key);
  }
}

Value GuiBrowse::navigate(int request, const Value& u, const Value&) {
  // Row moves start from a real cursor row, so the rows are filled before rowPos() is read.
  forceStable();
  const int row = rowPos();
  switch (request) {
    case navigation::kNextLine: afterMove(row, window_.moveBy(1)); break;
    case navigation::kPrevLine: afterMove(row, window_.moveBy(-1)); break;
    case navigation::kNextPage: afterMove(row, window_.pageDown()); break;
    case navigation::kPrevPage: afterMove(row, window_.pageUp()); break;
    case navigation::kGoTop: window_.goTop(); afterMove(0, 0); break;
    case navigation::kGoBottom: window_.goBottom(); afterMove(0, 0); break;
    case navigation::kSkipRows: afterMove(row, window_.moveBy(static_cast<long>(u.numOr(0)))); break;
    case navigation::kGoPosition:
      // The block moves the record pointer behind the window's back, so the rows must be filled
      // again around the new record before anything else relies on them.
      Eval(goPosBlock, u);
      window_.repositioned();
      afterMove(0, 0);
      break;
    case navigation::kNextCol: right(); break;
    case navigation::kPrevCol: left(); break;
    case navigation::kFirstCol: moveColumn(1); break;
    case navigation::kLastCol: moveColumn(colCount()); break;
    case navigation::kPanLeft: panLeft(); break;
    case navigation::kPanRight: panRight(); break;
    default: break;
  }
  return self();
}

void GuiBrowse::handleEvent(int event, const Value& mp1, const Value& mp2) {
  switch (event) {
    case gui::event::kPaint:
      // A publish since the posting has already shown the changes; the flag is then clear and the
      // event is skipped.
      if (paintPending_) publish();
      return;
    case gui::event::kItemMarked: itemMarked(); return;
    case gui::event::kItemSelected: itemSelected(); return;
    case gui::event::kScroll: {  // mp1 {position, navigation request}, mp2 which bar
      const int value = mp1.isArray() ? mp1.array()->get(1).intOr(0) : 0;
      const int request = mp1.isArray() ? mp1.array()->get(2).intOr(0) : 0;
      if (mp2.intOr(0) == gui::BrowseWidget::kHorizontal) {
        // The slider's position is taken as the count of columns scrolled off; arrangeColumns
        // clamps it, as columns may have been frozen since the event was posted.
        firstScroll_ = value;
        arrangeColumns();
      } else if (request != 0) {
        navigate(request, value);
      }
      return;
    }
    case gui::event::kResize:
      // Window handles the new size first; the layout for it is done in the publish that follows.
      Window::handleEvent(event, mp1, mp2);
      requestPaint();
      return;
    default: Window::handleEvent(event, mp1, mp2);
  }
}

// Reads the position when the event is handled, not when it was posted, so after several quick
// moves the block may see the latest place more than once.
void GuiBrowse::itemMarked() { runSlot(onItemMarked, rowAndColumn(rowPos(), colPos())); }
void GuiBrowse::itemSelected() { runSlot(onItemSelected, rowAndColumn(rowPos(), colPos())); }

// Finds the heading or data area under a point of the browse and gives the point relative to it.
// Outside all groups it returns null and leaves inGroup as it was.
GuiCellGroupPtr GuiBrowse::groupAt(gui::Point pos, gui::Point& inGroup) const {
  const auto order = navigationOrder();
  const int first = scrollableFirst() - 1;
  const int last = colCount() - static_cast<int>(rightFrozen_.size());
  const auto [clipLeft, clipRight] = scrollRegion();
  for (int i = 0; i < colCount(); ++i) {
    const int x = columnX(i);
    if (pos.x < x || pos.x >= x + order[i]->currentSize().w) continue;
    // The part of a scrollable column that lies beneath a frozen one is not visible, so a click
    // there must not reach it.
    if (i >= first && i < last && (pos.x < clipLeft || pos.x >= clipRight)) continue;
    for (const auto& group : {order[i]->heading, order[i]->dataArea}) {
      const gui::Point at = pointIn(*group, pos);
      if (at.y >= 0 && at.y < group->currentSize().h) {
        inGroup = at;
        return group;
      }
    }
  }
  return nullptr;
}

gui::Point GuiBrowse::groupOrigin(const GuiCellGroup& group) const {
  // The browse's origin seen from the group is minus the group's origin: a group at (60, 20) gives
  // (-60, -20), which is then negated.
  const gui::Point inside = pointIn(group, {0, 0});
  return {-inside.x, -inside.y};
}

// Uses columnX rather than the column's own x, so that the result allows for scrolling. A group
// that belongs to no column here gets the point back unchanged.
gui::Point GuiBrowse::pointIn(const GuiCellGroup& group, gui::Point pos) const {
  const auto order = navigationOrder();
  for (int i = 0; i < colCount(); ++i) {
    if (order[i]->heading.get() != &group && order[i]->dataArea.get() != &group) continue;
    return {pos.x - columnX(i) - group.currentPos().x,
            pos.y - backgroundPos().y - order[i]->currentPos().y - group.currentPos().y};
  }
  return pos;
}

// The cell group that holds the pointer (a captured one), with the point in it.
GuiCellGroupPtr GuiBrowse::pointerGroup(gui::Point pos, gui::Point& inGroup) const {
  // A captured group receives the pointer wherever it is, so the point may lie outside the group
  // or be negative.
  if (GuiCellGroupPtr group = capture_.lock()) {
    inGroup = pointIn(*group, pos);
    return group;
  }
  return groupAt(pos, inGroup);
}

void GuiBrowse::lbDown(gui::Point pos) {
  Window::lbDown(pos);
  // Sizing is tried first, so grabbing an edge does not also count as a press on the heading.
  if (startSizing(pos)) return;
  gui::Point at;
  if (GuiCellGroupPtr group = pointerGroup(pos, at)) group->lbDown(at);
}

bool GuiBrowse::startSizing(gui::Point pos) {
  constexpr int kEdge = 3;  // pixels inside a heading's right edge that grab it
  gui::Point at;
  GuiCellGroupPtr group = sizeCols && !capture_.lock() ? groupAt(pos, at) : nullptr;
  if (!group) return false;
  for (const auto& column : columns_) {
    // In a heading 100 wide, x from 97 to 99 grabs the edge. Data areas do not match, so sizing
    // starts from headings alone.
    if (column->heading != group || at.x < group->currentSize().w - kEdge) continue;
    // Stays set until the button is released; motion uses the start place and width kept beside
    // it.
    sizing_ = column;
    sizingFrom_ = pos.x;
    sizingWidth_ = column->currentSize().w;
    return true;
  }
  return false;
}

void GuiBrowse::lbUp(gui::Point pos) {
  Window::lbUp(pos);
  // Without a column being sized there is nothing to finish; this also covers a column freed
  // during the drag.
  if (sizing_.expired()) return;
  sizing_.reset();
  publish();
}

// Puts the cursor on the pressed cell: first the column, then the row as a distance from the
// present one, so pressing row 5 from row 2 skips 3 records. Headings and places below the last
// filled row leave the cursor alone.
void GuiBrowse::cellPressed(GuiCellGroup& group, int row) {
  const auto order = navigationOrder();
  for (int i = 0; i < colCount(); ++i) {
    if (order[i]->dataArea.get() != &group) continue;
    if (row < 1 || row > window_.filledRows()) return;
    setColPos(i + 1);
    navigate(navigation::kSkipRows, row - rowPos());
    return;
  }
}

void GuiBrowse::lbDblClick(gui::Point pos) {
  Window::lbDblClick(pos);
  gui::Point at;
  GuiCellGroupPtr group = groupAt(pos, at);
  if (!group) return;
  const auto order = navigationOrder();
  // Counts as a selection only in a data area and on the cursor row; a double click on a heading
  // or on empty space below the rows posts nothing.
  for (const auto& column : order)
    if (column->dataArea == group && group->cellFromPos(at) == rowPos()) post(gui::event::kItemSelected);
}

void GuiBrowse::motion(gui::Point pos) {
  Window::motion(pos);
  if (GuiColumnPtr column = sizing_.lock()) {
    constexpr int kNarrowest = 8;
    // Worked out from the start of the drag, not from the last step, so going past the minimum and
    // back loses nothing. Grabbed at x 200 with width 100, the pointer at 230 gives 130 and at 50
    // gives the minimum of 8.
    column->setSize({std::max(kNarrowest, sizingWidth_ + pos.x - sizingFrom_), column->currentSize().h});
    arrangeColumns();
    return;
  }
  gui::Point at;
  if (GuiCellGroupPtr group = pointerGroup(pos, at)) group->motion(at);
}

void GuiBrowse::wheel(gui::Point pos, int amount) {
  Window::wheel(pos, amount);
  // One record a call, whatever the size of `amount`; its sign gives the direction.
  navigate(amount > 0 ? navigation::kPrevLine : navigation::kNextLine);
}

}  // namespace rt
