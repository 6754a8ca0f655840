#include "runtime/gui/controls/guiradiobutton.h"

#include <QRadioButton>

namespace rt {

QAbstractButton* GuiRadioButton::makeButton(QWidget* parentWidget) { return new QRadioButton(parentWidget); }

}  // namespace rt
