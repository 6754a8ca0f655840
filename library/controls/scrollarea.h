#pragma once
// A scroll area: a fixed rectangle showing part of a larger canvas, moved by
// the area's scroll bars, by steps (bump, push) and kept on a focused
// data-entry field. One vertical step is nYincr pixels, one horizontal step
// nXincr; a bar's position counts steps. The canvas's top-left corner lies
// nHTrakker steps left of and nVTrakker steps above the area's top-left.

#include <memory>
#include <string>

#include "library/controls/scrollbars.h"
#include "runtime/core/value.h"
#include "runtime/gui/controls/guistatic.h"

class kpcScrArea : public rt::GuiStatic {
 public:
  // Use kpScrArea.
  kpcScrArea(const rt::Value& parent, rt::gui::Point pos, rt::gui::Size size);
  std::string className() const override { return "kpcScrArea"; }

  rt::GuiStaticPtr oCanvas;  // the caller's content goes on it
  double nRowSpace = 3;      // rows kept between a focused field and the top or bottom
  double nColSpace = 3;      // columns kept between a focused field and the sides
  ScrollBarPtr oVbar;        // only when the canvas has more rows than the area
  ScrollBarPtr oHbar;        // only when it has more columns
  rt::GuiStaticPtr oSquare;  // the corner between two bars
  // Bar positions last applied to the canvas, and the rows and columns in
  // view; meaningful only with the bar of that direction.
  double nVTrakker = 0, nHTrakker = 0;
  double nTopRow = 0, nBotRow = 0, nLftCol = 0, nRgtCol = 0;
  rt::Value aVRange, aHRange;  // {0, steps} of the bars, NIL without
  double nXincr = 10, nYincr = 20;
  bool lScrollDelay = false;  // a dragged bar moves the canvas only when the move ends

  // Brings the canvas to the bars' positions. `a` is a bar's {position,
  // command}: with lScrollDelay only command 7 (end of a move) moves; NIL always moves.
  void moveCv(const rt::Value& a = {});
  // Scrolls by the whole part of n vertical (bump) or horizontal (push)
  // steps, held within the bar's range; nothing without that bar.
  void bump(double nRows);
  void push(double nCols);
  // Keeps canvas, bars and corner in place when the area's size changes.
  void resize(rt::gui::Size aOld, rt::gui::Size aNew) override;
  // Scroll a field into view; `aRCC` is its {row, first column, last column}
  // on the canvas grid. isBelow and isAbove need the vertical bar, isVisHz
  // the horizontal one.
  void isBelow(const rt::Value& aRCC);
  void isAbove(const rt::Value& aRCC);
  void isVisHz(const rt::Value& aRCC);
  // Grows the canvas right by nHpx and down by nVpx pixels (negative: shrinks),
  // keeping its top-left corner.
  void resizeCV(double nHpx, double nVpx);
  // The bars' ranges from the current canvas and area sizes.
  void calcRanges();

  // Fills the area: canvas, bars and corner. REQUIRES: the area is created.
  void build(double nRowHt, double nColWd, double nCnvHt, double nCnvWd, const rt::Value& nColor);

 protected:
  // The parts refer back to the area: they go with it.
  void released() override;
};

// An area over the grid rectangle (nRow, nCol, nRowHt, nColWd) with a canvas
// nCnvHt rows by nCnvWd columns (pixel mode: pixels), created. nColor (-2) is
// the background of area and canvas.
std::shared_ptr<kpcScrArea> kpScrArea(double nRow, double nCol, double nRowHt, double nColWd,
                                      const rt::Value& oParent, double nCnvHt, double nCnvWd,
                                      const rt::Value& nRowSpc = {}, const rt::Value& nColSpc = {},
                                      const rt::Value& nColor = {}, const rt::Value& nXincr = {},
                                      const rt::Value& nYincr = {}, const rt::Value& lClipSib = {},
                                      const rt::Value& lScrollDelay = {},
                                      const rt::Value& lOvdPx = {});
