#pragma once
// A browse: a grid of columns over a data source that it walks with the
// program's blocks (skip by n, go to top, go to bottom). It keeps only the
// rows it shows (runtime/gui/browse/cursorwindow.h): its memory does not grow
// with the data. All blocks run in the runtime thread that owns the browse;
// the widget only paints the frames the browse hands it.
//
// Columns: left-frozen ones at the left edge, right-frozen ones at the right
// edge, the scrollable ones between, panned by whole columns. A left- or
// right-frozen column's position is measured from the browse's lower-left
// corner; a scrollable column's from the scrolling background, which lies at
// scrollBackgroundPos() in the background (the area right of the
// left-frozen columns, above the horizontal scroll bar), which lies at
// backgroundPos() in the browse.
//
// Navigation requests (navigate()): 1 next line, 2 previous line, 3 next
// page, 4 previous page, 5 top, 6 bottom, 7 skip u rows, 12 go to u percent
// move between records; 8 next column, 9 previous column, 10 first column,
// 11 last column, 13 pan left, 14 pan right do not.
//
// Presentation parameters of the browse: 2/4 data colours, 6/8 cursor colours
// with the focus, 117/118 without it, 111 row lines, 112 column lines
// (non-zero: drawn), 15 font.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "runtime/gui/browse/browseframe.h"
#include "runtime/gui/browse/cursorwindow.h"
#include "runtime/gui/browse/guicellgroup.h"
#include "runtime/gui/browse/guicolumn.h"
#include "runtime/gui/window.h"

class QWidget;

namespace rt {

namespace navigation {
constexpr int kNextLine = 1;
constexpr int kPrevLine = 2;
constexpr int kNextPage = 3;
constexpr int kPrevPage = 4;
constexpr int kGoTop = 5;
constexpr int kGoBottom = 6;
constexpr int kSkipRows = 7;
constexpr int kNextCol = 8;
constexpr int kPrevCol = 9;
constexpr int kFirstCol = 10;
constexpr int kLastCol = 11;
constexpr int kGoPosition = 12;
constexpr int kPanLeft = 13;
constexpr int kPanRight = 14;
}  // namespace navigation

namespace browsepp {
constexpr int kHiliteForeground = 6;
constexpr int kHiliteBackground = 8;
constexpr int kRowLines = 111;
constexpr int kColumnLines = 112;
constexpr int kBlurForeground = 117;
constexpr int kBlurBackground = 118;
}  // namespace browsepp

class GuiBrowse : public gui::Window, private gui::RowSource {
 public:
  GuiBrowse(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
            gui::Size size = {}, const Value& presParams = Value(), bool visible = true);
  ~GuiBrowse() override;
  std::string className() const override { return "GuiBrowse"; }

  static constexpr int kCursorNone = 1;
  static constexpr int kCursorCell = 2;
  static constexpr int kCursorRow = 3;

  // Set before create().
  int cursorMode = kCursorCell;
  bool hScroll = true;
  bool vScroll = true;
  bool sizeCols = true;   // the user may size columns
  bool softTrack = true;  // the vertical scroll bar moves the rows when released
  // Colour of the browse's background part, where no cell is (below the
  // last row, right of the last column); NIL: the data background.
  Value areaBackground;

  // The data source: skip(n) → records moved; go to top; go to bottom; the
  // record's physical position; and, for the vertical scroll bar, the first
  // and last position, the current position and go to a position.
  Value skipBlock;
  Value goTopBlock;
  Value goBottomBlock;
  Value phyPosBlock;
  Value firstPosBlock;
  Value lastPosBlock;
  Value posBlock;
  Value goPosBlock;

  // Slots evaluated with ({row, column}, NIL, self): the cursor moved to
  // another cell; a cell was chosen (Enter, double click).
  Value onItemMarked;
  Value onItemSelected;

  // ---- columns ----
  // Adds a column at the end (realising it when it is not yet); returns it.
  Value addColumn(const Value& column);
  int colCount() const { return static_cast<int>(columns_.size()); }
  // Column `n` (1-based) in the order columns were added; NIL outside.
  Value getColumn(int n) const;
  // Column numbers (1-based) frozen at the left or right edge; setting a list
  // rearranges the columns (numbers out of range are dropped).
  Value leftFrozen() const;
  Value setLeftFrozen(const Value& columns);  // returns the previous list
  Value rightFrozen() const;
  Value setRightFrozen(const Value& columns);
  // Lays the columns out again after their sizes changed, and repaints.
  void arrangeColumns();
  // Paints the browse anew from what its cell groups hold.
  void invalidateRect();

  // ---- cursor and rows ----
  // The column the cursor is in: its number in the navigation order
  // (left-frozen, scrollable, right-frozen); 0 without columns.
  int colPos() const { return colPos_; }
  void setColPos(int n);
  // Rows shown, and the cursor row (1 = top).
  int rowCount() const { return window_.rowCount(); }
  int rowPos() const { return window_.rowPos(); }
  // The columns in navigation order (what colPos counts in).
  std::vector<GuiColumnPtr> navigationOrder() const;

  // Fills the rows when they are not (first show, after invalidation).
  void forceStable();
  // Reads the cursor row again; reads every shown row again.
  void refreshCurrent();
  void refreshAll();
  // The record pointer was moved by the program: the rows follow it.
  void repositioned();
  // Moves the cursor n rows through the data (the row skip); `deHilite`
  // is accepted for the callers that pass it.
  long rowSkip(long n, bool deHilite = true);
  // Shows or hides the cursor.
  void hilite();
  void deHilite();

  // Pan: the scrollable columns start one column further left or right.
  // left()/right(): the cursor goes to the previous or next column.
  void panLeft();
  void panRight();
  void left();
  void right();

  // ---- geometry of the parts (pixels, y up) ----
  // Where the background lies in the browse (see the head of this file).
  gui::Point backgroundPos() const;
  // The scrolling background in the background: x ≤ 0 after panning.
  gui::Point scrollBackgroundPos() const;
  // The lower-left corner of a cell group of one of the columns, in the
  // browse: where a window laid over its cells (a cell editor) is placed.
  // {0, 0} for a group of no column of this browse.
  gui::Point groupOrigin(const GuiCellGroup& group) const;

  // ---- events ----
  // Keys: Up, Down, PgUp, PgDn, Ctrl+PgUp, Ctrl+PgDn, Left, Right, Home,
  // End, Ctrl+Left, Ctrl+Right navigate; Enter selects; others go to the
  // parent window.
  void keyboard(const Value& key) override;
  // Carries out a navigation request (see the head of this file) with its
  // argument `u`; returns the browse.
  virtual Value navigate(int request, const Value& u = Value(), const Value& o = Value());
  void handleEvent(int event, const Value& mp1, const Value& mp2) override;
  // A press on the right edge of a heading sizes that column (with
  // sizeCols) until the button is released; other presses go to the cell
  // group under the pointer.
  void lbDown(gui::Point pos) override;
  void lbUp(gui::Point pos) override;
  void lbDblClick(gui::Point pos) override;
  void motion(gui::Point pos) override;
  void wheel(gui::Point pos, int amount) override;
  virtual void itemMarked();
  virtual void itemSelected();

  // The frame last handed to the widget (for tests and the widget's owner).
  gui::BrowseFrame lastFrame() const;

 protected:
  QWidget* makeWidget(QWidget* parentWidget) override;
  void released() override;

 private:
  friend class GuiCellGroup;

  // RowSource: the program's blocks and the columns' cell groups.
  long skip(long n) override;
  void goTop() override;
  void goBottom() override;
  void readRow(int row) override;
  void scrollRows(int n) override;
  void clearRows(int from) override;

  // A press on row `row` of a cell group, after the group's own handling:
  // on a data row the cursor goes to that cell.
  void cellPressed(GuiCellGroup& group, int row);
  // The cell group under a point of the browse, with the point in it.
  GuiCellGroupPtr groupAt(gui::Point pos, gui::Point& inGroup) const;
  GuiCellGroupPtr pointerGroup(gui::Point pos, gui::Point& inGroup) const;
  // A point of the browse in the group's own pixels.
  gui::Point pointIn(const GuiCellGroup& group, gui::Point pos) const;
  // The x of the column at `index` in navigation order, in the browse.
  int columnX(int index) const;
  // Left and right edge of the scrollable columns in the browse.
  std::pair<int, int> scrollRegion() const;
  // Measures the font once (in the Qt thread).
  void measure();
  // Places the columns and their cell groups and sets the number of rows.
  void layOut();
  // The width of a column that was given none: from 116, else its heading
  // and (for a text column) its first row.
  int initialWidth(const GuiColumn& column) const;
  // Draws the rows read since the last call (their colours) and hands the
  // widget a new frame.
  void publish();
  gui::BrowseFrame buildFrame() const;
  // Asks for publish() after the running event.
  void requestPaint();
  // Keeps the cursor column on screen by panning.
  void showCursorColumn();
  // The navigation number of the first scrollable column.
  int scrollableFirst() const;
  // Sets one side's frozen columns from `list`, taking them off the other side.
  Value setFrozen(std::vector<int>& side, std::vector<int>& other, const Value& list);
  // The cursor goes to column `to`; reports the move and paints.
  void moveColumn(int to);
  // After a move of the cursor's record: reports it when the cursor moved, and paints.
  void afterMove(int oldRow, long moved);
  // Starts sizing when `pos` is on the right edge of a heading.
  bool startSizing(gui::Point pos);

  gui::CursorWindow window_{*this};
  std::vector<GuiColumnPtr> columns_;
  std::vector<int> leftFrozen_;   // 1-based column numbers
  std::vector<int> rightFrozen_;
  int colPos_ = 0;
  int firstScroll_ = 0;  // scrollable columns panned out at the left
  bool hilited_ = true;
  std::vector<int> rowsRead_;  // rows to draw at the next publish
  bool paintPending_ = false;
  bool measured_ = false;
  int charWidth_ = 8;
  int lineHeight_ = 16;
  int scrollBarExtent_ = 16;
  int headingHeight_ = 20;
  int rowHeight_ = 20;
  std::weak_ptr<GuiCellGroup> capture_;
  // A column being sized by the user: it, where the press was, its width then.
  std::weak_ptr<GuiColumn> sizing_;
  int sizingFrom_ = 0;
  int sizingWidth_ = 0;
  mutable std::mutex frameMutex_;  // the last frame is read by tests from any thread
  gui::BrowseFrame frame_;
};

using GuiBrowsePtr = std::shared_ptr<GuiBrowse>;

}  // namespace rt
