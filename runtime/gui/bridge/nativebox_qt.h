#pragma once
// A box of the Qt thread's own (the message box, the file dialog) that a
// runtime thread waits for. It holds the input as a modal window of the
// program does, through the router, not as a Qt modal window: Qt would keep
// the window manager's close from the windows it blocks, and the close of
// the main window must reach the program whatever shows. So are the boxes
// it shows of its own (the file dialog's "File not found"). The program's
// end (QuitPending) closes them and it as their escape does; once the end
// has reached the thread no box is shown.

#include <QDialog>
#include <QPointer>

#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/bridge/quitpending.h"

namespace rt::gui {

// The box a runtime thread waits for, closed when the end reaches the thread.
class NativeBoxWait {
 public:
  NativeBoxWait();
  ~NativeBoxWait();
  NativeBoxWait(const NativeBoxWait&) = delete;
  NativeBoxWait& operator=(const NativeBoxWait&) = delete;

  // Qt thread: what the box is shown through.
  struct Holder {
    QPointer<QDialog> box;
    bool ended = false;  // the end came: no box shows
  };
  // Qt thread: shows `box` (it deletes itself when closed) as the modal
  // window of the program; false, with the box deleted, when the end came
  // first.
  static bool Show(const std::shared_ptr<Holder>& holder, QDialog* box);

  const std::shared_ptr<Holder>& holder() const { return holder_; }

 private:
  std::shared_ptr<Holder> holder_ = std::make_shared<Holder>();
  QueuePtr queue_;
  int watch_ = 0;
};

// Runs `make` in the Qt thread: it makes the box and connects its answer to
// the function it is given (called at most once). Waits for that answer:
// `cancelled` when the end came before the box showed (none shows once the
// end has reached the thread); nothing when it went unanswered (Qt gone).
template <class R>
std::optional<R> AwaitNativeBox(std::function<QDialog*(std::function<void(R)> answer)> make, R cancelled) {
  if (QuitPending()) return cancelled;
  auto promise = std::make_shared<std::promise<R>>();
  std::future<R> future = promise->get_future();
  NativeBoxWait wait;
  PostToQt([make = std::move(make), cancelled, promise = std::move(promise), holder = wait.holder()]() mutable {
    auto answered = std::make_shared<bool>(false);
    std::function<void(R)> answer = [promise = std::move(promise), answered](R value) {
      if (*answered) return;
      *answered = true;
      promise->set_value(std::move(value));
    };
    // From here only the box's answer holds the promise: a box that goes unanswered breaks it.
    if (!NativeBoxWait::Show(holder, make(answer))) answer(cancelled);
  });
  try {
    return future.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

}  // namespace rt::gui
