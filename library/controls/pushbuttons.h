#pragma once
// The library's push buttons: the runtime push button on the grid, with a
// text, multi-line, resource-bitmap or text-bitmap caption, activation by a
// click or Enter that first drops the keyboard and mouse input already
// waiting, and the hover-tooltip protocol.

#include <memory>

#include "library/controls/factory.h"
#include "library/controls/tooltipprotocol.h"
#include "runtime/core/value.h"
#include "runtime/gui/controls/guipushbutton.h"

// The factory's arguments, NIL taking the defaults named.
struct PshBtnArgs {
  double nRow = 0, nCol = 0, nColWd = 0;  // pixel mode: x, y and width in pixels
  rt::Value oParent;     // kpSetParent()
  rt::Value xCap;        // text (";" separates centred lines), resource number, or
                         // {text, colour, added height, line gap} drawn into a bitmap; " "
  rt::Value bAct;        // action block, evaluated with (mp1, mp2, button)
  rt::Value nGroup;      // 4
  rt::Value lTabStop;    // true
  rt::Value cCompname;   // "8.MS Sans Serif"
  rt::Value lVisible;    // true
  rt::Value lPreSelect;  // false
  rt::Value nBtnHt;      // height in pixels; NIL or 0: one row
  rt::Value nTnsClr;     // transparent colour of a resource bitmap; NIL or 0: none
  rt::Value lOvdPx;      // place on the grid even in a pixel mode
};

class kpcPshBtn : public TipControl<rt::GuiPushButton> {
 public:
  // Computes the place and size, builds the caption and fills the settings.
  explicit kpcPshBtn(const PshBtnArgs& args);
  std::string className() const override { return "kpcPshBtn"; }

  bool lMultiCap = false;  // the caption is centred lines

  // An activation (the activate event, or Enter) drops the waiting input,
  // removes the tip and evaluates the action block once; other events go to
  // the runtime button.
  void handleEvent(int event, const rt::Value& mp1, const rt::Value& mp2) override;

 protected:
  TipRules rules() const override { return {0, 0, 0, 0, false, true, false}; }
  // Drops the waiting input and the tip, then evaluates the action block.
  void act(const rt::Value& mp1, const rt::Value& mp2);

 private:
  kpcPshBtn(const PshBtnArgs& args, const Placement& place);
  kpcPshBtn(const PshBtnArgs& args, const Placement& place, const PixelRect& rect);
};

// Also activates on Space; every other key goes to its keyboard block only.
class kpcPshBtnTC : public kpcPshBtn {
 public:
  using kpcPshBtn::kpcPshBtn;
  std::string className() const override { return "kpcPshBtnTC"; }
  void handleEvent(int event, const rt::Value& mp1, const rt::Value& mp2) override;
};

// Make the button, realise it and return it.
std::shared_ptr<kpcPshBtn> kpPshBtn(const PshBtnArgs& args);
std::shared_ptr<kpcPshBtnTC> kpPshBtnTC(const PshBtnArgs& args);
