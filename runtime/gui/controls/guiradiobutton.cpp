#include "runtime/gui/controls/guiradiobutton.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace rt {
namespace {

// The group that buttons of `parent` made inside a group join: begun by the
// last button with group 1, closed after the one with group 3.
constexpr char kOpenGroup[] = "rtOpenRadioGroup";

QButtonGroup* openGroup(QWidget* parent, bool begin) {
  auto* group = parent->property(kOpenGroup).value<QButtonGroup*>();
  if (begin || group == nullptr) {
    group = new QButtonGroup(parent);
    parent->setProperty(kOpenGroup, QVariant::fromValue(group));
  }
  return group;
}

}  // namespace

// Buttons without a group clear each other across their parent; buttons
// with one only within it.
QAbstractButton* GuiRadioButton::makeButton(QWidget* parentWidget) {
  auto* button = new QRadioButton(parentWidget);
  if (group == 0) return button;
  button->setAutoExclusive(false);
  openGroup(parentWidget, group == 1)->addButton(button);
  if (group == 3) parentWidget->setProperty(kOpenGroup, QVariant());
  return button;
}

}  // namespace rt
