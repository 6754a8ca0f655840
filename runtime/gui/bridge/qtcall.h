#pragma once
// Calls from runtime threads into the Qt thread. The Qt thread owns every
// widget; runtime threads hand it work here. The Qt thread itself never waits
// for a runtime thread.

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace rt::gui {

// True in the thread that runs the Qt event loop (the thread that made the
// QApplication), false everywhere else and before Qt exists.
bool OnQtThread();

// Makes what carries the calls below. Qt thread, once the application exists
// and before runtime threads start (RunProgram does it).
void PrepareQtCalls();

// Runs `fn` in the Qt thread after the calls queued before it (FIFO). Returns
// at once. From the Qt thread itself the call is queued too, never run nested.
// A call queued while Qt is not running (before RunProgram has set up the
// Qt side, or after the application is gone) is dropped.
void PostToQt(std::function<void()> fn);

// True when every call the running thread queued with PostToQt (or
// CallOnQt) has run in the Qt thread: nothing this thread asked of the
// widgets is still on its way.
bool QtCaughtUp();

// Runs `fn` in the Qt thread and returns its result; the calling runtime
// thread waits. From the Qt thread it runs at once. When the call is dropped (or Qt goes
// before the call ran) the result is a value-initialised R.
template <class F, class R = std::invoke_result_t<F>>
R CallOnQt(F fn) {
  if (OnQtThread()) return fn();
  // Only the call holds the promise: a call that is dropped breaks it, and
  // the wait below ends.
  auto promise = std::make_shared<std::promise<R>>();
  std::future<R> future = promise->get_future();
  PostToQt([promise = std::move(promise), fn = std::move(fn)]() mutable {
    if constexpr (std::is_void_v<R>) {
      fn();
      promise->set_value();
    } else {
      promise->set_value(fn());
    }
  });
  try {
    return future.get();
  } catch (const std::future_error&) {  // the call was dropped with the Qt loop
    if constexpr (!std::is_void_v<R>) return R{};
  }
}

}  // namespace rt::gui
