#include "runtime/gui/bridge/program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "runtime/core/thread.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/bridge/windowhost.h"

namespace rt::gui {
namespace {

// How long the first thread gets to close its work areas after a quit.
constexpr int kGraceMs = 3000;
// How often the Qt loop looks for a quit request.
constexpr int kQuitPollMs = 20;

}  // namespace

int RunProgram(std::function<void()> body) {
  // Windows go when the program destroys them; the loop ends with the program.
  QApplication::setQuitOnLastWindowClosed(false);
  // The window functions of the Windows system library work on our windows.
  static GuiWindowHost windowHost;
  os::SetWindowHost(&windowHost);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread first([body = std::move(body), finished] {
    ThreadId();  // the first runtime thread is number 1
    // Program code that fails with nobody handling it ends the program with
    // error level 1 rather than tearing the process down.
    if (!RunProgramCode(body) && !QuitRequested()) RequestQuit(1);
    RunThreadExitHooks();
    *finished = true;
    PostToQt([] { QCoreApplication::exit(0); });
  });

  QTimer quitWatch;
  bool quitSent = false;
  QObject::connect(&quitWatch, &QTimer::timeout, [&] {
    if (!QuitRequested() || quitSent) return;
    quitSent = true;
    PostToAllQueues({event::kQuit, Value(), Value(), Value()});
    QCoreApplication::exit(0);
  });
  quitWatch.start(kQuitPollMs);
  QApplication::exec();
  quitWatch.stop();

  // Keep serving queued calls while the first thread winds down, so that it
  // never waits on a loop that has stopped.
  QElapsedTimer waited;
  waited.start();
  while (!*finished && waited.elapsed() < kGraceMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  os::SetWindowHost(nullptr);  // nothing serves its calls any more
  int code = QuitRequested() ? QuitExitCode() : 0;
  if (!*finished) {
    // The program does not end; leave without running destructors under it.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  first.join();
  return code;
}

}  // namespace rt::gui
