#include "library/popups/messagebox.h"

#include "library/popups/boxlayout.h"
#include "runtime/core/callstack.h"

namespace {

using popups::BoxSpec;
using rt::Value;

// The spec both boxes share; K and the rows added to an array differ.
BoxSpec MessageSpec(const Value& xTxt, const Value& cTxt2, const Value& nIcon, const Value& aColor,
                    const Value& cCompName, const Value& cBord, const Value& nRowAdj, const Value& nColAdj,
                    const Value& nWdAdj, const Value& oOwner, const Value& cTitle, const Value& cJust,
                    const Value& lOvdPx, double arrayRows, double K) {
  BoxSpec spec;
  spec.place = popups::GridAdjustments({nRowAdj, nColAdj, nWdAdj, lOvdPx});
  popups::BoxText text;
  text.xTxt = xTxt;
  text.cTxt2 = cTxt2.isNil() ? Value(" ") : cTxt2;
  text.icon = !rt::Empty(nIcon);
  text.nWdAdj = spec.place.nWdAdj.numOr(0);
  text.arrayRows = arrayRows;
  text.K = K;
  spec.layout = popups::LayOutBox(text);
  spec.title = cTitle;
  spec.aColor = aColor;
  spec.cCompName = cCompName;
  spec.cBord = cBord;
  spec.cJust = cJust;
  spec.nIcon = nIcon;
  spec.oOwner = oOwner;
  return spec;
}

}  // namespace

bool kpMsg(const Value& xTxt, const Value& cTxt2, const Value& nIcon, const Value& aColor, const Value& cCompName,
           const Value& cBord, const Value& nRowAdj, const Value& nColAdj, const Value& nWdAdj, const Value& oOwner,
           const Value& nTimeout, const Value& cTitle, const Value& cJust, const Value& lOvdPx) {
  RT_PROC("KPMSG");
  BoxSpec spec = MessageSpec(xTxt, cTxt2, nIcon, aColor, cCompName, cBord, nRowAdj, nColAdj, nWdAdj, oOwner, cTitle,
                             cJust, lOvdPx, 4, 3);
  spec.buttons.push_back({"OK", (spec.layout.nCols - 6) / 2 + 1, 6, Value(), [] {}});
  spec.nTimeout = nTimeout;
  popups::RunButtonBox(spec);
  return true;
}

void kpQmsg(const Value& xTxt, const Value& cTxt2, const Value& n100, const Value& nIcon, const Value& aColor,
            const Value& cCompName, const Value& cBord, const Value& nRowAdj, const Value& nColAdj,
            const Value& nWdAdj, const Value& oOwner, const Value& cJust, const Value& lOvdPx, const Value& cTitle) {
  RT_PROC("KPQMSG");
  BoxSpec spec = MessageSpec(xTxt, cTxt2, nIcon, aColor, cCompName, cBord, nRowAdj, nColAdj, nWdAdj, oOwner, cTitle,
                             cJust, lOvdPx, 2.5, 1.5);
  popups::ShowTimedBox(spec, n100.isNil() ? 100 : n100.numOr(0));
}
