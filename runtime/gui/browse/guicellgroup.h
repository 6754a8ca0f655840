#pragma once
// A cell group: the heading or the data area of a browse column, a stack of
// rows of one cell each. It holds the values and colours of the rows it
// shows, nothing more; the browse fills it, asks it to draw rows and to
// scroll, and paints what it holds. Positions are pixels inside the group,
// y up from its lower edge, as everywhere in the runtime.
//
// Threads: a cell group belongs to the runtime thread of its browse; every
// method runs there.

#include <memory>
#include <vector>

#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/gui/geometry.h"

namespace rt {

class GuiCellGroup : public Object {
 public:
  // `parent`: the column the group belongs to (NIL until it is given one).
  explicit GuiCellGroup(const Value& parent = Value());
  std::string className() const override { return "GuiCellGroup"; }

  // The column (held weakly: the column holds its groups); NIL when none.
  Value parent() const;
  void setParent(const Value& column);
  // Slots evaluated with ({x, y}, NIL, self) for pointer moves and presses.
  Value onMotion;
  Value onLbDown;

  // Realises the group; the browse places it. Returns true.
  virtual bool create(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
                      gui::Size size = {}, const Value& presParams = Value(), bool visible = true);

  // Rows the group shows. A heading has one row unless set before create().
  int rowCount() const;
  void setRowCount(int rows);
  // The value of row `row` (1 = top); NIL when the row holds none.
  Value getCell(int row) const;
  void setCell(int row, const Value& value);
  // Rows `from` to the last hold no value and no colours.
  void clearCells(int from);
  // Colours of row `row`: NIL keeps the column's normal colour.
  void setCellColor(int row, const Value& foreground, const Value& background);
  Value cellForeground(int row) const;
  Value cellBackground(int row) const;

  // Draws rows: `rows` is one row number or an array of them. Each row gets
  // the colours of the column's colour block (or the normal ones) first.
  // `repaint` is kept for the callers that pass it. Returns self.
  virtual Value drawCell(const Value& rows, bool repaint = true);
  // Moves the rows' values and colours up (or down) by n rows; the rows that
  // come in are empty. Returns the number of rows scrolled.
  virtual int scrollUp(int rows);
  virtual int scrollDown(int rows);

  // The rectangle of row `row` as {left, bottom, right, top} in the group.
  Value cellRect(int row) const;
  // The row under the point {x, y} of the group; 0 when none.
  int cellFromPos(gui::Point pos) const;
  // Height of one row in pixels, set by the browse.
  int rowHeight() const;

  gui::Point currentPos() const;
  gui::Size currentSize() const;
  // Sends every pointer event to this group until released.
  void captureMouse(bool capture);
  bool hasCapture() const;

  // Pointer handlers: each runs its slot and returns its result.
  virtual Value motion(gui::Point pos);
  virtual Value lbDown(gui::Point pos);

  // The browse places the group: position in its column and row height.
  void place(gui::Point pos, gui::Size size, int rowHeight);

  struct Row {
    Value value;
    Value foreground;
    Value background;
  };
  const std::vector<Row>& rows() const { return rows_; }

 private:
  // Asks the browse to show the rows anew after the running event.
  void changed();
  int scroll(int rows);

  std::weak_ptr<Object> parent_;
  std::vector<Row> rows_;
  gui::Point pos_;
  gui::Size size_;
  int rowHeight_ = 20;
  bool capture_ = false;
};

using GuiCellGroupPtr = std::shared_ptr<GuiCellGroup>;

}  // namespace rt
