#include "runtime/gui/bridge/program.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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
// How often the ending program looks for threads that ended.
constexpr int kEndPollMs = 20;

// Closes every box a runtime thread may be waiting in, which answers it as
// cancelled (the message box's escape button, no file). Qt thread.
void closeOpenBoxes() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QDialog*>(w); box != nullptr && box->isVisible()) box->close();
}

// The runtime threads that have not ended: the first one and every other.
std::vector<std::string> unfinished(bool firstFinished) {
  std::vector<std::string> threads = UnfinishedThreads();
  if (!firstFinished) threads.insert(threads.begin(), "the first thread");
  return threads;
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
  std::thread first([body = std::move(body), finished] {
    ThreadId();  // the first runtime thread is number 1
    // Program code that fails with nobody handling it ends the program with
    // error level 1 rather than tearing the process down.
    if (!RunProgramCode(body) && !QuitRequested()) RequestQuit(1);
    RequestQuit(0);  // returning ends the program: the other threads hear it
    RunThreadExitHooks();
    *finished = true;
  });

  // The loop sleeps until a quit request wakes it: an idle program lets the
  // processor sleep.
  QSocketNotifier quitWatch(QuitRequestDescriptor(), QSocketNotifier::Read);
  QObject::connect(&quitWatch, &QSocketNotifier::activated, [&] {
    if (!QuitRequested()) {  // a wake-up left from an earlier run: taken, or it fires again
      uint64_t stale;
      [[maybe_unused]] ssize_t read = ::read(QuitRequestDescriptor(), &stale, sizeof stale);
      return;
    }
    quitWatch.setEnabled(false);
    PostQuitToEveryThread();
    os::EndHelperWaits();  // the helpers go on by themselves
    QCoreApplication::exit(0);
  });
  QApplication::exec();
  quitWatch.setEnabled(false);

  // Serve queued calls while every runtime thread winds down, so that none
  // waits on a loop that has stopped; a box opened meanwhile is cancelled too.
  QEventLoop ending;
  QElapsedTimer waited;
  waited.start();
  QTimer endWatch;
  QObject::connect(&endWatch, &QTimer::timeout, [&] {
    closeOpenBoxes();
    if (unfinished(*finished).empty() || waited.elapsed() >= kEndLimitMs) ending.quit();
  });
  endWatch.start(kEndPollMs);
  ending.exec();
  endWatch.stop();
  os::SetWindowHost(nullptr);  // nothing serves its calls any more
  int code = QuitExitCode();
  std::vector<std::string> left = unfinished(*finished);
  if (!left.empty()) {
    for (const std::string& thread : left)
      std::fprintf(stderr, "program end: %s did not end within %d s\n", thread.c_str(), kEndLimitMs / 1000);
    // Leave without running destructors under the threads still running.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  first.join();
  return code;
}

}  // namespace rt::gui
