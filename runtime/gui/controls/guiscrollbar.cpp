/*
 * Links a native scroll bar to the program's range, box size and position, and turns the user's
 * moves into scroll events. The setters store the program's values in atomics and then push them
 * to the bar with widgetOp. A move by the user goes the other way: the Qt action becomes a
 * command, position_ is stored, and a kScroll event carries both to handleEvent, which runs the
 * onScroll slot.
 */
#include "runtime/gui/controls/guiscrollbar.h"

#include <QScrollBar>

#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/window_qt.h"

namespace rt {
namespace {

// Gives 0 for an action without a command, which report in makeWidget drops.
int commandOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return GuiScrollBar::kPrevPos;
    case QAbstractSlider::SliderSingleStepAdd: return GuiScrollBar::kNextPos;
    case QAbstractSlider::SliderPageStepSub: return GuiScrollBar::kPrevPage;
    case QAbstractSlider::SliderPageStepAdd: return GuiScrollBar::kNextPage;
    case QAbstractSlider::SliderToMinimum: return GuiScrollBar::kToTop;
    case QAbstractSlider::SliderToMaximum: return GuiScrollBar::kToBottom;
    case QAbstractSlider::SliderMove: return GuiScrollBar::kSliderTrack;
    default: return 0;
  }
}

}  // namespace

GuiScrollBar::GuiScrollBar(const Value& parent, const Value& owner, gui::Point pos, gui::Size size,
                           const Value& presParams, bool visible)
    : DataControl(parent, owner, pos, size, presParams, visible) {
  setKeyUse(KeyUse::Lists);
}

QWidget* GuiScrollBar::makeWidget(QWidget* parentWidget) {
  auto* bar = new QScrollBar(type == kHorizontal ? Qt::Horizontal : Qt::Vertical, parentWidget);
  // The bar's value is the first position in the box, so its maximum stops short of max_: 0 to 100
  // with a box of 10 ends at 91, where the box covers 91 to 100. A box larger than the range
  // leaves only the minimum.
  bar->setRange(min_, std::max(min_.load(), max_ - boxSize_ + 1));
  bar->setPageStep(boxSize_);
  bar->setValue(position_);
  bar->setTracking(autoTrack);
  auto weak = weak_from_this();
  auto report = [weak, bar](int command) {
    auto self = std::static_pointer_cast<GuiScrollBar>(gui::HoldOnQt(weak));
    if (!self || command == 0) return;
    // sliderPosition() follows a drag even with tracking off, when value() waits for the release.
    self->position_ = bar->sliderPosition();
    self->setChanged(true);
    self->post(gui::event::kScroll, NewArray({bar->sliderPosition(), command}));
  };
  QObject::connect(bar, &QAbstractSlider::actionTriggered, [report, bar](int action) {
    // The action is reported before the bar moves; the position is read after.
    QMetaObject::invokeMethod(bar, [report, action] {
      report(commandOf(action));
      // A drag goes on after a SliderMove, so its kEndScroll waits for sliderReleased.
      if (action != QAbstractSlider::SliderMove) report(kEndScroll);
    }, Qt::QueuedConnection);
  });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, [report] {
    report(kEndTrack);
    report(kEndScroll);
  });
  return bar;
}

Value GuiScrollBar::setRange(const Value& range) {
  Value previous = NewArray({min_.load(), max_.load()});
  gui::Point r = gui::ToPoint(range);
  min_ = r.x;
  // A reversed range shrinks to its start: {5, 2} becomes 5 to 5.
  max_ = std::max(r.x, r.y);
  widgetOp<QScrollBar>([min = min_.load(), max = max_.load(), box = boxSize_.load()](QScrollBar* bar) {
    QSignalBlocker quiet(bar);
    bar->setRange(min, std::max(min, max - box + 1));
  });
  return previous;
}

int GuiScrollBar::setScrollBoxSize(int size) {
  int previous = boxSize_.exchange(std::max(1, size));
  widgetOp<QScrollBar>([min = min_.load(), max = max_.load(), box = boxSize_.load()](QScrollBar* bar) {
    QSignalBlocker quiet(bar);
    bar->setPageStep(box);
    bar->setRange(min, std::max(min, max - box + 1));
  });
  return previous;
}

Value GuiScrollBar::setData(const Value& position) {
  // Read before the base call, which puts the new position in its place.
  Value previous = editBuffer();
  DataControl::setData(position);
  return previous;
}

void GuiScrollBar::showData(const Value& position) {
  position_ = std::clamp(position.intOr(0), min_.load(), max_.load());
  widgetOp<QScrollBar>([position = position_.load()](QScrollBar* bar) {
    QSignalBlocker quiet(bar);
    bar->setValue(position);
  });
}

void GuiScrollBar::handleEvent(int event, const Value& mp1, const Value& mp2) {
  if (event == gui::event::kScroll)
    scroll(mp1);
  else
    DataControl::handleEvent(event, mp1, mp2);
}

void GuiScrollBar::scroll(const Value& positionAndCommand) { runSlot(onScroll, positionAndCommand); }

}  // namespace rt
