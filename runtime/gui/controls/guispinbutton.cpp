/*
 * Wraps a native spin box and mirrors its number in value_, held between min_ and max_. A change
 * by the user posts kSelected, a step adds kSpinUp or kSpinDown, and the release that ends a run
 * posts kEndSpin; handleEvent passes each on to its slot. Changes by the program reach the box
 * with its signals blocked, so they post none of these events.
 */
#include "runtime/gui/controls/guispinbutton.h"

#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSpinBox>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/window_qt.h"

namespace rt {
namespace {

// Reports the user's steps up and down, after the value they set.
class SpinBox : public QSpinBox {
 public:
  SpinBox(QWidget* parent, std::weak_ptr<Object> owner) : QSpinBox(parent), owner_(std::move(owner)) {}

  void stepBy(int steps) override {
    // Stepping first lets valueChanged post kSelected ahead of the spin event, and value() then
    // gives the new number.
    QSpinBox::stepBy(steps);
    stepped_ = true;
    if (auto self = std::static_pointer_cast<GuiSpinButton>(gui::HoldOnQt(owner_)))
      self->postInput(steps > 0 ? gui::event::kSpinUp : gui::event::kSpinDown, value());
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QSpinBox::mouseReleaseEvent(event);
    endRun();
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    QSpinBox::keyReleaseEvent(event);
    // A held key sends releases marked as repeats; skipping them keeps the whole hold one run.
    if (!event->isAutoRepeat()) endRun();
  }

  QString textFromValue(int value) const override {
    if (!padWithZeros) return QSpinBox::textFromValue(value);
    // As wide as the longer limit without its sign: limits 0 and 100 give 3, so 7 shows as 007.
    const int width = static_cast<int>(QString::number(std::max(std::abs(minimum()), std::abs(maximum()))).size());
    return QString("%1").arg(value, width, 10, QChar('0'));
  }

 public:
  bool padWithZeros = false;
  // With false the arrows still step, but nothing can be typed.
  void allowTyping(bool allow) { lineEdit()->setReadOnly(!allow); }

 private:
  // Reports the end of a run of steps, once.
  void endRun() {
    // Clearing the mark here keeps a release with no step before it from reporting an end.
    if (!std::exchange(stepped_, false)) return;
    if (auto self = std::static_pointer_cast<GuiSpinButton>(gui::HoldOnQt(owner_)))
      self->postInput(gui::event::kEndSpin, value());
  }

  std::weak_ptr<Object> owner_;
  bool stepped_ = false;  // a step since the last end of a run
};

}  // namespace

GuiSpinButton::GuiSpinButton(const Value& parent, const Value& owner, gui::Point pos, gui::Size size,
                             const Value& presParams, bool visible)
    : DataControl(parent, owner, pos, size, presParams, visible) {
  tabStop = true;
  setKeyUse(KeyUse::Spin);
}

QWidget* GuiSpinButton::makeWidget(QWidget* parentWidget) {
  auto* spin = new SpinBox(parentWidget, weak_from_this());
  spin->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  spin->padWithZeros = padWithZeros;
  // The range goes in before the value, which Qt would otherwise cut to its default 0 to 99.
  spin->setRange(min_, max_);
  spin->setValue(value_);
  spin->setAccelerated(fastSpin);
  spin->setWrapping(wrap);
  spin->allowTyping(editable);
  QObject::connect(spin, &QSpinBox::valueChanged, [weak = weak_from_this()](int value) {
    auto self = std::static_pointer_cast<GuiSpinButton>(gui::HoldOnQt(weak));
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
  // The blocked box clips its own value silently, so value_ is clipped here too: 50 under new
  // limits 0 and 20 becomes 20.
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

bool GuiSpinButton::spinUp() { return step(1); }

bool GuiSpinButton::spinDown() { return step(-1); }

bool GuiSpinButton::step(int by) {
  const int before = value_.load();
  int next = before + by;
  // With limits 0 and 100, a step up from 100 gives 0 when wrap is on; otherwise next equals
  // before and the step returns false.
  if (next > max_ || next < min_) next = !wrap ? before : by > 0 ? min_.load() : max_.load();
  if (next == before) return false;
  setData(next);
  // showData blocks valueChanged, whose handler would set this mark.
  setChanged(true);
  return true;
}

void GuiSpinButton::handleEvent(int event, const Value& mp1, const Value& mp2) {
  if (event == gui::event::kSelected)
    runSlot(onChanged, mp1);
  else if (event == gui::event::kSpinUp)
    up(mp1);
  else if (event == gui::event::kSpinDown)
    down(mp1);
  else if (event == gui::event::kEndSpin)
    endSpin();
  else
    DataControl::handleEvent(event, mp1, mp2);
}

void GuiSpinButton::up(const Value& value) { runSlot(onUp, value); }

void GuiSpinButton::down(const Value& value) { runSlot(onDown, value); }

// The slot gets editBuffer() as read when the event is handled, not the number posted with
// kEndSpin.
void GuiSpinButton::endSpin() { runSlot(onEndSpin, editBuffer()); }

}  // namespace rt
