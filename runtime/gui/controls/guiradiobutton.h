#pragma once
// A radio button: selected or not (a logical). Selecting one clears the
// others of its group: the buttons of the same parent from one with group 1
// (first) through those with 2 (inside) to one with 3 (last), in creation
// order; buttons with group 0 form one group across their parent.

#include "runtime/gui/controls/togglebutton.h"

namespace rt {

class GuiRadioButton : public gui::ToggleButton {
 public:
  GuiRadioButton(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
                 gui::Size size = {}, const Value& presParams = Value(), bool visible = true)
      : ToggleButton(parent, owner, pos, size, presParams, visible) {}
  std::string className() const override { return "GuiRadioButton"; }

 protected:
  QAbstractButton* makeButton(QWidget* parentWidget) override;
};

}  // namespace rt
