#pragma once
// A popup menu, shown at a position or as a submenu of a menu bar or menu.

#include "runtime/gui/controls/menubase.h"

namespace rt {

class GuiMenu : public gui::MenuBase {
 public:
  explicit GuiMenu(const Value& parent = Value(), const Value& owner = Value())
      : MenuBase(parent, owner) {}
  std::string className() const override { return "GuiMenu"; }

  // Opens the menu at `pos` ({x, y} in `owner`'s pixels, y up) and returns
  // at once; the choice arrives as an event.
  void popup(const Value& owner, const Value& pos);

 protected:
  QWidget* makeWidget(QWidget* parentWidget) override;
};

using GuiMenuPtr = std::shared_ptr<GuiMenu>;

}  // namespace rt
