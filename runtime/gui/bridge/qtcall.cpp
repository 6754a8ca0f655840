#include "runtime/gui/bridge/qtcall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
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

// A queued call: the function to run in the Qt thread.
class CallEvent : public QEvent {
 public:
  explicit CallEvent(std::function<void()> fn) : QEvent(type()), fn_(std::move(fn)) {}
  static QEvent::Type type() {
    static const auto kType = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kType;
  }
  void run() { fn_(); }

 private:
  std::function<void()> fn_;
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
  auto* call = new CallEvent(std::move(fn));
  handOff(call);
  QCoreApplication::postEvent(receiver, call);
}

}  // namespace rt::gui
