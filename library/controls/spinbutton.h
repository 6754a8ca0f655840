#pragma once
// The library's spin button: the runtime's on the grid, remembering its
// limits, able to refuse a step past a limit with a tone instead of
// wrapping, and with the hover-tooltip protocol.

#include <memory>
#include <string>

#include "library/controls/factory.h"
#include "library/controls/tooltipprotocol.h"
#include "runtime/core/value.h"
#include "runtime/gui/controls/guispinbutton.h"

// The factory's arguments, NIL taking the defaults named.
struct SpinArgs {
  double nRow = 0, nCol = 0;  // pixel mode: x and y in pixels
  rt::Value aLimits;          // {minimum, maximum}; required
  rt::Value oParent;          // kpSetParent()
  rt::Value nColWd;           // empty: the widest limit's characters + 2 columns
  rt::Value lEdit;            // true
  rt::Value lTabStop;         // true
  rt::Value cCompName;        // kpSetFont()
  rt::Value lVisible;         // true
  rt::Value lFast;            // false
  rt::Value lPad;             // false
  rt::Value oMaster;          // NIL
  rt::Value lClipSib;         // true
  rt::Value nRowHt;           // empty: one row
  rt::Value aColor;           // {NIL, NIL}: the runtime's colours
  rt::Value lOvdPx;           // place on the grid even in a pixel mode
};

class kpcSpin : public TipControl<rt::GuiSpinButton> {
 public:
  explicit kpcSpin(const SpinArgs& args);
  std::string className() const override { return "kpcSpin"; }

  double nMin = 0, nMax = 0;  // the limits last set
  bool lWrap = true;           // false: a step past a limit is undone with a tone
  bool lReady = true;          // set again after every step

  // Keeps the limits in nMin and nMax, then sets them; returns the previous ones.
  rt::Value setNumLimits(double min, double max);
  // After a step: without lWrap a step that wrapped round is undone with a
  // tone; then the runtime's slot runs.
  void up(const rt::Value& value) override;
  void down(const rt::Value& value) override;

 protected:
  TipRules rules() const override { return {1, 18, 1, 1, true, false, true}; }

 private:
  kpcSpin(const SpinArgs& args, const Placement& place);
  kpcSpin(const SpinArgs& args, const Placement& place, const PixelRect& rect);
  // Without lWrap, a step that wrapped round to `wrappedTo` goes back to
  // `backTo` with a tone.
  void refuseWrap(double wrappedTo, double backTo);
};

// Make the spin button, realise it and return it.
std::shared_ptr<kpcSpin> kpSpin(const SpinArgs& args);
