/*
 * Places a spin button on the grid and can hold it at its limits. The constructors work out the
 * placement, then the rectangle, then the settings, and kpSpin() creates the control. Each step
 * passes through up() or down(), where refuseWrap() may put the value back before the runtime's
 * own handling runs; it relies on the limits that setNumLimits() stored.
 */
#include "library/controls/spinbutton.h"

#include "library/controls/librarydefaults.h"
#include "library/util/textarrays.h"
#include "runtime/core/array.h"
#include "runtime/os/winapi/sound.h"

namespace {

double Limit(const SpinArgs& a, std::size_t n) {
  return a.aLimits.isArray() ? a.aLimits.array()->get(n).numOr(0) : 0;
}

PixelRect SpinRect(const SpinArgs& a, const Placement& place) {
  const double scale = place.pixelMode() ? kColumnPixels : 1;
  const double limitsWd = a.aLimits.isArray() ? kpAmax(a.aLimits.array(), true) : 0;
  // Limits {1, 1000} are at most 4 characters wide, which gives 6 columns, multiplied by the
  // column's pixels in pixel mode.
  const double width = rt::Empty(a.nColWd) ? (limitsWd + 2) * scale : a.nColWd.numOr(0);
  const double height = rt::Empty(a.nRowHt) ? (place.pixelMode() ? kRowPixels : 1) : a.nRowHt.numOr(1);
  return place.rect(a.nRow, a.nCol, height, width);
}

rt::Value PresParams(const SpinArgs& a) {
  // A pair of NILs lets the colour rows below be built the same way with or without colours.
  const rt::Value colours = a.aColor.isArray() ? a.aColor : rt::Value(rt::NewArray({{}, {}}));
  return rt::NewArray({rt::NewArray({rt::gui::pp::kFont, a.cCompName.isNil() ? kpSetFont() : a.cCompName}),
                       rt::NewArray({rt::gui::pp::kForeground, colours.array()->get(1)}),
                       rt::NewArray({rt::gui::pp::kBackground, colours.array()->get(2)})});
}

}  // namespace

kpcSpin::kpcSpin(const SpinArgs& args) : kpcSpin(args, Placement(args.oParent, args.lOvdPx)) {}

// The constructors delegate in turn so that one placement and one rectangle are computed and then
// used for several base arguments.
kpcSpin::kpcSpin(const SpinArgs& a, const Placement& place) : kpcSpin(a, place, SpinRect(a, place)) {}

kpcSpin::kpcSpin(const SpinArgs& a, const Placement& place, const PixelRect& rect)
    : TipControl(place.parent(), rt::Value(), rect.pos(), rect.size(), PresParams(a),
                 a.lVisible.logicalOr(true)) {
  editable = a.lEdit.logicalOr(true);
  tabStop = a.lTabStop.logicalOr(true);
  fastSpin = a.lFast.logicalOr(false);
  padWithZeros = a.lPad.logicalOr(false);
  master = a.oMaster;
  setNumLimits(Limit(a, 1), Limit(a, 2));
  clipSiblings = a.lClipSib.logicalOr(true);
}

rt::Value kpcSpin::setNumLimits(double min, double max) {
  nMin = min;
  nMax = max;
  // The qualified name is needed: the plain one would call this method again without end.
  return GuiSpinButton::setNumLimits(static_cast<int>(min), static_cast<int>(max));
}

void kpcSpin::refuseWrap(double wrappedTo, double backTo) {
  // The step has already happened when this runs. With limits 1 to 10, stepping up from 10 leaves
  // 1 in the buffer; up() passes (1, 10), so the value goes back to 10.
  if (lWrap || editBuffer().numOr(0) != wrappedTo) return;
  setData(backTo);
  rt::Tone(400, 1);
}

void kpcSpin::up(const rt::Value& value) {
  refuseWrap(nMin, nMax);
  lReady = true;
  // The runtime's slot comes last, so it finds the corrected value in the edit buffer, while the
  // argument is passed on as it came.
  TipControl::up(value);
}

void kpcSpin::down(const rt::Value& value) {
  refuseWrap(nMax, nMin);
  lReady = true;
  TipControl::down(value);
}

std::shared_ptr<kpcSpin> kpSpin(const SpinArgs& args) {
  auto spin = std::make_shared<kpcSpin>(args);
  spin->create();
  return spin;
}
