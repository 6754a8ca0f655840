#include "runtime/gui/bridge/painthold_qt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

#include "runtime/gui/bridge/qtcall.h"

namespace rt::gui {

// Tells the Qt thread, when it goes, that the key's answer is queued: the
// call runs after every call the answering thread queued before it.
class PaintHold::OwedAnswer {
 public:
  explicit OwedAnswer(std::uint64_t key) : key_(key) {}
  OwedAnswer(const OwedAnswer&) = delete;
  OwedAnswer& operator=(const OwedAnswer&) = delete;
  ~OwedAnswer() {
    PostToQt([key = key_] { instance().answered(key); });
  }

 private:
  std::uint64_t key_;
};

PaintHold& PaintHold::instance() {
  static PaintHold* hold = new PaintHold;  // lives as long as the process; Qt thread only
  return *hold;
}

PaintHold::PaintHold() {
  qApp->installEventFilter(this);
  longestHold_.setSingleShot(true);
  connect(&longestHold_, &QTimer::timeout, this, [this] {
    dropExpiredKeys();
    release();
  });
}

std::shared_ptr<const void> PaintHold::keyOnItsWay() {
  owed_[++keys_] = Clock::now() + kLongestHold;
  return std::make_shared<OwedAnswer>(keys_);
}

bool PaintHold::eventFilter(QObject* receiver, QEvent* event) {
  // The receiver first: events posted by runtime threads (to non-widgets)
  // are not read here before their receiver has taken them over.
  if (!receiver->isWidgetType() || releasing_ || event->type() != QEvent::UpdateRequest) return false;
  dropExpiredKeys();
  if (owed_.empty()) return false;
  auto* window = static_cast<QWidget*>(receiver);
  if (std::find(held_.begin(), held_.end(), window) == held_.end()) held_.emplace_back(window);
  if (!longestHold_.isActive()) longestHold_.start(kLongestHold);
  return true;
}

void PaintHold::answered(std::uint64_t key) {
  owed_.erase(key);
  if (owed_.empty()) release();
}

void PaintHold::release() {
  longestHold_.stop();
  std::vector<QPointer<QWidget>> held;
  held.swap(held_);
  releasing_ = true;
  for (const QPointer<QWidget>& window : held) {
    if (!window) continue;
    QEvent paint(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window, &paint);
  }
  releasing_ = false;
}

void PaintHold::dropExpiredKeys() {
  const Clock::time_point now = Clock::now();
  std::erase_if(owed_, [now](const auto& key) { return key.second <= now; });
}

}  // namespace rt::gui
