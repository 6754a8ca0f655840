/*
 * Supplies a plain QCheckBox as the native button of ToggleButton.
 */
#include "runtime/gui/controls/guicheckbox.h"

#include <QCheckBox>

namespace rt {

QAbstractButton* GuiCheckBox::makeButton(QWidget* parentWidget) { return new QCheckBox(parentWidget); }

}  // namespace rt
