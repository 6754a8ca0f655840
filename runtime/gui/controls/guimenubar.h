#pragma once
// The menu bar of a dialog, across the top of its client area.

#include "runtime/gui/controls/menubase.h"

namespace rt {

class GuiMenuBar : public gui::MenuBase {
 public:
  // `parent` is the dialog that shows the bar.
  explicit GuiMenuBar(const Value& parent = Value(), const Value& owner = Value())
      : MenuBase(parent, owner) {
    visible = true;
  }
  std::string className() const override { return "GuiMenuBar"; }

 protected:
  QWidget* makeWidget(QWidget* parentWidget) override;
  // The dialog lays the bar out across its top, whatever its size.
  void parentResized() override {}
  void nativePlaced() override;
};

using GuiMenuBarPtr = std::shared_ptr<GuiMenuBar>;

}  // namespace rt
