// The developer's reference row and column: lines over the page at a text
// row's baseline and a column's left edge. The page is a retained drawing, so
// moving a line paints the page again with the line at its new place, which
// restores exactly what the old line covered.
#include "library/print/kpcprv3.h"
#include "runtime/core/array.h"
#include "runtime/gui/bridge/application.h"

namespace {

constexpr int kMixOverpaint = 13;
constexpr long long kReferenceColour = 3;  // a palette colour that stands out on white and black

rt::Value LineAttr(long long colour, int mix, int type) {
  return rt::Value(rt::NewArray({rt::Value(colour), rt::Value(mix), rt::Value(), rt::Value(type)}));
}

}  // namespace

void kpcPrv3::drawReferences() {
  if (nRefLine <= 0 && nRefCol <= 0) return;
  oPS->setAttrLine(LineAttr(kReferenceColour, kMixOverpaint, 0));
  if (nRefLine > 0) {
    const double y = aPageSize[1] - nTopMar - nRefLine * nRowHt;
    oPS->line(0, y, aPageSize[0], y);
  }
  if (nRefCol > 0) {
    const double x = (nRefCol - 1) * nColWid + nLeftMar;
    oPS->line(x, 0, x, aPageSize[1]);
  }
  oPS->setAttrLine(LineAttr(16777216, kMixOverpaint, 2));
  nOldRefL = nRefLine;
  nOldRefC = nRefCol;
}

void kpcPrv3::moveReference(int nOld, int nNew) {
  if (nSeg != 0 && ready() && oPage && nOld != nNew) drawseg();
  if (oKeySay) rt::SetAppFocus(oKeySay->self());
}

void kpcPrv3::drawRefLine() { moveReference(nOldRefL, nRefLine); }
void kpcPrv3::drawRefCol() { moveReference(nOldRefC, nRefCol); }
