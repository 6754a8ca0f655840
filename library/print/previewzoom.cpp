// The preview's page on screen: zoom levels that grow the canvas and the page
// by fixed factors, the view port that puts the printable area where it lies
// on the paper, painting the page, and following the window's size.
#include <cmath>

#include "library/print/kpcprv3.h"
#include "library/util/numbers.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"

namespace {

constexpr int kMaxLevel = 8;
constexpr double kZoomIn = 1.2;
constexpr double kZoomOut = 0.834;

struct Orientation {
  double hShare, vShare;      // shares of the growth given to the canvas
  double outWidth, outHeight; // extra factors on the canvas's change when zooming out
};
constexpr Orientation kPortrait{0.68, 0.94, 1.063, 1.013};
constexpr Orientation kLandscape{0.93, 0.88, 1.016, 1.024};

struct Scroll {
  int bump, push;
};
// Scroll corrections by new level: portrait in, portrait out, landscape in, landscape out.
constexpr Scroll kCorrections[9][4] = {
    {{0, 0}, {-2, -3}, {0, 0}, {-1, 0}},  {{0, 3}, {-3, -4}, {1, 0}, {-1, 0}},   {{0, 4}, {0, -3}, {1, -5}, {-1, 0}},
    {{1, 3}, {0, 0}, {1, -4}, {0, 0}},    {{0, 0}, {-1, 0}, {1, 0}, {0, 0}},     {{1, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0, 0}, {0, 0}, {0, 0}, {1, 0}},     {{0, 0}, {0, 0}, {-1, 0}, {2, 0}},     {{0, 0}, {0, 0}, {-1, 0}, {0, 0}},
};

}  // namespace

void kpcPrv3::zoom(int n) {
  RT_PROC("kpcPrv3:zoom");
  if (!oArea || !oPage || (n != 1 && n != -1)) return;
  if ((n == 1 && nLevel >= kMaxLevel) || (n == -1 && nLevel <= 0)) return;
  const bool portrait = cOrient == "P";
  const Orientation& o = portrait ? kPortrait : kLandscape;
  const rt::gui::Size canvas = oCV->currentSize();
  const double factor = n == 1 ? kZoomIn : kZoomOut;
  const double hExtra = n == 1 ? 1 : o.outWidth, vExtra = n == 1 ? 1 : o.outHeight;
  const auto hpx = std::trunc((canvas.w * factor - canvas.w) * o.hShare * hExtra);
  const auto vpx = std::trunc((canvas.h * factor - canvas.h) * o.vShare * vExtra);
  oArea->resizeCV(hpx, vpx);
  rt::gui::Size size = oPage->currentSize();
  size.w = static_cast<int>(std::trunc(size.w * factor));
  size.h = static_cast<int>(std::trunc(size.h * factor));
  rt::gui::Point pos = oPage->currentPos();
  // Portrait pages move 5 pixels left when growing, landscape ones 2 down.
  if (portrait) {
    pos.x += n == 1 ? -5 : 5;
  } else {
    pos.y += n == 1 ? -2 : 2;
  }
  oPage->setPosAndSize(pos, size);
  if (ready() && oPS->device() != device().get()) oPS->setViewPort(calcVP());
  nLevel += n;
  if (oLevelSay) oLevelSay->setCaption(rt::Value(kpStrnum(rt::Value(nLevel))));
  const Scroll s = kCorrections[nLevel][(portrait ? 0 : 2) + (n == 1 ? 0 : 1)];
  oArea->bump(s.bump);
  oArea->push(s.push);
}

rt::gfx::ViewPort kpcPrv3::calcVP() {
  if (!oPage) return {};
  const rt::gui::Size size = oPage->currentSize();
  // Without paper (no printer) there is nothing to scale.
  if (aPaperSize[0] <= 0 || aPaperSize[1] <= 0) return {};
  if (aPaperSize[2] == 0) aPaperSize[2] = 1;
  if (aPaperSize[3] == 0) aPaperSize[3] = 1;
  const double x = size.w * aPaperSize[2] / aPaperSize[0];
  const double y = size.h * aPaperSize[3] / aPaperSize[1];
  return {x, y, size.w * aPageSize[0] / aPaperSize[0] + x, size.h * aPageSize[1] / aPaperSize[1] + y};
}

void kpcPrv3::drawseg() {
  RT_PROC("kpcPrv3:drawseg");
  if (nSeg != 0 && ready() && oPage) {
    // White over the whole paper clears the page shown before.
    oPS->setAttrArea(rt::Value(rt::NewArray({rt::Value(aAreaAttr)})));
    oPS->box(0, 0, aPaperSize[0], aPaperSize[1], 1);
    if (lShowMargin) {
      const rt::Value kept = oPS->setAttrLine(rt::Value(rt::NewArray({rt::Value(nLineColor), rt::Value(13),
                                                                       rt::Value(), rt::Value(2)})));
      oPS->box(0, 0, aPageSize[0], aPageSize[1], 2);
      oPS->setAttrLine(kept);
    }
    oPS->segDraw(nSeg);
    drawReferences();
    const auto at = std::find(aSegments.begin(), aSegments.end(), nSeg);
    nCurPage = at == aSegments.end() ? 0 : static_cast<int>(at - aSegments.begin()) + 1;
  }
  if (oPageSay) {
    oPageSay->setCaption(rt::Value(kpStrnum(rt::Value(nCurPage)) + "/" +
                                   kpStrnum(rt::Value(static_cast<int>(aSegments.size())))));
  }
}

void kpcPrv3::resizeArea(rt::gui::Size aOld, rt::gui::Size aNew) {
  if (!oArea) return;
  const int dx = aNew.w - aOld.w, dy = aNew.h - aOld.h;
  rt::gui::Size size = oArea->currentSize();
  oArea->setSize({size.w + dx, size.h + dy});
  rt::gui::Point pos = oPanel->currentPos();
  oPanel->setPos({pos.x + dx, pos.y + dy});
}
