/*
 * Packs the positional arguments of both boxes into one BoxArgs, from which MessageSpec has the
 * shared layout code build a BoxSpec. kpMsg then adds a button and runs the box, while kpQmsg
 * shows the same kind of box for a set time.
 */
#include "library/popups/messagebox.h"

#include "library/popups/boxlayout.h"
#include "runtime/core/callstack.h"

namespace {

using rt::Value;

// The box both show: K and the rows added to an array differ.
popups::BoxSpec MessageSpec(const popups::BoxArgs& args, const Value& nIcon, double arrayRows, double K) {
  popups::BoxText shape;
  // An empty nIcon gives a layout without an icon, though the spec still carries the value as
  // passed.
  shape.icon = !rt::Empty(nIcon);
  shape.arrayRows = arrayRows;
  shape.K = K;
  popups::BoxSpec spec = popups::FamilySpec(args, shape);
  spec.nIcon = nIcon;
  return spec;
}

}  // namespace

bool kpMsg(const Value& xTxt, const Value& cTxt2, const Value& nIcon, const Value& aColor, const Value& cCompName,
           const Value& cBord, const Value& nRowAdj, const Value& nColAdj, const Value& nWdAdj, const Value& oOwner,
           const Value& nTimeout, const Value& cTitle, const Value& cJust, const Value& lOvdPx) {
  RT_PROC("KPMSG");
  popups::BoxSpec spec = MessageSpec(
      {xTxt, cTxt2, aColor, cCompName, cBord, nRowAdj, nColAdj, nWdAdj, oOwner, nTimeout, cTitle, cJust, lOvdPx}, nIcon,
      4, 3);
  // Centres the 6-column button: with 36 columns it starts at (36 - 6) / 2 + 1 = 16. Its action is
  // empty because there is no answer to record.
  spec.buttons.push_back({"OK", (spec.layout.nCols - 6) / 2 + 1, 6, Value(), [] {}});
  popups::RunButtonBox(spec);
  return true;
}

void kpQmsg(const Value& xTxt, const Value& cTxt2, const Value& n100, const Value& nIcon, const Value& aColor,
            const Value& cCompName, const Value& cBord, const Value& nRowAdj, const Value& nColAdj,
            const Value& nWdAdj, const Value& oOwner, const Value& cJust, const Value& lOvdPx, const Value& cTitle) {
  RT_PROC("KPQMSG");
  popups::BoxSpec spec = MessageSpec(
      {xTxt, cTxt2, aColor, cCompName, cBord, nRowAdj, nColAdj, nWdAdj, oOwner, Value(), cTitle, cJust, lOvdPx}, nIcon,
      2.5, 1.5);
  // Only NIL means 100; another value that is not a number counts as 0.
  popups::ShowTimedBox(spec, n100.isNil() ? 100 : n100.numOr(0));
}
