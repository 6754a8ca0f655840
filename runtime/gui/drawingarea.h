#pragma once
// The drawing area of a dialog: the parent of the dialog's controls and the
// surface its program drawing is shown on. It follows the dialog's size by
// the rule GuiDialog states.

#include "runtime/gui/window.h"

namespace rt::gui {

class DrawingArea : public Window {
 public:
  DrawingArea(const Value& dialog, Size size);
  std::string className() const override { return "DrawingArea"; }

  // The controls made in this area, in creation order.
  Value childList() const;
  // Stops and restarts repainting (many changes shown at once).
  void lockUpdate();
  void unlockUpdate();

 protected:
  QWidget* makeWidget(QWidget* parentWidget) override;
  void parentResized() override;
  void nativePlaced() override;

 private:
  Size holderSize_;  // of the client area when last placed; Qt thread only
};

}  // namespace rt::gui
