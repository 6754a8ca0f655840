/*
 * Shows part of a large canvas by moving the canvas behind the area's fixed rectangle. kpScrArea()
 * turns the measures into grid units, creates the area and then has build() add the canvas and the
 * bars it needs. Dragging a bar, bump() and push() all end in moveCv(), which compares each bar's
 * position with the one last applied and shifts the canvas by the difference. The field-visibility
 * methods work out a distance and leave the scrolling to bump() and push(). After a change of
 * size, calcRanges() sets the bars' ranges anew from the pixel sizes.
 */
#include "library/controls/scrollarea.h"

#include <cmath>

#include "library/controls/factory.h"
#include "library/controls/textstatics.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"

namespace {

constexpr int kEndScroll = 7;
const rt::Value kBlack = 16777216;

rt::Value Range(double high) { return rt::NewArray({0, high}); }

}  // namespace

kpcScrArea::kpcScrArea(const rt::Value& parent, rt::gui::Point pos, rt::gui::Size size)
    : GuiStatic(parent, rt::Value(), pos, size) {}

void kpcScrArea::build(double nRowHt, double nColWd, double nCnvHt, double nCnvWd,
                       const rt::Value& nColor) {
  oCanvas = kpMSay(1, 1, nCnvHt, nCnvWd, "", self(), {}, rt::NewArray({kBlack, nColor}), {}, {},
                   {}, true);
  const bool vertical = nCnvHt > nRowHt, horizontal = nCnvWd > nColWd;
  const bool both = vertical && horizontal;
  // The area owns the bars and the bars own this block, so a shared pointer captured here would
  // close a circle and keep the area alive for good.
  std::weak_ptr<kpcScrArea> weak = std::static_pointer_cast<kpcScrArea>(shared_from_this());
  const rt::Value follow = rt::NewBlock([weak](rt::ValueList& args) {
    if (auto area = weak.lock()) area->moveCv(args.empty() ? rt::Value() : args[0]);
    return rt::Value();
  });
  if (vertical) {
    // A canvas of 40 rows in an area of 25 gives {0, 15}: at position 15 the last row is at the
    // bottom. Rows count from 1, so the view starts as rows 1 to 25.
    aVRange = Range(nCnvHt - nRowHt);
    oVbar = kpScrBar("v", self(), both, aVRange);
    oVbar->onScroll = follow;
    nVTrakker = 0, nTopRow = 1, nBotRow = nRowHt;
  }
  if (horizontal) {
    aHRange = Range(nCnvWd - nColWd);
    oHbar = kpScrBar("h", self(), both, aHRange);
    oHbar->onScroll = follow;
    nHTrakker = 0, nLftCol = 1, nRgtCol = nColWd;
  }
  if (both)
    oSquare = kpMSay(nRowHt + 0.2, nColWd - 0.6, 0.8, 1.6, "", self(), "c",
                     rt::NewArray({kBlack, -2}), {}, {}, {}, true);
}

void kpcScrArea::released() {
  oCanvas.reset();
  oVbar.reset();
  oHbar.reset();
  oSquare.reset();
  GuiStatic::released();
}

void kpcScrArea::moveCv(const rt::Value& a) {
  if (a.isArray() && a.array()->get(2) != rt::Value(kEndScroll) && lScrollDelay) return;
  // A scroll that arrives after released() has let go of the canvas ends here.
  if (!oCanvas) return;
  rt::gui::Point pos = oCanvas->currentPos();
  if (oVbar) {
    const double position = oVbar->editBuffer().numOr(0), change = position - nVTrakker;
    // Y grows upwards, so scrolling down raises the canvas. From position 0 to 3 with 20-pixel
    // steps, y grows by 60 and a view of rows 1 to 25 becomes 4 to 28. A second call at the same
    // position finds a change of 0 and moves nothing.
    pos.y += static_cast<int>(std::lround(change * nYincr));
    nVTrakker = position;
    nTopRow += change;
    nBotRow += change;
  }
  if (oHbar) {
    const double position = oHbar->editBuffer().numOr(0), change = position - nHTrakker;
    // X grows to the right, so scrolling right takes the canvas left, hence the opposite sign to
    // the vertical case.
    pos.x -= static_cast<int>(std::lround(change * nXincr));
    nHTrakker = position;
    nLftCol += change;
    nRgtCol += change;
  }
  oCanvas->setPos(pos);
}

void kpcScrArea::bump(double nRows) {
  if (!oVbar) return;
  // moveCv() reads the position back from the bar, so the canvas follows what the bar accepted and
  // not what was asked for. trunc() cuts towards zero: 2.7 scrolls 2 steps, -0.5 none.
  oVbar->setData(oVbar->editBuffer().numOr(0) + std::trunc(nRows));
  moveCv();
}

void kpcScrArea::push(double nCols) {
  if (!oHbar) return;
  oHbar->setData(oHbar->editBuffer().numOr(0) + std::trunc(nCols));
  moveCv();
}

void kpcScrArea::resize(rt::gui::Size aOld, rt::gui::Size aNew) {
  const int dx = aNew.w - aOld.w, dy = aNew.h - aOld.h;
  // Positions count from the bottom edge, so a taller area must lift the canvas by dy to keep its
  // top edge in place. The bottom bar and the corner need no such lift.
  if (oCanvas && dy != 0) oCanvas->setPos({oCanvas->currentPos().x, oCanvas->currentPos().y + dy});
  if (oVbar) {
    const rt::gui::Point p = oVbar->currentPos();
    const rt::gui::Size s = oVbar->currentSize();
    oVbar->setPosAndSize({p.x + dx, p.y}, {s.w, s.h + dy});
  }
  if (oHbar) oHbar->setSize({oHbar->currentSize().w + dx, oHbar->currentSize().h});
  if (oSquare) oSquare->setPos({oSquare->currentPos().x + dx, oSquare->currentPos().y});
  // calcRanges() asks currentSize() for the area's size, so the new size must already be in force
  // when this runs.
  calcRanges();
  if (oHbar) nRgtCol += dx / 10.0;
  if (oVbar) nBotRow += dy / 20.0;
}

void kpcScrArea::calcRanges() {
  if (!oCanvas) return;
  const rt::gui::Size canvas = oCanvas->currentSize(), area = currentSize();
  if (oVbar) {
    // A canvas 800 pixels high in an area of 500 with 20-pixel steps gives (800 - 500) / 20 = 15
    // steps.
    aVRange = Range((canvas.h - area.h) / nYincr);
    oVbar->setRange(aVRange);
  }
  if (oHbar) {
    aHRange = Range((canvas.w - area.w) / nXincr);
    oHbar->setRange(aHRange);
  }
}

void kpcScrArea::resizeCV(double nHpx, double nVpx) {
  if (!oCanvas) return;
  const rt::gui::Point p = oCanvas->currentPos();
  const rt::gui::Size s = oCanvas->currentSize();
  const int dw = static_cast<int>(std::lround(nHpx)), dh = static_cast<int>(std::lround(nVpx));
  // Lowering the origin by dh while adding dh to the height leaves the top edge, y + h, where it
  // was.
  oCanvas->setPosAndSize({p.x, p.y - dh}, {s.w + dw, s.h + dh});
  calcRanges();
}

void kpcScrArea::isBelow(const rt::Value& aRCC) {
  if (!oVbar || !aRCC.isArray()) return;
  const double row = aRCC.array()->get(1).numOr(0), limit = nBotRow - nRowSpace;
  // With rows 1 to 25 in view and 3 rows kept free the limit is 22; a field on row 24 scrolls by
  // 2, and the view then ends at 27, three rows below it.
  if (row > limit) bump(row - limit);
}

void kpcScrArea::isAbove(const rt::Value& aRCC) {
  if (!oVbar || !aRCC.isArray()) return;
  const double row = aRCC.array()->get(1).numOr(0), limit = nTopRow + nRowSpace;
  // The difference is negative here, which makes bump() scroll back up.
  if (row < limit) bump(row - limit);
}

void kpcScrArea::isVisHz(const rt::Value& aRCC) {
  if (!oHbar || !aRCC.isArray()) return;
  const double first = aRCC.array()->get(2).numOr(0), last = aRCC.array()->get(3).numOr(0);
  // The right side is tested first and returns, so a field too wide for the view shows its last
  // column rather than its first.
  if (const double right = nRgtCol - nColSpace; last > right) return push(last - right);
  if (const double left = nLftCol + nColSpace; first < left) push(first - left);
}

std::shared_ptr<kpcScrArea> kpScrArea(double nRow, double nCol, double nRowHt, double nColWd,
                                      const rt::Value& oParent, double nCnvHt, double nCnvWd,
                                      const rt::Value& nRowSpc, const rt::Value& nColSpc,
                                      const rt::Value& nColor, const rt::Value& nXincr,
                                      const rt::Value& nYincr, const rt::Value& lClipSib,
                                      const rt::Value& lScrollDelay, const rt::Value& lOvdPx) {
  const Placement place(oParent, lOvdPx);
  const GridRect g = place.grid(nRow, nCol, nRowHt, nColWd);
  // The grid rectangle is already in rows and columns, and build() compares the canvas with it, so
  // pixel measures are converted to the same units first.
  if (place.pixelMode()) nCnvHt /= kRowPixels, nCnvWd /= kColumnPixels;
  const PixelRect rect = kpRc2px(g.row, g.col, g.rowHt, g.colWd, place.parentHeight());
  const rt::Value colour = nColor.isNil() ? rt::Value(-2) : nColor;

  auto area = std::make_shared<kpcScrArea>(place.parent(), rect.pos(), rect.size());
  area->clipSiblings = lClipSib.logicalOr(true);
  area->create();
  area->setColorFG(16777216);
  area->setPresParam(rt::gui::pp::kBackground, colour);
  area->nXincr = nXincr.numOr(10);
  area->nYincr = nYincr.numOr(20);
  area->lScrollDelay = lScrollDelay.logicalOr(false);
  area->nRowSpace = nRowSpc.numOr(3);
  area->nColSpace = nColSpc.numOr(3);
  area->build(g.rowHt, g.colWd, nCnvHt, nCnvWd, colour);
  return area;
}
