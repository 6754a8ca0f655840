#include "runtime/gui/bridge/endingclosewatch_qt.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "runtime/core/forcedend.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/text_qt.h"

namespace rt::gui {
namespace {

constexpr std::chrono::milliseconds kFinishingLook{250};

// Makes the close posted to `queue` the end request once the bound has
// passed with the close still waiting there: its main loop has taken no
// close since `takenBefore` closes, counted before it was posted. A thread
// that winds its work down for the close, or has wound some down within
// the bound, gets the bound again, as often as it needs: the finishing
// window shows meanwhile, and its way back to its main loop, where the
// close's questions come, is never cut short.
void BoundEndingClose(const QueuePtr& queue, int takenBefore) {
  const int woundDown = queue->windingDownsEnded();
  QTimer::singleShot(kEndingCloseBound, [weak = std::weak_ptr<EventQueue>(queue), takenBefore, woundDown] {
    QueuePtr waiting = weak.lock();
    const bool untaken = !waiting || waiting->endingClosesTaken() == takenBefore;
    if (untaken && waiting && (waiting->windingDown() || waiting->windingDownsEnded() != woundDown))
      BoundEndingClose(waiting, takenBefore);
    else if (untaken)
      RequestQuit(0);
    CountEndingCloseBoundPassed();
  });
}

// What a thread winding down (or not) finishes, and the lock of another
// copy of the program that a table call waits for meanwhile: one of the
// work's own threads' calls, or, while no work winds down, any call.
std::string WhatItFinishes(const WindingDownWork& work, bool windingDown) {
  std::string what = !work.what.empty() ? work.what
                     : windingDown      ? "the work it stopped (saving what it did)"
                                        : "the work under way";
  const std::vector<std::string> held =
      windingDown ? AnotherCopysLocksAwaitedBy(work.threads) : AnotherCopysLocksAwaited();
  if (!held.empty()) what += ", which waits for another copy of the program to let go of " + held.front();
  return what + ".";
}

// "Finishing before the program ends: " what, the close's wait so far, and
// "Stop waiting" while the work can be cut.
class FinishingWindow : public QWidget {
 public:
  explicit FinishingWindow(std::weak_ptr<EventQueue> queue)
      : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), queue_(std::move(queue)) {
    setWindowTitle(kFinishingWindowTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    what_ = new QLabel(this);
    what_->setWordWrap(true);
    what_->setMinimumWidth(360);
    waited_ = new QLabel(this);
    stop_ = new QPushButton("Stop waiting", this);
    layout->addWidget(what_);
    layout->addWidget(waited_);
    layout->addWidget(stop_, 0, Qt::AlignRight);
    connect(stop_, &QPushButton::clicked, this, [this] { stopWaiting(); });
  }

  // Shows `shown` and the close's wait so far. Other work than the one
  // shown before starts with its own "Stop waiting".
  void tell(const EventQueue::NumberedWork& shown, bool windingDown, std::chrono::milliseconds waited) {
    if (shown.number != shown_.number) stopping_ = false;
    if (!stopping_) {
      what_->setText(ToQString("Finishing before the program ends: " + WhatItFinishes(shown.work, windingDown)));
      shown_ = shown;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(waited).count();
    waited_->setText(ToQString((stopping_ ? "Stopping. Waited " : "Waited ") + std::to_string(seconds) + " s."));
    stop_->setVisible(bool(shown_.work.stop));
    stop_->setEnabled(!stopping_);
    if (!isVisible()) {
      show();
      raise();
      activateWindow();
    }
  }

  // Cuts the work shown once: that work alone, should it still run, and the
  // lock waits of its threads in flight now.
  void stopWaiting() {
    if (stopping_ || !shown_.work.stop) return;
    stopping_ = true;
    if (QueuePtr queue = queue_.lock()) queue->stopWindingDownWork(shown_.number);
    stop_->setEnabled(false);
  }

 private:
  std::weak_ptr<EventQueue> queue_;  // whose work it shows
  QLabel* what_;
  QLabel* waited_;
  QPushButton* stop_;
  EventQueue::NumberedWork shown_;  // the work the window tells of, as its last look found it
  bool stopping_ = false;
};

QPointer<FinishingWindow> gFinishing;  // the one that shows, for a second close

// Looks, every kFinishingLook until the close is taken, whether past
// kFinishingShownAfter its thread winds down or a table call waits for
// another copy's lock (the close's bound then makes it the program's end,
// whose last resort cuts such a wait), and shows or hides the window so.
void WatchWindingDown(std::weak_ptr<EventQueue> weak, int takenBefore, QElapsedTimer waited) {
  QueuePtr queue = weak.lock();
  const bool waiting = queue && queue->endingClosesTaken() == takenBefore;
  const bool windingDown = waiting && queue->windingDown();
  if (waiting && waited.elapsed() >= kFinishingShownAfter.count() &&
      (windingDown || !AnotherCopysLocksAwaited().empty())) {
    if (!gFinishing) gFinishing = new FinishingWindow(weak);
    gFinishing->tell(queue->windingDownWork(), windingDown, std::chrono::milliseconds(waited.elapsed()));
  } else if (gFinishing) {
    gFinishing->close();
  }
  if (waiting)
    QTimer::singleShot(kFinishingLook, [weak = std::move(weak), takenBefore, waited] {
      WatchWindingDown(weak, takenBefore, waited);
    });
}

}  // namespace

void WatchEndingClose(const QueuePtr& queue, int takenBefore) {
  BoundEndingClose(queue, takenBefore);
  QElapsedTimer waited;
  waited.start();
  WatchWindingDown(queue, takenBefore, waited);
}

bool RaiseFinishingWindow() {
  if (!gFinishing) return false;
  gFinishing->raise();
  gFinishing->activateWindow();
  return true;
}

}  // namespace rt::gui
