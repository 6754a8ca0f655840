#include "runtime/gui/bridge/program.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/forcedend.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/bridge/windowhost.h"
#include "runtime/gui/sharedpalettestyle_qt.h"
#include "runtime/os/console.h"
#include "runtime/os/endrequest.h"
#include "runtime/os/programrun.h"

namespace rt::gui {
namespace {

// How long the runtime threads get to end after the quit.
constexpr int kEndLimitMs = 5000;
// How often the ending program looks for threads that ended, and a program
// whose quit request has no descriptor for that request.
constexpr int kPollMs = 20;
// How long only table calls whose lock waits the user stopped must be left
// before the end goes on without the threads: a thread between two calls
// is not taken for one that waits.
constexpr int kStoppedWaitsSettleMs = 500;

// Calls `onQuit` once, in the Qt loop, when a quit is requested. The loop
// sleeps until the request wakes it (an idle program lets the processor
// sleep); where the system gave no descriptor for that, it looks every kPollMs.
class QuitWatch {
 public:
  explicit QuitWatch(std::function<void()> onQuit) : onQuit_(std::move(onQuit)) {
    if (int wake = QuitRequestDescriptor(); wake >= 0) {
      wake_ = std::make_unique<QSocketNotifier>(wake, QSocketNotifier::Read);
      QObject::connect(wake_.get(), &QSocketNotifier::activated, [this] { look(); });
    } else {
      QObject::connect(&poll_, &QTimer::timeout, [this] { look(); });
      poll_.start(kPollMs);
    }
  }
  void stop() {
    if (wake_) wake_->setEnabled(false);
    poll_.stop();
  }

 private:
  void look() {
    TakeQuitWakeUps();  // else it fires again
    if (!QuitRequested()) return;  // a wake-up left from an earlier run
    stop();
    onQuit_();
  }

  std::function<void()> onQuit_;
  std::unique_ptr<QSocketNotifier> wake_;
  QTimer poll_;
};

// Closes every box a runtime thread may be waiting in, which answers it as
// cancelled (the message box's escape button, no file). Qt thread.
void closeOpenBoxes() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QDialog*>(w); box != nullptr && box->isVisible()) box->close();
}

// The runtime threads that have not ended: the first one (its ThreadId
// `firstId`, 0 while not known) and every other.
std::vector<UnfinishedThread> unfinished(bool firstFinished, int firstId) {
  std::vector<UnfinishedThread> threads = UnfinishedThreadList();
  if (!firstFinished) threads.insert(threads.begin(), {firstId, "the first thread"});
  return threads;
}

bool InStoppedLockWait(const UnfinishedThread& thread, const std::vector<int>& stopped) {
  return std::find(stopped.begin(), stopped.end(), thread.id) != stopped.end();
}

// Whether every thread left only waits for another copy's lock, the user
// having stopped waiting for it: a thread at any other work, table work or
// none, keeps its time to end.
bool OnlyStoppedLockWaitsLeft(const std::vector<UnfinishedThread>& left) {
  if (left.empty() || !OnlyLockWaitsTheUserStoppedLeft()) return false;
  const std::vector<int> stopped = ThreadsInStoppedLockWaits();
  return std::all_of(left.begin(), left.end(),
                     [&stopped](const UnfinishedThread& thread) { return InStoppedLockWait(thread, stopped); });
}

}  // namespace

int RunProgram(std::function<void()> body) {
  ClearQuitRequest();
  ForgetQuitEvent();
  // The desktop's end request (SIGTERM, SIGHUP, SIGINT) quits as the program would.
  os::InstallEndRequest();
  PrepareQtCalls();
  // Windows go when the program destroys them; the loop ends with the program.
  QApplication::setQuitOnLastWindowClosed(false);
  // Windows made again with the same colours draw from the same cached pictures.
  InstallSharedPaletteStyle();
  // The window functions of the Windows system library work on our windows.
  static GuiWindowHost windowHost;
  os::SetWindowHost(&windowHost);
  InstallConsoleOutput();  // SET ALTFILE, EXTRAFILE and PRINTFILE open their files
  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto firstId = std::make_shared<std::atomic<int>>(0);
  std::thread first([body = std::move(body), finished, firstId] {
    *firstId = ThreadId();
    // Program code that fails with nobody handling it ends the program with
    // error level 1 rather than tearing the process down.
    if (!RunProgramCode(body) && !QuitRequested()) RequestQuit(1);
    RequestQuit(0);  // returning ends the program: the other threads hear it
    RunThreadExitHooks();
    *finished = true;
  });

  QuitWatch quitWatch([] {
    PostQuitToEveryThread();
    os::EndHelperWaits();  // the helpers go on by themselves
    QCoreApplication::exit(0);
  });
  QApplication::exec();
  quitWatch.stop();

  // Serve queued calls while every runtime thread winds down, so that none
  // waits on a loop that has stopped; a box opened meanwhile is cancelled too.
  QEventLoop ending;
  QElapsedTimer waited;
  waited.start();
  QElapsedTimer onlyStoppedWaits;  // since when only such calls are left
  QTimer endWatch;
  QObject::connect(&endWatch, &QTimer::timeout, [&] {
    closeOpenBoxes();
    if (!OnlyStoppedLockWaitsLeft(unfinished(*finished, *firstId)))
      onlyStoppedWaits.invalidate();
    else if (!onlyStoppedWaits.isValid())
      onlyStoppedWaits.start();
    const bool stoppedWaitsLeft = onlyStoppedWaits.isValid() && onlyStoppedWaits.elapsed() >= kStoppedWaitsSettleMs;
    if (unfinished(*finished, *firstId).empty() || waited.elapsed() >= kEndLimitMs || stoppedWaitsLeft) ending.quit();
  });
  endWatch.start(kPollMs);
  ending.exec();
  endWatch.stop();
  os::SetWindowHost(nullptr);  // nothing serves its calls any more
  int code = QuitExitCode();
  std::vector<UnfinishedThread> left = unfinished(*finished, *firstId);
  if (!left.empty()) {
    // No table write is cut: those in flight end first, and none starts
    // after; only calls that wait for another copy's lock (that copy may be
    // stopped) are cut in that wait, once all have waited the bound.
    StopTableWork();
    const int cut = AwaitTableWork(std::chrono::milliseconds(kEndLimitMs));
    const std::string seconds = std::to_string(kEndLimitMs / 1000) + " s";
    const bool userStopped = OnlyLockWaitsTheUserStoppedLeft();
    const std::string writes = cut == 0 ? "its table writes were let finish"
                                        : std::to_string(cut) + " table call(s) that waited " +
                                              (userStopped ? "" : seconds + " ") +
                                              "for another copy's lock were cut in that wait";
    // Each thread as it was: only one in a wait the user stopped is told so.
    const std::vector<int> stopped = ThreadsInStoppedLockWaits();
    for (const UnfinishedThread& thread : left) {
      const std::string why = InStoppedLockWait(thread, stopped)
                                  ? " was left waiting for another copy's lock, the user having stopped waiting,"
                                  : " did not end within " + seconds;
      NoteForcedEnd("program end: " + thread.label + why + " and was cut short in what it did (" + writes + ")");
    }
    // Leave without running destructors under the threads still running.
    std::fflush(nullptr);
    std::_Exit(code != 0 ? code : kForcedEndExitCode);
  }
  first.join();
  return code;
}

}  // namespace rt::gui
