#pragma once
// The hover-tooltip protocol of the basic controls: while the pointer is in
// the control's tip area the control holds the mouse capture and the library's
// tooltip object shows cTip; leaving removes the tip and releases the capture;
// a button press removes the tip. Every handler then passes its event on to
// the runtime control, which behaves as it does everywhere else.

#include <chrono>

#include "library/controls/librarydefaults.h"
#include "runtime/core/value.h"
#include "runtime/gui/window.h"

// How a control's protocol differs from the push button's.
struct TipRules {
  // The tip area: insetLeft <= x <= width - insetRight, insetBottom <= y <= height - insetTop.
  int insetLeft = 0, insetRight = 0, insetBottom = 0, insetTop = 0;
  bool needsVisible = false;       // a hidden control takes no capture
  bool waitsASecond = false;       // re-entry within a second of the last capture shows nothing
  bool rightButton = false;        // the right button acts as the left
};

// Adds the protocol to runtime control Base.
template <class Base>
class TipControl : public Base {
 public:
  using Base::Base;

  rt::Value cTip;        // the tip text; NIL: the protocol does nothing
  bool lHasMse = false;  // the capture is held for the tip
  // Monotonic seconds of the last capture (the push button's one-second rule).
  double nLastTip = 0;

  void motion(rt::gui::Point pos) override {
    if (cTip.isText() && (!rules().needsVisible || this->isVisible())) tipMotion(pos);
    Base::motion(pos);
  }
  void lbDown(rt::gui::Point pos) override {
    buttonDown();
    Base::lbDown(pos);
  }
  void lbUp(rt::gui::Point pos) override {
    buttonUp();
    Base::lbUp(pos);
  }
  void rbDown(rt::gui::Point pos) override {
    if (rules().rightButton) buttonDown();
    Base::rbDown(pos);
  }
  void rbUp(rt::gui::Point pos) override {
    if (rules().rightButton) buttonUp();
    Base::rbUp(pos);
  }

 protected:
  virtual TipRules rules() const = 0;
  // A destroyed control holds no capture and no tip.
  void released() override {
    lHasMse = false;
    cTip = rt::Value();
    Base::released();
  }

  // Seconds on a clock that never goes back (the time of day restarts at midnight).
  static double MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
  // Removes the tip that shows, when a tooltip object runs.
  static void KillTip() {
    if (auto tooltip = kpSetToolTip().template as<kpcToolTip>()) tooltip->killtip();
  }

 private:
  bool inTipArea(rt::gui::Point p) const {
    const TipRules r = rules();
    const rt::gui::Size s = this->currentSize();
    return p.x >= r.insetLeft && p.x <= s.w - r.insetRight && p.y >= r.insetBottom &&
           p.y <= s.h - r.insetTop;
  }
  void tipMotion(rt::gui::Point pos) {
    if (inTipArea(pos)) {
      if (lHasMse || (rules().waitsASecond && MonotonicSeconds() <= nLastTip + 1)) return;
      this->captureMouse(true);
      lHasMse = true;
      nLastTip = MonotonicSeconds();
      if (auto tooltip = kpSetToolTip().template as<kpcToolTip>())
        tooltip->showtip(this->self(), rt::gui::ToValue(pos));
    } else if (lHasMse) {
      KillTip();
      this->captureMouse(false);
      lHasMse = false;
    }
  }
  void buttonDown() {
    if (lHasMse) KillTip();
  }
  // A release ends the capture, as the native control's own click does on
  // the platform the protocol was made for: a capture kept past it would
  // take every later press and motion, wherever the pointer went.
  void buttonUp() {
    if (!lHasMse) return;
    this->captureMouse(false);
    lHasMse = false;
  }
};

// The boxes' rules: a tip area one pixel in from every edge, visible controls only.
inline TipRules BoxTipRules() { return {1, 1, 1, 1, true, false, false}; }
