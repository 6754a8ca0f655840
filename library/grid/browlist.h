#pragma once
// The pick list that opens under a grid cell being edited: a runtime list box
// whose Up and Down can wrap at the ends, on which one click can choose an
// item, and on which the wheel moves the selection by one item.

#include <string>

#include "runtime/core/value.h"
#include "runtime/gui/controls/guilistbox.h"

class kpcBrowList : public rt::GuiListBox {
 public:
  // The list box's arguments. The list takes every key first, so the wrap
  // comes before the native list's own move.
  kpcBrowList(const rt::Value& parent = {}, const rt::Value& owner = {}, rt::gui::Point pos = {},
              rt::gui::Size size = {}, const rt::Value& presParams = {}, bool visible = true);
  std::string className() const override { return "kpcBrowList"; }

  bool lWrap = false;   // Up on the first item selects the last, Down on the last the first
  bool lClick = false;  // releasing the button over the list chooses the item

  // The wrap (single selection only), else the list box's own handling.
  void keyboard(const rt::Value& nKey) override;
  // Posts "item selected" to the list (lClick, single selection), else "item marked".
  void lbUp(rt::gui::Point pos) override;
  // Posts Up (the wheel turned away from the user) or Down to the list.
  void wheel(rt::gui::Point pos, int amount) override;
};
