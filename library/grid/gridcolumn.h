#pragma once
// The library's grid column: a runtime column whose heading can show a second
// caption line and the column's tip while the pointer rests on it, and whose
// data area stripes every other row in the grid's stripe colour, the stripes
// staying on their records when the rows scroll.

#include <memory>
#include <string>

#include "runtime/core/value.h"
#include "runtime/gui/browse/guicellgroup.h"
#include "runtime/gui/browse/guicolumn.h"

class kpcBrow;
class kpcCol;

// A heading of one line, or of two with cCap in row 2 (row 1 is the caption
// the column shows from its presentation parameter 123).
class kpcMLhdr : public rt::GuiCellGroup {
 public:
  kpcMLhdr(const rt::Value& column, const rt::Value& cCap);
  std::string className() const override { return "kpcMLhdr"; }

  rt::Value cCap;        // the second caption line; NIL: one line
  bool lHasMse = false;  // the pointer is inside and the tip is shown
  std::weak_ptr<kpcCol> oCol;

  bool create(const rt::Value& parent = {}, const rt::Value& owner = {}, rt::gui::Point pos = {},
              rt::gui::Size size = {}, const rt::Value& presParams = {}, bool visible = true) override;
  // Shows the column's tip through the library's tooltip object when the
  // pointer enters, removes it when the pointer leaves.
  rt::Value motion(rt::gui::Point pos) override;
  // Removes a tip that is shown (and the input waiting) before the press.
  rt::Value lbDown(rt::gui::Point pos) override;
};

class kpcDataArea : public rt::GuiCellGroup {
 public:
  using GuiCellGroup::GuiCellGroup;
  std::string className() const override { return "kpcDataArea"; }

  rt::Value nAltRowClr;    // stripe background; no number: no stripes
  bool lScrollOdd = true;  // true: visible rows 2, 4, 6 ... are striped; false: 1, 3, 5 ...

  // Draws the rows; an array of rows also gets the stripes on the rows of
  // the current parity that hold a value, unless the colour block gave a colour.
  rt::Value drawCell(const rt::Value& rows, bool repaint = true) override;
  // Scroll; an odd count flips the parity, so stripes follow their records.
  int scrollUp(int rows) override;
  int scrollDown(int rows) override;

 private:
  void stripe(int row);
};

class kpcCol : public rt::GuiColumn {
 public:
  // The runtime column's six arguments, the second heading line (NIL: none)
  // and the grid that owns the column, whose stripe colour it takes now.
  kpcCol(const rt::Value& oParent, const rt::Value& oOwner, rt::gui::Point aPos, rt::gui::Size aSize,
         const rt::Value& aPP, bool lVisible, const rt::Value& cCap2, const std::shared_ptr<kpcBrow>& oBrow);
  std::string className() const override { return "kpcCol"; }

  rt::Value cTip;                // the column's tip text
  std::weak_ptr<kpcBrow> oBrow;  // the grid that owns the column
  rt::Value bGetBlock;           // raw get/set block of the column's field
};

using kpcColPtr = std::shared_ptr<kpcCol>;
