#pragma once
// The client area of a dialog: the parent of the dialog's controls and the
// surface its program drawing is shown on.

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
  // Repaints the whole area.
  void invalidateRect();

 protected:
  QWidget* makeWidget(QWidget* parentWidget) override;
};

}  // namespace rt::gui
