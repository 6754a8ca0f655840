#include "runtime/gui/controls/guimenubar.h"

#include <QLayout>
#include <QMenuBar>

namespace rt {

QWidget* GuiMenuBar::makeWidget(QWidget* parentWidget) {
  auto* bar = new QMenuBar(parentWidget);
  if (parentWidget->layout() != nullptr) parentWidget->layout()->setMenuBar(bar);
  fillNative(bar);
  return bar;
}

}  // namespace rt
