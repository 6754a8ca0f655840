/*
 * Puts a toggle button over a tristate check box and translates its state both ways, since the
 * program and Qt number the marked and undetermined states differently.
 */
#pragma once
// A three-state box: 0 not marked, 1 marked, 2 undetermined.

#include "runtime/gui/controls/togglebutton.h"

namespace rt {

class Gui3State : public gui::ToggleButton {
 public:
  Gui3State(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
            gui::Size size = {}, const Value& presParams = Value(), bool visible = true)
      : ToggleButton(parent, owner, pos, size, presParams, visible) {}
  std::string className() const override { return "Gui3State"; }

 protected:
  QAbstractButton* makeButton(QWidget* parentWidget) override;
  Value stateValue(int checkState) const override;
  // A number outside 0 to 2 gives unchecked.
  int checkStateOf(const Value& value) const override;
};

}  // namespace rt
