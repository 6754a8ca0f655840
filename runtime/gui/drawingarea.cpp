#include "runtime/gui/drawingarea.h"

#include <QLayout>

#include "runtime/gui/window_qt.h"

namespace rt::gui {

DrawingArea::DrawingArea(const Value& dialog, Size size)
    : Window(dialog, Value(), Point{0, 0}, size, Value(), true) {
  clipChildren = true;
}

QWidget* DrawingArea::makeWidget(QWidget* parentWidget) {
  auto* area = new QWidget(parentWidget);
  area->setObjectName("drawingArea");
  if (parentWidget->layout() != nullptr) parentWidget->layout()->addWidget(area);
  return area;
}

Value DrawingArea::childList() const { return children(); }

void DrawingArea::lockUpdate() {
  widgetOp([](QWidget* w) { w->setUpdatesEnabled(false); });
}

void DrawingArea::unlockUpdate() {
  widgetOp([](QWidget* w) { w->setUpdatesEnabled(true); });
}

void DrawingArea::invalidateRect() {
  widgetOp([](QWidget* w) { w->update(); });
}

}  // namespace rt::gui
