/*
 * Adds a two-line heading with a tip, and row stripes, to the runtime's grid column. The kpcCol
 * constructor installs its own data area and heading objects, and the heading finds its column
 * later, in create. The heading keeps the mouse captured while a tip is up, and lHasMse records
 * that state for motion and lbDown. The data area recolours rows after the base class has drawn
 * them, and lScrollOdd carries the stripe parity from one scroll to the next.
 */
#include "library/grid/gridcolumn.h"

#include "library/controls/eventwaits.h"
#include "library/controls/librarydefaults.h"
#include "library/grid/kpcbrow.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"

using rt::Value;

namespace {

std::shared_ptr<kpcToolTip> ToolTip() { return kpSetToolTip().as<kpcToolTip>(); }

}  // namespace

// ---- heading ----

kpcMLhdr::kpcMLhdr(const Value& column, const Value& caption) : GuiCellGroup(column), cCap(caption) {}

bool kpcMLhdr::create(const Value& parent, const Value& owner, rt::gui::Point pos, rt::gui::Size size,
                      const Value& presParams, bool visible) {
  // The second row must exist before the group is created; its text can be set only afterwards.
  if (!cCap.isNil()) setRowCount(2);
  GuiCellGroup::create(parent, owner, pos, size, presParams, visible);
  oCol = std::dynamic_pointer_cast<kpcCol>(GuiCellGroup::parent().as<rt::GuiColumn>());
  if (!cCap.isNil()) setCell(2, cCap);
  return true;
}

Value kpcMLhdr::motion(rt::gui::Point pos) {
  const rt::gui::Size size = currentSize();
  const bool inside = pos.x >= 0 && pos.x <= size.w && pos.y >= 0 && pos.y <= size.h;
  if (inside && !lHasMse) {
    if (auto tip = ToolTip()) {
      // With the mouse captured, the heading still receives the move that leaves its area, which
      // is what removes the tip. Without a tooltip object neither the capture nor the flag is set.
      captureMouse(true);
      lHasMse = true;
      auto column = oCol.lock();
      tip->showtip(column ? Value(column) : Value(), rt::NewArray({pos.x, pos.y + currentPos().y}));
    }
  } else if (!inside && lHasMse) {
    if (auto tip = ToolTip()) tip->killtip();
    captureMouse(false);
    lHasMse = false;
  }
  return GuiCellGroup::motion(pos);
}

Value kpcMLhdr::lbDown(rt::gui::Point pos) {
  if (lHasMse) {
    if (auto tip = ToolTip()) tip->killtip();
    lHasMse = false;
    captureMouse(false);
    kpMtQ();
  }
  return GuiCellGroup::lbDown(pos);
}

// ---- data area ----

Value kpcDataArea::drawCell(const Value& rows, bool repaint) {
  // The base class draws first, because the stripe is a cell colour laid over its result.
  Value result = GuiCellGroup::drawCell(rows, repaint);
  if (rows.isArray() && nAltRowClr.isNumber())
    for (const Value& row : rows.array()->items)
      if (row.isNumber()) stripe(row.intOr(0));
  return result;
}

void kpcDataArea::stripe(int row) {
  if (getCell(row).isNil()) return;  // no record on this row
  const bool even = row % 2 == 0;
  // With lScrollOdd true, row 2 passes this test and row 3 returns; after a flip it is the other
  // way round.
  if (even != lScrollOdd) return;
  auto column = parent().as<rt::GuiColumn>();
  if (column && column->colorBlock.isBlock()) {
    const Value colours = rt::Eval(column->colorBlock, getCell(row));
    // A colour pair with both entries NIL counts as no colour, so the stripe still applies.
    const bool none = colours.isNil() ||
                      (colours.isArray() && colours.array()->get(1).isNil() && colours.array()->get(2).isNil());
    if (!none) return;
  }
  setCellColor(row, Value(), nAltRowClr);
}

int kpcDataArea::scrollUp(int rows) {
  const int scrolled = GuiCellGroup::scrollUp(rows);
  // The parity follows the count the base class reports, not the one requested: 3 rows flip it, 2
  // do not.
  if (scrolled % 2 == 1) lScrollOdd = !lScrollOdd;
  return scrolled;
}

int kpcDataArea::scrollDown(int rows) {
  const int scrolled = GuiCellGroup::scrollDown(rows);
  if (scrolled % 2 == 1) lScrollOdd = !lScrollOdd;
  return scrolled;
}

// ---- column ----

kpcCol::kpcCol(const Value& oParent, const Value& oOwner, rt::gui::Point aPos, rt::gui::Size aSize, const Value& aPP,
               bool lVisible, const Value& cCap2, const std::shared_ptr<kpcBrow>& grid)
    : GuiColumn(oParent, oOwner, aPos, aSize, aPP, lVisible), oBrow(grid) {
  auto data = std::make_shared<kpcDataArea>();
  data->nAltRowClr = grid ? grid->nAltRowClr : Value();
  dataArea = data;
  // The heading is given no column here, since it looks up its parent in create.
  heading = std::make_shared<kpcMLhdr>(Value(), cCap2);
}
