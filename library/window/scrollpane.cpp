/*
 * Builds a pane with a canvas, two scroll bars and a corner square, then keeps the canvas within
 * reach as the pane changes size. kpPane creates the pane first and its children after it, since
 * they need a finished parent. A bar's move reaches moveCv through a code block, and a size change
 * reaches resize, which places the canvas and calls showBar for each bar. Both paths move the
 * canvas relative to where it is, so the trackers must agree with the bars' positions.
 */
#include "library/window/scrollpane.h"

#include <cmath>

#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/scrollbars.h"
#include "library/controls/textstatics.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"

namespace {

using rt::Value;
using rt::gui::Point;
using rt::gui::Size;

constexpr int kBar = 16;  // thickness of a bar and side of the corner square
// More than kBar, so a bar needed only because the other one takes 16 pixels still gets a range:
// its overhang is at least -15, and -15 + 24 leaves 9 pixels.
constexpr int kOverscroll = 24;  // how far the far edge scrolls past the pane's edge
constexpr long long kBlack = 16777216;

Value ColourPair(const Value& background) { return rt::NewArray({Value(kBlack), background}); }

}  // namespace

kpcPane::kpcPane(const Value& oParent, Point pos, Size size)
    : rt::GuiStatic(oParent, {}, pos, size), aVRange(rt::NewArray({0, 0})), aHRange(rt::NewArray({0, 0})) {}

std::shared_ptr<rt::GuiScrollBar> kpcPane::makeBar(const std::string& cVH, const Value& colour) {
  // Along the right or bottom edge, the corner left free, hidden until needed.
  auto bar = kpScrBar(cVH, self(), true, cVH == "V" ? aVRange : aHRange, Value(), false);
  // The pane owns the bar and the bar owns this block, so a strong pointer here would keep both
  // alive for good. The pane must already be held by a shared_ptr, so this cannot run in the
  // constructor.
  std::weak_ptr<rt::Object> weak = weak_from_this();
  bar->onScroll = rt::NewBlock([weak, cVH](rt::ValueList& args) {
    if (auto pane = std::static_pointer_cast<kpcPane>(weak.lock())) pane->moveCv(args.empty() ? Value() : args[0], cVH);
    return Value();
  });
  bar->setColorBG(static_cast<long long>(colour.numOr(-2)));
  return bar;
}

kpcPanePtr kpPane(const Value& nRow, const Value& nCol, const Value& nRowHt, const Value& nColWd,
                  const Value& oParent, const Value& nBGclr, const Value& cCompName, const Value& cJust,
                  const Value& nXincr, const Value& nYincr, const Value& lScrollDelay, const Value& nSBclr,
                  const Value& lClipSib, const Value& lOvdPx) {
  Value background = nBGclr.isNil() ? Value(-2) : nBGclr;
  Value barColour = nSBclr.isNil() ? Value(-2) : nSBclr;
  auto parent = rt::gui::AsWindow(oParent);
  double parentHeight = parent ? parent->currentSize().h : 0;
  GridRect grid{nRow.numOr(0), nCol.numOr(0), nRowHt.numOr(0), nColWd.numOr(0)};
  std::string mode = kpSetCoords().textOr("rc");
  // Pixel input becomes rows and columns first, so both modes share the one conversion to a
  // rectangle below.
  if (IsPixelMode(mode) && !lOvdPx.logicalOr(false))
    grid = kpPx2rc(mode, parentHeight, grid.col, grid.row, grid.rowHt, grid.colWd);
  PixelRect rect = kpRc2px(grid.row, grid.col, grid.rowHt, grid.colWd, parentHeight);

  auto pane = std::make_shared<kpcPane>(oParent, rect.pos(), rect.size());
  pane->clipSiblings = lClipSib.logicalOr(true);
  pane->create();
  pane->setColorBG(static_cast<long long>(background.numOr(-2)));
  Size size = pane->currentSize();
  // Taken after create() and before the canvas exists; resize measures overhang against this size
  // from then on.
  pane->aOrigSize = size;
  pane->lScrollDelay = lScrollDelay.logicalOr(false);
  // At least 1, because showBar divides by the increment.
  pane->nXincr = std::max(1, nXincr.intOr(1));
  pane->nYincr = std::max(1, nYincr.intOr(1));

  // Canvas and corner square are placed in rows and columns whatever the library's mode.
  double rows = size.h / kRowPixels, columns = size.w / kColumnPixels;
  pane->oCanvas = kpMSay(1, 1, rows, columns, "", pane->self(), cJust, ColourPair(background), cCompName, Value(),
                         true, true);

  pane->oVbar = pane->makeBar("V", barColour);
  pane->oHbar = pane->makeBar("H", barColour);
  pane->oSquare = kpMSay(rows + 0.2, columns - 0.6, 0.8, 1.6, "", pane->self(), "C", ColourPair(barColour), Value(),
                         Value(), false, true);
  return pane;
}

void kpcPane::moveCv(const Value& a, const std::string& cVH) {
  // Skipped notifications leave the tracker alone, so the one that ends the scroll moves the
  // canvas by the whole distance.
  if (a.isArray() && a.array()->get(2).intOr(0) != rt::GuiScrollBar::kEndScroll && lScrollDelay) return;
  if (!oCanvas) return;
  Point at = oCanvas->currentPos();
  if (cVH == "V" && oVbar) {
    int n = oVbar->getData().intOr(0);
    // With y up, scrolling down raises the canvas: from 5 to 8 at 10 pixels a unit adds 30 to y.
    // Horizontally the canvas goes left, so x falls.
    at.y += (n - nVTrakker) * nYincr;
    nVTrakker = n;
  } else if (cVH == "H" && oHbar) {
    int n = oHbar->getData().intOr(0);
    at.x -= (n - nHTrakker) * nXincr;
    nHTrakker = n;
  }
  oCanvas->setPos(at);
}

void kpcPane::showBar(rt::GuiScrollBar& bar, bool needed, bool& shown, int& tracker, Value& range, int overhang,
                      int increment) {
  if (needed && !shown) {
    bar.show();
    bar.setData(0);
    tracker = 0;
  } else if (!needed && shown) {
    bar.hide();
  }
  shown = needed;
  if (!needed) return;
  // Rounded up so the last step reaches the end: an overhang of 100 with increment 10 gives 124 /
  // 10, so 13 units.
  int maximum = static_cast<int>(std::ceil(static_cast<double>(overhang + kOverscroll) / increment));
  range = rt::NewArray({0, maximum});
  bar.setRange(range);
  // Read back after the range is set, so the next moveCv counts from the position the bar really
  // has.
  tracker = bar.getData().intOr(0);
}

void kpcPane::resize(Size aOldSize, Size aNewSize) {
  // Does nothing until kpPane has made the children, and again after destroy.
  if (!oCanvas || !oVbar || !oHbar || !oSquare) return;
  const int W = aNewSize.w, H = aNewSize.h, W0 = aOrigSize.w, H0 = aOrigSize.h;
  const int dx = W - aOldSize.w, dy = H - aOldSize.h;
  Point at = oCanvas->currentPos();

  if (dy != 0) {
    int room = W > W0 ? 0 : kBar;  // a horizontal bar's height
    if (dy > 0 && H >= H0) {
      // Keeps the canvas's top at the pane's top. Shrinking does the same by adding a negative dy:
      // from 300 to 200 high, y goes from 0 to -100.
      at.y = H - H0;
    } else if (dy > 0) {
      at.y = std::min(at.y + dy, room);
    } else {
      at.y += dy;
    }
    oCanvas->setPos(at);
  }
  if (dx > 0) {
    int room = H > H0 ? 0 : kBar;  // a vertical bar's width
    // True when growth would leave a gap right of the canvas. With W0 400, x -100, W 350 and room
    // 16, x becomes -66, and the right edge lands at 334, beside the bar.
    if (W - at.x - room >= W0) {
      at.x = W >= W0 ? 0 : W - W0 - room;
      oCanvas->setPos(at);
    }
  }

  bool needV = H < H0;
  bool needH = W < W0;
  // A bar takes 16 pixels from the other direction and can make the second bar necessary: at the
  // full width but a reduced height, both show.
  if (needH && !needV) needV = H - kBar < H0;
  if (needV && !needH) needH = W - kBar < W0;
  bool both = needV && needH;
  if (needH) oHbar->setPosAndSize({0, 0}, {both ? W - kBar : W, kBar});
  if (needV) oVbar->setPosAndSize({W - kBar, both ? kBar : 0}, {kBar, both ? H - kBar : H});
  oSquare->setPos({W - kBar, 0});

  showBar(*oHbar, needH, lHbarVis, nHTrakker, aHRange, W0 - W, nXincr);
  showBar(*oVbar, needV, lVbarVis, nVTrakker, aVRange, H0 - H, nYincr);
  rt::gui::Window& square = *oSquare;  // the static's own show() is another thing
  if (both) square.show(); else square.hide();
  lSqVis = both;
  invalidateRect();
}

void kpcPane::destroy() {
  rt::GuiStatic::destroy();
  // Dropping the children also turns a late moveCv or resize into a no-op.
  oCanvas.reset();
  oVbar.reset();
  oHbar.reset();
  oSquare.reset();
  nVTrakker = nHTrakker = 0;
  aVRange = aHRange = Value();
  aOrigSize = {};
}
