/*
 * Turns a Qt check box or radio button into a data control whose state is cached in checkState_,
 * so that editBuffer() answers without asking the widget. A native change updates the cache, marks
 * the control changed and posts an event, which handleEvent() passes on to the onSelected slot.
 * Values set by the program go the other way, through showData(), and post nothing.
 */
#include "runtime/gui/controls/togglebutton.h"

#include <QAbstractButton>
#include <QCheckBox>

#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/window_qt.h"

namespace rt::gui {
namespace {

// Sets the native state of a button without reporting it back as the user's change.
void setNativeState(QAbstractButton* button, int checkState) {
  QSignalBlocker quiet(button);
  if (auto* box = qobject_cast<QCheckBox*>(button))
    box->setCheckState(static_cast<Qt::CheckState>(checkState));
  else
    button->setChecked(checkState != 0);
}

}  // namespace

ToggleButton::ToggleButton(const Value& parent, const Value& owner, Point pos, Size size,
                           const Value& presParams, bool visible)
    : DataControl(parent, owner, pos, size, presParams, visible) {
  tabStop = true;
  setKeyUse(KeyUse::Buttons);
}

QWidget* ToggleButton::makeWidget(QWidget* parentWidget) {
  QAbstractButton* button = makeButton(parentWidget);
  button->setText(MnemonicCaption(caption));
  button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  // Set before the signals are connected, so the starting state is not reported as a change.
  setNativeState(button, checkState_);
  if (autoSize) {
    button->adjustSize();
    cacheGeometry(currentPos(), {button->width(), button->height()});
  }
  // Radio buttons of one parent clear each other natively: every change is
  // cached, but only a mark the user set is reported.
  auto report = [weak = weak_from_this()](int state) {
    // The connection holds only a weak pointer, so it does not keep the control alive; a report
    // that comes after its end is dropped.
    auto self = std::static_pointer_cast<ToggleButton>(HoldOnQt(weak));
    if (!self) return;
    self->checkState_ = state;
    self->setChanged(true);
    if (state != 0 || qobject_cast<QCheckBox*>(self->widget())) self->post(event::kSelected, self->stateValue(state));
  };
  // stateChanged carries 0, 1 or 2; toggled carries a bool, mapped to the 2 or 0 that
  // checkStateOf() also uses.
  if (auto* box = qobject_cast<QCheckBox*>(button))
    QObject::connect(box, &QCheckBox::stateChanged, report);
  else
    QObject::connect(button, &QAbstractButton::toggled, [report](bool on) { report(on ? 2 : 0); });
  return button;
}

void ToggleButton::setCaption(const std::string& text) {
  caption = text;
  widgetOp<QAbstractButton>([shown = MnemonicCaption(text)](QAbstractButton* b) { b->setText(shown); });
}

void ToggleButton::showData(const Value& value) {
  const int checkState = checkStateOf(value);
  // setNativeState() blocks the native signal, so no report will fill the cache; it has to be set
  // here.
  checkState_ = checkState;
  widgetOp<QAbstractButton>([checkState](QAbstractButton* b) { setNativeState(b, checkState); });
}

Value ToggleButton::editBuffer() const { return stateValue(checkState_); }

void ToggleButton::handleEvent(int event, const Value& mp1, const Value& mp2) {
  if (event == event::kSelected)
    selected(mp1);
  else
    DataControl::handleEvent(event, mp1, mp2);
}

void ToggleButton::selected(const Value& state) { runSlot(onSelected, state); }

}  // namespace rt::gui
