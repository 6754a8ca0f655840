// The developer's reference row and column: lines drawn over the page with an
// inverting mix, so drawing one again where it lies removes it.
#include "library/print/kpcprv3.h"
#include "runtime/core/array.h"
#include "runtime/gui/bridge/application.h"

namespace {

constexpr int kMixXor = 7, kMixOverpaint = 13;

rt::Value LineAttr(long long colour, int mix, int type) {
  return rt::Value(rt::NewArray({rt::Value(colour), rt::Value(mix), rt::Value(), rt::Value(type)}));
}

}  // namespace

void kpcPrv3::drawRefLines(int& nOld, int nNew, bool row) {
  if (nSeg != 0 && ready() && oPage) {
    oPS->setAttrLine(LineAttr(3, kMixXor, 0));
    auto draw = [&](int n) {
      if (row) {
        const double y = aPageSize[1] - nTopMar - n * nRowHt;
        oPS->line(0, y, aPageSize[0], y);
      } else {
        const double x = (n - 1) * nColWid + nLeftMar;
        oPS->line(x, 0, x, aPageSize[1]);
      }
    };
    if (nOld != nNew && nOld != 0) draw(nOld);
    if (nNew != 0) draw(nNew);
    nOld = nNew;
    oPS->setAttrLine(LineAttr(16777216, kMixOverpaint, 2));
  }
  if (oKeySay) rt::SetAppFocus(oKeySay->self());
}

void kpcPrv3::drawRefLine() { drawRefLines(nOldRefL, nRefLine, true); }
void kpcPrv3::drawRefCol() { drawRefLines(nOldRefC, nRefCol, false); }
