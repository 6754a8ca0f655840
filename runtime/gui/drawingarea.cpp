/*
 * Keeps a dialog's drawing area in step with the client area that holds it. nativePlaced() records
 * the holder's size, and parentResized() adds the holder's growth since then to the area's own
 * size.
 */
#include "runtime/gui/drawingarea.h"

#include <QWidget>

#include "runtime/gui/window_qt.h"

namespace rt::gui {

DrawingArea::DrawingArea(const Value& dialog, Size size)
    : Window(dialog, Value(), Point{0, 0}, size, Value(), true) {
  clipChildren = true;
}

QWidget* DrawingArea::makeWidget(QWidget* parentWidget) {
  auto* area = new QWidget(parentWidget);
  area->setObjectName("drawingArea");
  return area;
}

void DrawingArea::parentResized() {
  QWidget* holder = widget()->parentWidget();
  Size grown = currentSize();
  // A holder going from 400x300 to 450x280 turns an area of 390x290 into 440x270, so the margin of
  // 10 stays.
  grown.w += holder->width() - holderSize_.w;
  grown.h += holder->height() - holderSize_.h;
  cacheGeometry(currentPos(), {std::max(0, grown.w), std::max(0, grown.h)});
  placeNative();
}

void DrawingArea::nativePlaced() {
  QWidget* holder = widget()->parentWidget();
  holderSize_ = {holder->width(), holder->height()};
}

Value DrawingArea::childList() const { return children(); }

void DrawingArea::lockUpdate() {
  widgetOp([](QWidget* w) { w->setUpdatesEnabled(false); });
}

void DrawingArea::unlockUpdate() {
  widgetOp([](QWidget* w) { w->setUpdatesEnabled(true); });
}

}  // namespace rt::gui
