#pragma once
// While a key the user typed is on its way to the program, the Qt thread
// holds back the windows' paints. The program's answer comes a moment later;
// a paint started meanwhile would show what is already stale and keep the
// answer waiting until it ends. Held paints run as soon as the program has
// answered every such key, and never later than kLongestHold after the
// first was held: no paint is lost, none waits long behind a busy program.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QEvent;
class QWidget;

namespace rt::gui {

class PaintHold : public QObject {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kLongestHold{8};

  // The hold of the Qt thread. Qt thread only, like everything below.
  static PaintHold& instance();

  // A typed key is posted to the program. The answer is owed until the
  // returned token is gone (in any thread): let it go once the program has
  // queued all it does about the key.
  std::shared_ptr<const void> keyOnItsWay();

 protected:
  // Holds back the windows' paints (Qt's update requests) while a key is owed.
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  class OwedAnswer;
  PaintHold();
  void answered(std::uint64_t key);
  // Runs every held paint, now.
  void release();
  void dropExpiredKeys();

  std::uint64_t keys_ = 0;                           // keys counted so far
  std::map<std::uint64_t, Clock::time_point> owed_;  // keys whose answer is owed, until when
  std::vector<QPointer<QWidget>> held_;              // windows whose paint waits
  QTimer longestHold_;
  bool releasing_ = false;
};

}  // namespace rt::gui
