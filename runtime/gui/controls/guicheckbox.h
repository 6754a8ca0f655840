#pragma once
// A check box: marked or not (a logical). Space and a click toggle it.

#include "runtime/gui/controls/togglebutton.h"

namespace rt {

class GuiCheckBox : public gui::ToggleButton {
 public:
  GuiCheckBox(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
              gui::Size size = {}, const Value& presParams = Value(), bool visible = true)
      : ToggleButton(parent, owner, pos, size, presParams, visible) {}
  std::string className() const override { return "GuiCheckBox"; }

 protected:
  QAbstractButton* makeButton(QWidget* parentWidget) override;
};

}  // namespace rt
