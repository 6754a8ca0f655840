#include "runtime/gui/bridge/qtcall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <memory>

#if defined(__SANITIZE_THREAD__)
#define VARNHOLT_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VARNHOLT_TSAN 1
#endif
#endif
#ifdef VARNHOLT_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace rt::gui {
namespace {

// Qt's queue is not built with ThreadSanitizer: its locking is invisible to
// the sanitizer, which would then report the call's captures as raced. Each
// call therefore declares the hand-off itself: what the poster did before
// posting happens before the call runs. The call travels as an event that
// Qt owns once posted, so nothing of it is touched again by the poster.
void handOff([[maybe_unused]] const void* call) {
#ifdef VARNHOLT_TSAN
  __tsan_release(const_cast<void*>(call));
#endif
}

void takeOver([[maybe_unused]] const void* call) {
#ifdef VARNHOLT_TSAN
  __tsan_acquire(const_cast<void*>(call));
#endif
}

// The calls one thread has queued, and how many of them have run (the Qt
// thread runs each thread's calls in order).
struct CallCount {
  std::uint64_t queued = 0;  // the queuing thread only
  std::atomic<std::uint64_t> run{0};
};

// Set once the running thread's count has gone with the thread's other
// objects: calls queued by destructors that run after it are not counted.
thread_local bool tCountGone = false;
struct ThreadCallCount {
  std::shared_ptr<CallCount> count = std::make_shared<CallCount>();
  ~ThreadCallCount() { tCountGone = true; }
};
thread_local ThreadCallCount tCalls;

// The running thread's count with one more call queued; null once it has gone.
std::shared_ptr<CallCount> countQueuedCall() {
  if (tCountGone) return nullptr;
  ++tCalls.count->queued;
  return tCalls.count;
}

// A queued call: the function to run in the Qt thread.
class CallEvent : public QEvent {
 public:
  CallEvent(std::function<void()> fn, std::shared_ptr<CallCount> count)
      : QEvent(type()), fn_(std::move(fn)), count_(std::move(count)), number_(count_ ? count_->queued : 0) {}
  // Qt deletes the calls it never ran when their receiver goes at the end:
  // the hand-off holds for that deletion as for a run.
  ~CallEvent() override { takeOver(this); }
  static QEvent::Type type() {
    static const auto kType = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kType;
  }
  void run() {
    fn_();
    if (count_) count_->run.store(number_, std::memory_order_release);
  }

 private:
  std::function<void()> fn_;
  std::shared_ptr<CallCount> count_;
  std::uint64_t number_;
};

// Runs the calls posted to it. One lives in the Qt thread, a child of the
// application, made before any runtime thread starts.
class CallReceiver : public QObject {
 public:
  explicit CallReceiver(QObject* app) : QObject(app) {}
  ~CallReceiver() override { current.store(nullptr); }

  bool event(QEvent* e) override {
    takeOver(e);  // before the event is read at all
    if (e->type() != CallEvent::type()) return QObject::event(e);
    static_cast<CallEvent*>(e)->run();
    return true;
  }

  static inline std::atomic<CallReceiver*> current{nullptr};
};

}  // namespace

void PrepareQtCalls() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || CallReceiver::current.load() != nullptr) return;
  CallReceiver::current.store(new CallReceiver(app));
}

bool OnQtThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void PostToQt(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;  // dropping the function breaks any promise it holds
  if (OnQtThread()) PrepareQtCalls();
  CallReceiver* receiver = CallReceiver::current.load();
  if (receiver == nullptr) return;  // no Qt loop has been set up: as if Qt were not running
  auto* call = new CallEvent(std::move(fn), countQueuedCall());
  handOff(call);
  QCoreApplication::postEvent(receiver, call);
}

bool QtCaughtUp() {
  return !tCountGone && tCalls.count->run.load(std::memory_order_acquire) == tCalls.count->queued;
}

}  // namespace rt::gui
