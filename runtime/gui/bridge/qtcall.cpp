#include "runtime/gui/bridge/qtcall.h"

#include <QCoreApplication>
#include <QThread>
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
// posting happens before the call runs.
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

}  // namespace

bool OnQtThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void PostToQt(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;  // dropping the function breaks any promise it holds
  auto call = std::make_shared<std::function<void()>>(std::move(fn));
  handOff(call.get());
  QMetaObject::invokeMethod(app, [call] {
    takeOver(call.get());
    (*call)();
  }, Qt::QueuedConnection);
}

}  // namespace rt::gui
