#pragma once
// The library's check boxes, radio buttons and three-state boxes: the
// runtime's boxes with the hover-tooltip protocol, and one factory that
// makes any of them from a style code.

#include <memory>

#include "library/controls/tooltipprotocol.h"
#include "runtime/core/value.h"
#include "runtime/gui/controls/gui3state.h"
#include "runtime/gui/controls/guicheckbox.h"
#include "runtime/gui/controls/guiradiobutton.h"

// One box class over runtime box Base.
template <class Base>
class kpcBox : public TipControl<Base> {
 public:
  using TipControl<Base>::TipControl;

 protected:
  TipRules rules() const override { return BoxTipRules(); }
};

class kpcChkBox : public kpcBox<rt::GuiCheckBox> {
 public:
  using kpcBox::kpcBox;
  std::string className() const override { return "kpcChkBox"; }
};

class kpcRadBtn : public kpcBox<rt::GuiRadioButton> {
 public:
  using kpcBox::kpcBox;
  std::string className() const override { return "kpcRadBtn"; }
};

class kpc3State : public kpcBox<rt::Gui3State> {
 public:
  using kpcBox::kpcBox;
  std::string className() const override { return "kpc3State"; }
};

// The factory's arguments, NIL taking the defaults named.
struct RadChkArgs {
  double nRow = 0, nCol = 0;  // pixel mode: x and y in pixels
  rt::Value cStyle;           // "CB", "RB" or "3S", any case, further letters allowed
  rt::Value cCaption;         // " "
  rt::Value oParent;          // kpSetParent()
  rt::Value nGroup;           // 4
  rt::Value lTabStop;         // false
  rt::Value cCompname;        // "8.MS Sans Serif"
  rt::Value lVisible;         // true
  rt::Value aSize;            // {w, h} pixels; empty: sized to the caption, 3 px above the row's bottom
  rt::Value lClipSib;         // true
  rt::Value aPres;            // presentation parameters; the font pair is appended
  rt::Value lOvdpx;           // place on the grid even in a pixel mode
};

// The box of the style, configured but not realised (the caller sets its
// state and creates it); NIL for another style. A radio button selects
// itself when the user selects it.
rt::Value kpRadChk(const RadChkArgs& args);
