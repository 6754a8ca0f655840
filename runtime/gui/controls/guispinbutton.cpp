#include "runtime/gui/controls/guispinbutton.h"

#include <QSpinBox>

#include "runtime/gui/bridge/events.h"
#include "runtime/gui/window_qt.h"

namespace rt {

GuiSpinButton::GuiSpinButton(const Value& parent, const Value& owner, gui::Point pos, gui::Size size,
                             const Value& presParams, bool visible)
    : DataControl(parent, owner, pos, size, presParams, visible) {
  tabStop = true;
  setKeyUse(KeyUse::Typing);
}

QWidget* GuiSpinButton::makeWidget(QWidget* parentWidget) {
  auto* spin = new QSpinBox(parentWidget);
  spin->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  spin->setRange(min_, max_);
  spin->setValue(value_);
  spin->setAccelerated(fastSpin);
  QObject::connect(spin, &QSpinBox::valueChanged, [weak = weak_from_this()](int value) {
    auto self = std::static_pointer_cast<GuiSpinButton>(weak.lock());
    if (!self) return;
    self->value_ = value;
    self->setChanged(true);
    self->post(gui::event::kSelected, value);
  });
  return spin;
}

Value GuiSpinButton::setNumLimits(int min, int max) {
  Value previous = NewArray({min_.load(), max_.load()});
  min_ = min;
  max_ = std::max(min, max);
  value_ = std::clamp(value_.load(), min_.load(), max_.load());
  widgetOp<QSpinBox>([min, max = max_.load()](QSpinBox* spin) {
    QSignalBlocker quiet(spin);
    spin->setRange(min, max);
  });
  return previous;
}

void GuiSpinButton::showData(const Value& value) {
  value_ = std::clamp(value.intOr(0), min_.load(), max_.load());
  widgetOp<QSpinBox>([value = value_.load()](QSpinBox* spin) {
    QSignalBlocker quiet(spin);
    spin->setValue(value);
  });
}

void GuiSpinButton::handleEvent(int event, const Value& mp1, const Value& mp2) {
  if (event == gui::event::kSelected)
    runSlot(onChanged, mp1);
  else
    DataControl::handleEvent(event, mp1, mp2);
}

}  // namespace rt
