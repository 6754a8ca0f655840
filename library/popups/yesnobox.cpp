/*
 * Asks a yes/no question by filling in the shared box specification, adding two buttons and
 * handing it to the common button-box runner; the answer comes back through a local flag that only
 * the Yes action sets.
 */
#include "library/popups/yesnobox.h"

#include "library/popups/boxlayout.h"
#include "runtime/core/callstack.h"

namespace {

using rt::Value;

constexpr int kQuestionIcon = 12;
// These follow the order in which the buttons are pushed below; keep the two in step.
constexpr int kYes = 0;
constexpr int kNo = 1;

}  // namespace

bool kpYesNo(const Value& xTxt, const Value& nSelect, const Value& lIcon, const Value& aColor,
             const Value& cCompName, const Value& cBord, const Value& nRowAdj, const Value& nColAdj,
             const Value& cTitle, const Value& nWdAdj, const Value& oOwner, const Value& cJust,
             const Value& lOvdPx, const Value& nTimeout) {
  RT_PROC("KPYESNO");
  const bool icon = lIcon.logicalOr(false);
  popups::BoxText shape;
  shape.icon = icon;
  popups::BoxSpec spec = popups::FamilySpec(
      {xTxt, Value(), aColor, cCompName, cBord, nRowAdj, nColAdj, nWdAdj, oOwner, nTimeout, cTitle, cJust, lOvdPx},
      shape, "?");
  spec.focusBeforeBuild = true;
  spec.nIcon = icon ? Value(kQuestionIcon) : Value();

  bool yes = false;
  // Two 6-column buttons with a 4-column gap take 16 columns, centred: with nCols 40, Yes starts
  // at column 13 and No at 23.
  const double first = (spec.layout.nCols - 16) / 2 + 1;
  spec.buttons.push_back({"~Yes", first, 6, Value(1), [&yes] { yes = true; }});
  spec.buttons.push_back({"~No", first + 10, 6, Value(3), [] {}});
  spec.focus = nSelect.isNil() || nSelect == Value(1) ? kYes : kNo;
  spec.hotKey = [](int, int code) {
    switch (popups::KeyLetter(code)) {
      case 'Y': return kYes;
      case 'N': return kNo;
      default: return -1;
    }
  };
  popups::RunButtonBox(spec);
  return yes;
}
