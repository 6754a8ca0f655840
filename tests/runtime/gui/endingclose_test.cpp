// The close of a window whose close ends the program (the program's main
// window), wherever its thread is: its main loop runs the window's close;
// anywhere else (a box's loop, a wait's look at the queue, a wait for a
// helper) the close is the program's end request, and the window stays until
// the program ends. A window a box blocks stays when it is closed. Each test
// is a program of its own (CTest runs one test a process), as a quit is for
// the whole process.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "runtime/core/codeblock.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/helperwait.h"
#include "runtime/gui/bridge/program.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/guidialog.h"
#include "runtime/os/programrun.h"
#include "tests/support/await.h"

namespace rt::gui {
namespace {

using namespace std::chrono_literals;

constexpr int kMarker = event::kUser + 7;  // posted behind what the test waits for

// Runs `body` as the program's start, with a QApplication of its own.
int RunAsProgram(std::function<void()> body) {
  int argc = 1;
  char name[] = "test_gui_endingclose";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  return RunProgram(std::move(body));
}

// A window on the desktop, made and shown; its close sets `closed`.
GuiDialogPtr ShownWindow(const std::string& title, bool endsProgram, std::atomic<bool>& closed) {
  auto window = std::make_shared<GuiDialog>(AppDesktop(), Value(), Point{60, 60}, Size{400, 300});
  window->title = title;
  window->closeEndsProgram = endsProgram;
  window->onClose = NewBlock([&closed](ValueList&) {
    closed = true;
    return Value();
  });
  EXPECT_TRUE(window->create());
  window->show();
  return window;
}

// An application-modal box over every window, as the library's boxes are.
GuiDialogPtr ModalBox() {
  auto box = std::make_shared<GuiDialog>(AppDesktop(), Value(), Point{200, 200}, Size{200, 100});
  box->title = "Box";
  EXPECT_TRUE(box->create());
  box->setModalState(2);
  box->show();
  return box;
}

// The user closes `window` (the window manager's close, Alt+F4): the
// toolkit's close, which the router sees as a user's.
void CloseAsTheUser(const GuiDialogPtr& window) {
  CallOnQt([&window] { window->widget()->close(); });
}

bool Shown(const GuiDialogPtr& window) {
  return CallOnQt([&window] { return window->widget()->isVisible(); });
}

// A box's loop: dispatches events until the quit or `stop` comes, or none
// came for 10 s; the last event's number (0 for none).
int BoxLoop(int stop) {
  Value mp1, mp2, target;
  for (;;) {
    const int event = AppEvent(mp1, mp2, target, Value(1000));
    if (event == event::kNone || event == event::kQuit || event == stop) return event;
    DispatchEvent(event, mp1, mp2, target);
  }
}

// The close posted as the router posts it, in a thread of its own with a
// queue of its own; what its fetches saw after `act`.
struct Case {
  const char* what;
  std::function<int(EventQueue& queue, const Value& window)> act;  // the event the thread took
  int taken;
  bool endRequested;
};

TEST(EndingClose, TheMainLoopTakesItAndAnyOtherLookAtTheQueueOrAWaitWithoutEventsMakesItTheEndRequest) {
  const auto fetch = [] {
    Value mp1, mp2, target;
    return AppEvent(mp1, mp2, target, Value(0));
  };
  const auto mainLoopFetch = [&fetch] {
    const MainLoopFetch mainLoop;
    return fetch();
  };
  const Case cases[] = {
      {"taken by the main loop",
       [&](EventQueue& queue, const Value& window) {
         queue.postEndingClose(window);
         return mainLoopFetch();
       },
       event::kClose, false},
      {"taken by a box's loop",
       [&](EventQueue& queue, const Value& window) {
         queue.postEndingClose(window);
         return fetch();
       },
       event::kNone, true},
      {"seen by a wait's look at the queue",
       [&](EventQueue& queue, const Value& window) {
         queue.postEndingClose(window);
         return NextAppEvent();
       },
       event::kNone, true},
      {"taken by a box's loop after an earlier event",
       [&](EventQueue& queue, const Value& window) {
         queue.post({kMarker});
         queue.postEndingClose(window);
         const int first = fetch();
         return first == kMarker && !QuitRequested() ? fetch() : -1;
       },
       event::kNone, true},
      {"posted while the thread waits without taking events",
       [&](EventQueue& queue, const Value& window) {
         queue.beginWaitWithoutEvents();
         queue.postEndingClose(window);
         const bool heard = QuitRequested();
         queue.endWaitWithoutEvents();
         return heard ? mainLoopFetch() : -1;
       },
       event::kNone, true},
      {"waiting when the thread begins a wait without events",
       [&](EventQueue& queue, const Value& window) {
         queue.postEndingClose(window);
         queue.beginWaitWithoutEvents();
         const bool heard = QuitRequested();
         queue.endWaitWithoutEvents();
         return heard ? mainLoopFetch() : -1;
       },
       event::kNone, true},
  };
  for (const Case& c : cases) {
    ClearQuitRequest();
    int taken = -1;
    std::thread([&] { taken = c.act(*ThisThreadQueue(), Value("the main window")); }).join();
    EXPECT_EQ(taken, c.taken) << c.what;
    EXPECT_EQ(QuitRequested(), c.endRequested) << c.what;
  }
  ClearQuitRequest();
}

TEST(EndingClose, ClosedWhileItsThreadWaitsInItsMainLoopTheWindowsCloseRunsThere) {
  std::atomic<bool> closed = false;
  bool ranInTheMainLoop = false;
  const int code = RunAsProgram([&] {
    const GuiDialogPtr main = ShownWindow("Main", true, closed);
    CloseAsTheUser(main);
    DispatchMainLoop([&](int last) {
      if (last == event::kClose) {
        ranInTheMainLoop = closed;
        return true;
      }
      return last == event::kQuit;
    });
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ranInTheMainLoop) << "the main loop did not run the window's close";
}

TEST(EndingClose, ClosedWhileItsThreadShowsABoxTheProgramEndsAndTheWindowStaysUntilThen) {
  std::atomic<bool> closed = false;
  int last = 0;
  bool shownAtTheEnd = false;
  const int code = RunAsProgram([&] {
    const GuiDialogPtr main = ShownWindow("Main", true, closed);
    const GuiDialogPtr box = ModalBox();
    CloseAsTheUser(main);
    last = BoxLoop(event::kNone);
    shownAtTheEnd = Shown(main);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(last, event::kQuit) << "the box's loop did not hear the program's end";
  EXPECT_FALSE(closed) << "the window's close ran inside the box's loop";
  EXPECT_TRUE(shownAtTheEnd) << "the window went before the program";
}

TEST(EndingClose, AWindowABoxBlocksStaysWhenClosedAndItsThreadHearsNothing) {
  std::atomic<bool> closed = false;
  int last = 0;
  bool shown = false, endRequested = true;
  const int code = RunAsProgram([&] {
    const GuiDialogPtr window = ShownWindow("Blocked", false, closed);
    const GuiDialogPtr box = ModalBox();
    CloseAsTheUser(window);
    shown = Shown(window);
    PostAppEvent(kMarker);  // behind anything the close posted
    last = BoxLoop(kMarker);
    endRequested = QuitRequested();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(shown) << "the blocked window went without its program knowing";
  EXPECT_EQ(last, kMarker);
  EXPECT_FALSE(closed);
  EXPECT_FALSE(endRequested);
}

TEST(EndingClose, ClosedWhileItsThreadWaitsForAHelperTheWaitEndsAtOnce) {
  std::atomic<bool> closed = false;
  os::ProgramRun run;
  std::chrono::steady_clock::duration waited{};
  const std::string started = ::testing::TempDir() + "endingclose-helper";
  std::remove(started.c_str());
  const int code = RunAsProgram([&] {
    const GuiDialogPtr main = ShownWindow("Main", true, closed);
    // Closed once the helper runs: the thread waits for it then.
    PostToQt([&main, &started] {
      auto* poll = new QTimer(main->widget());
      QObject::connect(poll, &QTimer::timeout, [poll, &main, &started] {
        if (!std::ifstream(started)) return;
        poll->stop();
        main->widget()->close();
      });
      poll->start(20);
    });
    const auto begun = std::chrono::steady_clock::now();
    {
      const HelperWait busy;
      run = os::RunProgramFor("sh", {"-c", "echo $$ > " + started + "; exec sleep 60"}, 60s);
    }
    waited = std::chrono::steady_clock::now() - begun;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(run.outcome, os::ProgramRun::Outcome::kRunning);
  EXPECT_LT(waited, 10s) << "the wait went on after the close";
  EXPECT_FALSE(closed);
  pid_t helper = 0;
  if (std::ifstream(started) >> helper) kill(helper, SIGTERM);
}

}  // namespace
}  // namespace rt::gui
