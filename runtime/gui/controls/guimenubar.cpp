#include "runtime/gui/controls/guimenubar.h"

#include <QMenuBar>

#include "runtime/gui/dialogwidget_qt.h"

namespace rt {

// A dialog hands its client area as the parent widget; the bar goes above it.
QWidget* GuiMenuBar::makeWidget(QWidget* parentWidget) {
  auto* dialog = dynamic_cast<gui::DialogWidget*>(parentWidget->window());
  auto* bar = new QMenuBar(dialog ? dialog : parentWidget);
  fillNative(bar);
  return bar;
}

void GuiMenuBar::nativePlaced() {
  if (auto* dialog = dynamic_cast<gui::DialogWidget*>(widget()->parentWidget())) dialog->setMenuBar(static_cast<QMenuBar*>(widget()));
}

}  // namespace rt
