#include "library/controls/eventwaits.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "library/util/argument.h"
#include "runtime/core/datetext.h"
#include "runtime/core/waitclock.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/bridge/quitpending.h"
#include "runtime/gui/window.h"

namespace {

using Clock = rt::waitclock::Clock;
constexpr double kDay = 86400;

// Hundredths of a second left until `end`, never negative.
double HundredthsUntil(Clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - rt::waitclock::Now()).count();
  return std::max<long long>(0, left) / 10.0;
}

// Takes the next event (it must be there) and hands it to its window.
void HandleNextEvent() {
  rt::Value mp1, mp2, target;
  int event = rt::AppEvent(mp1, mp2, target, rt::Value(0));
  if (auto window = rt::gui::AsWindow(target); window && event != 0) window->handleEvent(event, mp1, mp2);
}

// Waits on the queue until `stop` says so for the next event, a quit waits
// in it (it stays there) or `end` has passed (none: no limit); events that do
// not stop the wait are handled.
template <class Stop>
void WaitOnQueue(std::optional<Clock::time_point> end, Stop stop) {
  while (!rt::QuitPending()) {
    double wait = end ? HundredthsUntil(*end) : 100;  // unlimited waits look again every second
    if (end && wait <= 0) return;
    int event = rt::NextAppEvent(wait);
    if (event == 0) continue;
    if (event == rt::gui::event::kQuit || stop(event)) return;
    HandleNextEvent();
  }
}

Clock::time_point After(double hundredths) {
  return rt::waitclock::Now() + std::chrono::microseconds(static_cast<long long>(hundredths * 10000));
}

}  // namespace

void kpMtQ() {
  // Input the Qt thread took in before this call is posted before the round trip ends.
  rt::gui::CallOnQt([] {});
  rt::gui::DropPendingInput();
}

void kpPause(const rt::Value& n) {
  double hundredths = util::NumberArg(n, 0, "kpPause");
  if (hundredths <= 0) return;
  WaitOnQueue(After(hundredths), [](int) { return false; });
}

void kpKeyPause(const rt::Value& nTimeout) {
  double hundredths = util::NumberArg(nTimeout, 0, "kpKeyPause");
  std::optional<Clock::time_point> end;
  if (hundredths != 0) end = After(hundredths);
  WaitOnQueue(end, [](int event) { return event == rt::gui::event::kKeyboard; });
}

void WaitUnlessEnding(double hundredths) {
  struct Ending {
    std::mutex mutex;
    std::condition_variable came;
    bool ended = false;
  };
  // Shared with the watch: the end may call it once the wait is over.
  auto ending = std::make_shared<Ending>();
  const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
  const int watch = queue->watchEnd([ending] {
    {
      std::lock_guard lock(ending->mutex);
      ending->ended = true;
    }
    ending->came.notify_all();
  });
  const Clock::time_point end = After(hundredths);
  {
    std::unique_lock lock(ending->mutex);
    while (!ending->ended && rt::waitclock::WaitUntil(ending->came, lock, end)) {
    }
  }
  queue->dropEndWatch(watch);
}

bool timeChk(double nBeg, double nEnd) {
  double now = rt::Seconds().value;
  if (now < nBeg) now += kDay;
  return now < nEnd;
}

bool timeChk2(double nBeg, double nEnd) { return nEnd <= 0 || timeChk(nBeg, nEnd); }
