// The close of a window whose close ends the program (the program's main
// window), wherever its threads are: its thread's main loop runs the
// window's close. Until it does, the end waits for every thread: the other
// loops of every thread (a box's, a wait's look at the queue) see no event
// and end as cancelled, the boxes of the Qt thread the threads wait for
// close, and the close's handler runs outside them all; a close that comes
// while it runs brings its question forward. While the thread waits for a
// helper, that wait ends, and the main loop runs the close. A close its
// main loop does not take becomes the end request before long. A window a
// box blocks stays when it is closed. Each test is a program of its own (CTest runs one
// test a process), as a quit is for the whole process.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/core/forcedend.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/endingclosewatch_qt.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/helperwait.h"
#include "runtime/gui/bridge/nativebox_qt.h"
#include "runtime/gui/bridge/program.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/bridge/quitpending.h"
#include "runtime/gui/confirmbox.h"
#include "runtime/gui/guidialog.h"
#include "runtime/gui/guifiledialog.h"
#include "runtime/os/file.h"
#include "runtime/os/programrun.h"
#include "tests/support/await.h"
#include "tests/support/lockwaiter.h"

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

// What a fetch of another loop than the main loop takes.
int Fetch() {
  Value mp1, mp2, target;
  return AppEvent(mp1, mp2, target, Value(0));
}
// What a fetch of the main loop takes.
int MainLoopTake() {
  const MainLoopFetch mainLoop;
  return Fetch();
}

// The close posted as the router posts it, in a thread of its own with a
// queue of its own; what the thread saw, in order: events taken (0 for
// none) and answers (1 yes, 0 no).
struct Case {
  const char* what;
  std::function<std::vector<int>(EventQueue& queue, const Value& window)> act;
  std::vector<int> seen;
  bool endRequested;
};

TEST(EndingClose, OnlyTheMainLoopTakesItAndOtherLoopsSeeTheEnd) {
  const Case cases[] = {
      {"taken by the main loop, after which the end no longer waits",
       [](EventQueue& queue, const Value& window) {
         queue.postEndingClose(window);
         return std::vector<int>{MainLoopTake(), QuitPending()};
       },
       {event::kClose, 0}, false},
      {"hidden from a box's loop, which sees the end waiting, and left for the main loop",
       [](EventQueue& queue, const Value& window) {
         queue.postEndingClose(window);
         return std::vector<int>{Fetch(), QuitPending(), MainLoopTake()};
       },
       {event::kNone, 1, event::kClose}, false},
      {"hidden from a wait's look at the queue",
       [](EventQueue& queue, const Value& window) {
         queue.postEndingClose(window);
         return std::vector<int>{NextAppEvent(), NextAppEvent(0), MainLoopTake()};
       },
       {event::kNone, event::kNone, event::kClose}, false},
      {"hiding what came before it from a box's loop, not from the main loop",
       [](EventQueue& queue, const Value& window) {
         queue.post({kMarker});
         queue.postEndingClose(window);
         return std::vector<int>{Fetch(), MainLoopTake(), MainLoopTake()};
       },
       {event::kNone, kMarker, event::kClose}, false},
      {"dropped while the main loop runs the one before, taken once that has returned (posted with "
       "the count of those taken before it)",
       [](EventQueue& queue, const Value& window) {
         queue.postEndingClose(window);
         const int first = MainLoopTake();
         const bool again = queue.postEndingClose(window).has_value();
         const bool pending = QuitPending();
         const int none = MainLoopTake();  // the first close's handler has returned
         const int later = queue.postEndingClose(window).value_or(-1);
         return std::vector<int>{first, again, pending, none, later, MainLoopTake()};
       },
       {event::kClose, 0, 0, event::kNone, 1, event::kClose}, false},
      {"calling the watches of the thread's waits, and at once a watch that comes later",
       [](EventQueue& queue, const Value& window) {
         int before = 0, after = 0;
         const int watch = queue.watchEnd([&before] { ++before; });
         queue.postEndingClose(window);
         queue.dropEndWatch(watch);
         queue.dropEndWatch(queue.watchEnd([&after] { ++after; }));
         MainLoopTake();
         return std::vector<int>{before, after};
       },
       {1, 1}, false},
  };
  for (const Case& c : cases) {
    ClearQuitRequest();
    std::vector<int> seen;
    std::thread([&] { seen = c.act(*ThisThreadQueue(), Value("the main window")); }).join();
    EXPECT_EQ(seen, c.seen) << c.what;
    EXPECT_EQ(QuitRequested(), c.endRequested) << c.what;
    ForgetQuitEvent();
  }
  ClearQuitRequest();
}

// A box of another thread waits for its events when the main window's
// thread is posted the close: the box's loop ends, and that thread's main
// loop, while the close waits, takes its events as ever.
TEST(EndingClose, ABoxOfAnotherThreadEndsWhenTheCloseComesAndThatThreadsMainLoopGoesOn) {
  QueuePtr mainQueue;
  std::thread([&mainQueue] { mainQueue = ThisThreadQueue(); }).join();
  int boxSaw = -1, mainLoopTook = -1;
  bool pending = false;
  std::chrono::steady_clock::duration boxWaited{};
  std::atomic<bool> boxBegins = false;
  std::thread other([&] {
    ThisThreadQueue();
    boxBegins = true;
    const auto begun = std::chrono::steady_clock::now();
    boxSaw = BoxLoop(kMarker);  // gives up after 10 s without an event
    boxWaited = std::chrono::steady_clock::now() - begun;
    pending = QuitPending();
    PostAppEvent(kMarker);
    mainLoopTook = MainLoopTake();
  });
  ASSERT_TRUE(rt::testing::AwaitTrue([&boxBegins] { return boxBegins.load(); }));
  mainQueue->postEndingClose(Value("the main window"));
  other.join();
  EXPECT_EQ(boxSaw, event::kNone);
  EXPECT_LT(boxWaited, 10s) << "the box's loop did not end at the close";
  EXPECT_TRUE(pending);
  EXPECT_EQ(mainLoopTook, kMarker);
  ForgetQuitEvent();
}

// A thread that has not looked at its queue yet when the close comes (a
// report's, which only draws) sees the end waiting when it first looks, as
// every other thread does, until the main loop takes the close: a thread
// its handler starts (news kept for a user who stays) sees nothing.
TEST(EndingClose, AThreadWithoutAQueueWhenTheCloseCameSeesItUntilTheMainLoopTakesIt) {
  const auto pendingInANewThread = [] {
    bool pending = false;
    std::thread([&pending] { pending = QuitPending(); }).join();
    return int{pending};
  };
  std::vector<int> seen;
  std::thread([&] {
    ThisThreadQueue()->postEndingClose(Value("the main window"));
    seen.push_back(pendingInANewThread());
    seen.push_back(MainLoopTake());  // its handler runs
    seen.push_back(pendingInANewThread());
    seen.push_back(MainLoopTake());  // the handler has returned: the user stays
    seen.push_back(pendingInANewThread());
  }).join();
  EXPECT_EQ(seen, (std::vector<int>{1, event::kClose, 0, event::kNone, 0}));
  ForgetQuitEvent();
}

// Whether a thread made now sees the end waiting.
bool PendingInANewThread() {
  bool pending = false;
  std::thread([&pending] { pending = QuitPending(); }).join();
  return pending;
}

// A main loop that looks at its queue without pause as the close is posted
// takes it, the moment the poster lets go of the queue, and its handler
// returns (the user stays): no thread, made before or after, then sees a
// close waiting. Rounds until one shows the fault, as the moment falls.
TEST(EndingClose, ACloseTakenAsItIsPostedAndTakenBackLeavesNoThreadSeeingIt) {
  constexpr int kRounds = 2000;
  QueuePtr mainQueue, otherQueue;
  std::atomic<bool> over = false;
  std::thread other([&] {
    otherQueue = ThisThreadQueue();
    while (!over) std::this_thread::sleep_for(10ms);
  });
  std::atomic<int> looking = 0, finished = 0, faultAt = 0;
  std::thread mainThread([&] {
    mainQueue = ThisThreadQueue();
    for (int round = 1; round <= kRounds && faultAt == 0; ++round) {
      looking = round;
      const auto until = std::chrono::steady_clock::now() + rt::testing::kPatience;
      while (MainLoopTake() != event::kClose && std::chrono::steady_clock::now() < until) {
      }
      MainLoopTake();  // the handler has returned
      if (PendingInANewThread() || otherQueue->endWaiting() || QuitPending()) faultAt = round;
      finished = round;
    }
  });
  ASSERT_TRUE(rt::testing::AwaitTrue([&] { return mainQueue && otherQueue; }));
  for (int round = 1; round <= kRounds && faultAt == 0; ++round) {
    ASSERT_TRUE(rt::testing::AwaitTrue([&] { return looking == round; }, rt::testing::kPatience, 0ms));
    mainQueue->postEndingClose(Value("the main window"));
    ASSERT_TRUE(rt::testing::AwaitTrue([&] { return finished == round; }, rt::testing::kPatience, 0ms));
  }
  mainThread.join();
  over = true;
  other.join();
  EXPECT_EQ(faultAt, 0) << "a close taken and taken back still reached a thread after round " << faultAt;
  ForgetQuitEvent();
}

// A thread that idles until `done`, its queue in `queue` and `watch` its end watch.
std::thread IdleThread(QueuePtr& queue, const std::atomic<bool>& done, std::function<void()> watch) {
  std::thread idle([&queue, &done, watch] {
    QueuePtr own = ThisThreadQueue();
    own->watchEnd(watch);
    queue = own;
    while (!done) std::this_thread::sleep_for(10ms);
  });
  EXPECT_TRUE(rt::testing::AwaitTrue([&queue] { return queue != nullptr; }));
  return idle;
}

// The thread that posts the close is held in the end watch of a thread (its
// box ending) until the main loop has taken the close and its handler has
// returned: a thread the close reaches only after that sees nothing, and
// no wait of it is ended.
TEST(EndingClose, AThreadTheCloseReachesOnlyOnceItIsOverSeesNothing) {
  std::atomic<bool> held = false, over = false, done = false;
  std::atomic<int> laterWatchCalls = 0;
  QueuePtr mainQueue, earlier, later;
  int took = 0;
  std::thread mainThread([&] {
    mainQueue = ThisThreadQueue();
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return held.load(); }));
    took = MainLoopTake();
    MainLoopTake();  // the handler has returned
    over = true;
  });
  ASSERT_TRUE(rt::testing::AwaitTrue([&] { return mainQueue != nullptr; }));
  // Made in this order, the close reaches them in this order.
  std::thread earlierThread = IdleThread(earlier, done, [&] {
    held = true;
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return over.load(); }));
  });
  std::thread laterThread = IdleThread(later, done, [&] { ++laterWatchCalls; });
  mainQueue->postEndingClose(Value("the main window"));
  mainThread.join();
  EXPECT_EQ(took, event::kClose);
  EXPECT_FALSE(later->endWaiting()) << "a close over reached a thread";
  EXPECT_EQ(laterWatchCalls, 0) << "a close over ended a wait";
  EXPECT_FALSE(PendingInANewThread());
  done = true;
  earlierThread.join();
  laterThread.join();
  ForgetQuitEvent();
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

// The main loop dispatches events until it has run the window's close.
bool MainLoopUntilTheClose(const std::atomic<bool>& closed) {
  return DispatchMainLoop([&closed](int last) { return closed || last == event::kQuit; }, Value(1000));
}

TEST(EndingClose, ClosedWhileItsThreadShowsABoxTheBoxEndsTheWindowStaysAndTheMainLoopThenRunsTheClose) {
  std::atomic<bool> closed = false;
  int last = 0;
  bool closedInTheBox = true, shownAfterTheBox = false, ranInTheMainLoop = false;
  const int code = RunAsProgram([&] {
    const GuiDialogPtr main = ShownWindow("Main", true, closed);
    const GuiDialogPtr box = ModalBox();
    CloseAsTheUser(main);
    last = BoxLoop(kMarker);
    closedInTheBox = closed;
    shownAfterTheBox = Shown(main);
    box->destroy();
    ranInTheMainLoop = MainLoopUntilTheClose(closed) && closed;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(last, event::kNone) << "the box's loop did not end at the close";
  EXPECT_FALSE(closedInTheBox) << "the window's close ran inside the box's loop";
  EXPECT_TRUE(shownAfterTheBox) << "the window went before its close ran";
  EXPECT_TRUE(ranInTheMainLoop) << "the main loop did not run the window's close";
}

// The box of the Qt thread's own (the message box) that the main window's
// thread waits for is closed as its escape closes it.
TEST(EndingClose, ClosedWhileItsThreadWaitsForAMessageBoxTheBoxAnswersCancelAndTheMainLoopRunsTheClose) {
  std::atomic<bool> closed = false;
  int answer = -1;
  bool ranInTheMainLoop = false;
  const int code = RunAsProgram([&] {
    const GuiDialogPtr main = ShownWindow("Main", true, closed);
    // Closed once the box shows: the thread waits for its answer then.
    PostToQt([&main] {
      auto* poll = new QTimer(main->widget());
      QObject::connect(poll, &QTimer::timeout, [poll, &main] {
        const QWidgetList shown = QApplication::topLevelWidgets();
        if (std::none_of(shown.begin(), shown.end(),
                         [](QWidget* w) { return qobject_cast<QMessageBox*>(w) && w->isVisible(); }))
          return;
        poll->stop();
        main->widget()->close();
      });
      poll->start(20);
    });
    answer = ConfirmBox(Value(main), "Save the changes?", "Question", confirm::kYesNoCancel);
    ranInTheMainLoop = MainLoopUntilTheClose(closed) && closed;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(answer, confirm::kAnswerCancel);
  EXPECT_TRUE(ranInTheMainLoop) << "the main loop did not run the window's close";
}

// A double click on the close box: the main window closed twice, the second
// close coming before the main loop took the first (`bothQueued`) or while
// the first one's handler asks its question. The close runs once and its
// question stays for the user.
void ExpectOneCloseWithItsQuestionKept(bool bothQueued) {
  std::atomic<int> closes = 0;
  int questionSaw = -1;
  const int code = RunAsProgram([&] {
    std::atomic<bool> unused = false;
    const GuiDialogPtr main = ShownWindow("Main", true, unused);
    main->onClose = NewBlock([&](ValueList&) {
      ++closes;
      const GuiDialogPtr question = ModalBox();
      if (!bothQueued) CloseAsTheUser(main);
      PostAppEvent(kMarker);  // behind anything the second close posted
      questionSaw = BoxLoop(kMarker);
      question->destroy();
      return Value();
    });
    CloseAsTheUser(main);
    if (bothQueued) CloseAsTheUser(main);
    DispatchMainLoop([&](int) { return closes > 0; }, Value(1000));
    PostAppEvent(kMarker);
    DispatchMainLoop([](int last) { return last == kMarker; }, Value(1000));
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(questionSaw, kMarker) << "the second close ended the question";
  EXPECT_EQ(closes, 1) << "the second close ran too";
}

TEST(EndingClose, ClosedTwiceBeforeItsThreadTookTheFirstTheCloseRunsOnceAndItsQuestionStays) {
  ExpectOneCloseWithItsQuestionKept(true);
}

TEST(EndingClose, ClosedAgainWhileTheCloseAsksItsQuestionTheQuestionStays) { ExpectOneCloseWithItsQuestionKept(false); }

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

TEST(EndingClose, ClosedWhileItsThreadWaitsForAHelperTheWaitEndsAtOnceAndTheMainLoopRunsTheClose) {
  std::atomic<bool> closed = false;
  bool endRequested = true, ranInTheMainLoop = false;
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
    endRequested = QuitRequested();
    ranInTheMainLoop = MainLoopUntilTheClose(closed) && closed;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(run.outcome, os::ProgramRun::Outcome::kRunning);
  EXPECT_LT(waited, 10s) << "the wait went on after the close";
  EXPECT_FALSE(endRequested) << "the wait ended by the end request, not by the close";
  EXPECT_TRUE(ranInTheMainLoop) << "the close was not left for the main loop (its questions unasked)";
  pid_t helper = 0;
  if (std::ifstream(started) >> helper) kill(helper, SIGTERM);
}

// The main window's thread asks again each time its box is cancelled, never
// back in its main loop: the close becomes the end request before long, and
// the loop, which stops on that, lets the program end its own way.
TEST(EndingClose, ClosedWhileItsThreadNeverComesBackToItsMainLoopTheCloseBecomesTheEndRequest) {
  std::atomic<bool> closed = false;
  bool heard = false;
  int asked = 0;
  const int code = RunAsProgram([&] {
    const GuiDialogPtr main = ShownWindow("Main", true, closed);
    CloseAsTheUser(main);
    const auto until = std::chrono::steady_clock::now() + rt::testing::kPatience;
    while (!QuitRequested() && std::chrono::steady_clock::now() < until) {
      ConfirmBox(Value(main), "Try again?", "Question", confirm::kRetryCancel);
      ++asked;
      std::this_thread::sleep_for(10ms);
    }
    heard = QuitRequested();
  });
  EXPECT_EQ(code, 0);
  EXPECT_GT(asked, 0);
  EXPECT_TRUE(heard) << "the close waited for the main loop for ever";
  EXPECT_FALSE(closed) << "the close ran outside the main loop";
}

// The close's question stays up however long the user takes over it: the
// close's bound passes while it shows, and the question is answered (the
// user stays in the program) before the program goes on, not ended. With
// `posterHeldUntilTaken`, the Qt thread that posts the close is held (in
// the end watch of the main window's thread) until the main loop has taken
// it: the close is counted as taken all the same.
void ExpectTheQuestionToStayPastTheBound(bool posterHeldUntilTaken) {
  bool endCameDuringTheQuestion = true, questionShownPastTheBound = false, wentOn = false;
  int answeredBy = 0;
  const int code = RunAsProgram([&] {
    std::atomic<bool> unused = false;
    const GuiDialogPtr main = ShownWindow("Main", true, unused);
    const int boundsBefore = EndingCloseBoundsPassed();
    const QueuePtr queue = ThisThreadQueue();
    const int takenBefore = queue->endingClosesTaken();
    const int watch = queue->watchEnd([&] {
      if (posterHeldUntilTaken) rt::testing::AwaitTrue([&] { return queue->endingClosesTaken() > takenBefore; });
    });
    main->onClose = NewBlock([&](ValueList&) {
      queue->dropEndWatch(watch);
      const GuiDialogPtr question = ModalBox();
      EXPECT_TRUE(rt::testing::AwaitTrue([&] { return EndingCloseBoundsPassed() > boundsBefore; }));
      questionShownPastTheBound = Shown(question);
      endCameDuringTheQuestion = QuitRequested();
      PostAppEvent(kMarker);  // the user's answer
      answeredBy = BoxLoop(kMarker);
      question->destroy();
      return Value();
    });
    PostToQt([&main] { main->widget()->close(); });  // the user's close
    DispatchMainLoop([&](int last) { return answeredBy != 0 || last == event::kQuit; }, Value(1000));
    PostAppEvent(kMarker);
    wentOn = DispatchMainLoop([](int last) { return last == kMarker; }, Value(1000)) && !QuitRequested();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(questionShownPastTheBound);
  EXPECT_FALSE(endCameDuringTheQuestion) << "the close became the end request while its question was up";
  EXPECT_EQ(answeredBy, kMarker) << "the question ended before the user answered it";
  EXPECT_TRUE(wentOn) << "the program did not go on after the user stayed";
}

TEST(EndingClose, AQuestionTheCloseAskedStaysPastTheBoundUntilAnswered) { ExpectTheQuestionToStayPastTheBound(false); }

TEST(EndingClose, ACloseTheMainLoopTakesBeforeItsPosterGoesOnIsCountedAsTaken) {
  ExpectTheQuestionToStayPastTheBound(true);
}

// Long work of the main window's thread stops for the close where it can
// (it looks for the end between its steps) and winds down for longer than
// the bound (its table committed, its notes written): the close then runs
// in the main loop, its question still to come, the end not requested.
TEST(EndingClose, AThreadWindingItsWorkDownForTheCloseIsWaitedForPastTheBoundAndTheCloseRunsInItsMainLoop) {
  std::atomic<bool> closed = false;
  bool sawTheClose = false, endRequested = true, ranInTheMainLoop = false;
  const int code = RunAsProgram([&] {
    const GuiDialogPtr main = ShownWindow("Main", true, closed);
    const int boundsBefore = EndingCloseBoundsPassed();
    CloseAsTheUser(main);
    sawTheClose = rt::testing::AwaitTrue([] { return QuitPending(); });
    {
      const WindingDown windingDown;
      EXPECT_TRUE(rt::testing::AwaitTrue([&] { return EndingCloseBoundsPassed() > boundsBefore; }));
      endRequested = QuitRequested();
    }
    ranInTheMainLoop = MainLoopUntilTheClose(closed) && closed;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(sawTheClose);
  EXPECT_FALSE(endRequested) << "the bound ended the program under work winding down for the close";
  EXPECT_TRUE(ranInTheMainLoop) << "the close did not reach the main loop (its questions unasked)";
}

// Work wound down for the close ends just after the bound found it winding
// down; the thread's way back to its main loop (a window destroyed, its
// callers returning) then takes longer than the rest of the bound: the
// bound starts again, the end is not requested, and the close's question
// still comes in the main loop.
TEST(EndingClose, AThreadThatHasWoundWorkDownGetsTheBoundAgainOnItsWayBackToItsMainLoop) {
  std::atomic<bool> closed = false;
  bool endRequested = true, ranInTheMainLoop = false;
  const int code = RunAsProgram([&] {
    const GuiDialogPtr main = ShownWindow("Main", true, closed);
    const int boundsBefore = EndingCloseBoundsPassed();
    CloseAsTheUser(main);
    EXPECT_TRUE(rt::testing::AwaitTrue([] { return QuitPending(); }));
    {
      const WindingDown windingDown;
      EXPECT_TRUE(rt::testing::AwaitTrue([&] { return EndingCloseBoundsPassed() > boundsBefore; }));
    }
    // On its way back past the next bound.
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return EndingCloseBoundsPassed() > boundsBefore + 1; }));
    endRequested = QuitRequested();
    ranInTheMainLoop = MainLoopUntilTheClose(closed) && closed;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(endRequested) << "the bound ended the program on the thread's way back from winding down";
  EXPECT_TRUE(ranInTheMainLoop) << "the close did not reach the main loop (its questions unasked)";
}

// The "Finishing" window of a close, when it shows. Qt thread.
QWidget* FinishingWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == kFinishingWindowTitle) return w;
  return nullptr;
}

// What the "Finishing" window says, its lines joined; empty while none shows.
std::string FinishingText() {
  return CallOnQt([] {
    std::string text;
    if (QWidget* window = FinishingWindow())
      for (QLabel* label : window->findChildren<QLabel*>()) text += label->text().toStdString() + "\n";
    return text;
  });
}

// Whether the "Finishing" window's button shows.
bool StopShown() {
  return CallOnQt([] { return FinishingWindow()->findChild<QPushButton*>()->isVisible(); });
}

// Work winding down for the close, and whether it says what it finishes
// and how to cut it.
struct Winding {
  bool described;
  const char* what;  // as the window tells it (a regular expression)
};

class FinishingWindowShows : public ::testing::TestWithParam<Winding> {};

// Work winding down for the close past a second: a window of the program
// says what the close waits for and how long it has waited; work that can be
// cut (a send waiting for its server) gets a button that cuts it, work that
// cannot (an import's commit) none. The close then runs in the main loop,
// and the window goes.
TEST_P(FinishingWindowShows, WhatTheCloseWaitsForAndItsButtonCutsIt) {
  const Winding& c = GetParam();
  std::atomic<bool> closed = false, cut = false;
  std::string told;
  bool stopShown = false, ranInTheMainLoop = false, gone = false;
  const int code = RunAsProgram([&] {
    const GuiDialogPtr main = ShownWindow("Main", true, closed);
    CloseAsTheUser(main);
    EXPECT_TRUE(rt::testing::AwaitTrue([] { return QuitPending(); }));
    {
      const WindingDown winding = c.described ? WindingDown({"the mail server's answer", [&cut] { cut = true; }})
                                              : WindingDown();
      EXPECT_TRUE(rt::testing::AwaitTrue([&] { return !(told = FinishingText()).empty(); }));
      stopShown = StopShown();
      if (stopShown) CallOnQt([] { FinishingWindow()->findChild<QPushButton*>()->click(); });
      EXPECT_EQ(rt::testing::AwaitTrue([&cut] { return cut.load(); }, c.described ? rt::testing::kPatience : 0ms),
                c.described);
    }
    ranInTheMainLoop = MainLoopUntilTheClose(closed) && closed;
    gone = rt::testing::AwaitTrue([] { return FinishingText().empty(); });
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(std::regex_search(told, std::regex(std::string("^Finishing before the program ends: ") + c.what +
                                                 "\\.\nWaited [1-9][0-9]* s\\.\n$")))
      << told;
  EXPECT_EQ(stopShown, c.described);
  EXPECT_TRUE(ranInTheMainLoop) << "the close did not reach the main loop";
  EXPECT_TRUE(gone) << "the window stayed after the close was taken";
}

INSTANTIATE_TEST_SUITE_P(EndingClose, FinishingWindowShows,
                         ::testing::Values(Winding{true, "the mail server's answer"},
                                           Winding{false, "the work it stopped \\(saving what it did\\)"}),
                         [](const auto& info) { return info.param.described ? "Described" : "Plain"; });

// A click on "Stop waiting" that comes after the work the window showed has
// ended, before the window's next look, cuts neither that work nor the work
// the thread does next: a stop reaches only the work it was shown for.
TEST(EndingClose, ALateStopCutsNeitherTheEndedWorkNorTheNext) {
  std::atomic<bool> closed = false, cutFirst = false, cutNext = false;
  std::atomic<bool> holdingQt = false, changed = false, clicked = false;
  const int code = RunAsProgram([&] {
    const GuiDialogPtr main = ShownWindow("Main", true, closed);
    CloseAsTheUser(main);
    EXPECT_TRUE(rt::testing::AwaitTrue([] { return QuitPending(); }));
    std::optional<WindingDown> first(std::in_place, WindingDownWork{"the first work", [&cutFirst] { cutFirst = true; }});
    EXPECT_TRUE(rt::testing::AwaitTrue([] { return FinishingText().find("the first work") != std::string::npos; }));
    // The Qt thread takes no look while the work changes; then the user clicks.
    PostToQt([&] {
      holdingQt = true;
      rt::testing::AwaitTrue([&changed] { return changed.load(); });
      FinishingWindow()->findChild<QPushButton*>()->click();
      clicked = true;
    });
    EXPECT_TRUE(rt::testing::AwaitTrue([&holdingQt] { return holdingQt.load(); }));
    first.reset();
    {
      const WindingDown next({"the next work", [&cutNext] { cutNext = true; }});
      changed = true;
      EXPECT_TRUE(rt::testing::AwaitTrue([&clicked] { return clicked.load(); }));
      // The window's next looks show the next work, its own Stop again.
      EXPECT_TRUE(rt::testing::AwaitTrue([] { return FinishingText().find("the next work") != std::string::npos; }));
    }
    MainLoopUntilTheClose(closed);
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(cutFirst) << "the stop cut work that had ended";
  EXPECT_FALSE(cutNext) << "the stop cut work it was not shown for";
}

class FinishingWindowNamesTheWaitsOf : public ::testing::TestWithParam<bool> {};

// Work winding down (a send) while a table call of another thread waits for
// another copy's lock: the window names that lock only when the thread is
// the work's own (a report's thread), and its Stop covers only the waits it
// named; another thread's wait keeps the end's bound.
TEST_P(FinishingWindowNamesTheWaitsOf, TheWorkShownAlone) {
  const bool own = GetParam();
  rt::testing::LockWaiter waiter("REPORTS.DBF");
  ASSERT_TRUE(rt::testing::AwaitTrue([&waiter] { return waiter.waiting.load(); }));
  std::atomic<bool> closed = false, cut = false;
  std::string told;
  std::vector<int> stoppedWaits;
  const int code = RunAsProgram([&] {
    const GuiDialogPtr main = ShownWindow("Main", true, closed);
    CloseAsTheUser(main);
    EXPECT_TRUE(rt::testing::AwaitTrue([] { return QuitPending(); }));
    {
      WindingDownWork work{"the mail being sent", [&cut] { cut = true; }};
      if (own) work.threads = {waiter.id};
      const WindingDown sending(std::move(work));
      EXPECT_TRUE(rt::testing::AwaitTrue([&] { return !(told = FinishingText()).empty(); }));
      CallOnQt([] { FinishingWindow()->findChild<QPushButton*>()->click(); });
      EXPECT_TRUE(rt::testing::AwaitTrue([&cut] { return cut.load(); }));
      stoppedWaits = ThreadsInStoppedLockWaits();
    }
    MainLoopUntilTheClose(closed);
  });
  EXPECT_EQ(code, 0);
  const std::string named = ", which waits for another copy of the program to let go of REPORTS.DBF";
  EXPECT_TRUE(told.starts_with("Finishing before the program ends: the mail being sent" + (own ? named : "") + ".\n"))
      << told;
  EXPECT_EQ(stoppedWaits, own ? std::vector<int>{waiter.id} : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(EndingClose, FinishingWindowNamesTheWaitsOf, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ItsOwnThread" : "AnotherThread"; });

class ACloseDuringALockWait : public ::testing::TestWithParam<bool> {};

// A close while the main window's thread waits in a table call for another
// copy's lock (a copy stopped in a write: no close ends that wait) shows
// the window after a second, before the close's bound would end the
// program, naming the file; a send that wound down before the close is
// not named, and nothing offers to stop it.
TEST_P(ACloseDuringALockWait, ShowsTheWindowNamingTheFileAndNoWorkThatEnded) {
  const bool sentBefore = GetParam();
  const std::string held = ::testing::TempDir() + "endingclose-held.dbf";
  std::ofstream(held) << "x";
  os::File otherCopy = os::File::Open(held, true);
  ASSERT_TRUE(otherCopy.tryLock(0, 1, os::LockKind::Write));
  std::atomic<bool> closed = false;
  std::string told;
  bool stopShown = true;
  std::chrono::steady_clock::duration toTheWindow{};
  const int code = RunAsProgram([&] {
    const GuiDialogPtr main = ShownWindow("Main", true, closed);
    if (sentBefore) {
      const WindingDown sent({"the mail being sent", [] {}});
    }
    std::thread user([&] {
      const auto closedAt = std::chrono::steady_clock::now();
      CloseAsTheUser(main);
      // Looked for until the bound would make the close the end request.
      if (rt::testing::AwaitTrue([&] { return !(told = FinishingText()).empty(); }, kEndingCloseBound)) {
        toTheWindow = std::chrono::steady_clock::now() - closedAt;
        stopShown = StopShown();
      }
      otherCopy.unlock(0, 1);  // that copy goes on
    });
    {
      // As the table engine waits for a lock: counted as such a wait, with its file.
      const TableWork call;
      os::File mine = os::File::Open(held, true);
      const TableWorkWaits waiting(mine.path());
      EXPECT_TRUE(mine.lockWait(0, 1, os::LockKind::Write));
    }
    user.join();
    MainLoopUntilTheClose(closed);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(closed) << "the close did not reach the main loop";
  EXPECT_TRUE(std::regex_search(told, std::regex("^Finishing before the program ends: the work under way, which waits "
                                                 "for another copy of the program to let go of endingclose-held\\.dbf\\.\n")))
      << "shown " << std::chrono::duration_cast<std::chrono::milliseconds>(toTheWindow).count() << " ms after the close: "
      << told;
  EXPECT_FALSE(stopShown) << "a stop offered for work that had ended";
}

INSTANTIATE_TEST_SUITE_P(EndingClose, ACloseDuringALockWait, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AfterASend" : "Plain"; });

// The bound's figure is the one docs/architecture.md gives ("... has not
// taken 3 s on becomes the program's end request").
TEST(EndingClose, TheBoundIsTheFigureTheMapGives) {
  std::ifstream map(std::string(VARNHOLT_SOURCE_DIR) + "/docs/architecture.md");
  ASSERT_TRUE(map) << "docs/architecture.md not found";
  std::stringstream text;
  text << map.rdbuf();
  const std::string flat = std::regex_replace(text.str(), std::regex("\\s+"), " ");
  std::smatch figure;
  const std::regex sentence("has not taken ([0-9.]+) s on becomes the program's end request");
  ASSERT_TRUE(std::regex_search(flat, figure, sentence))
      << "the map names no bound";
  EXPECT_EQ(std::chrono::duration<double>(kEndingCloseBound).count(), std::stod(figure[1].str()));
}

// Whether a box of the Qt thread's own is up.
bool ABoxShows() {
  return CallOnQt([] {
    const QWidgetList shown = QApplication::topLevelWidgets();
    return std::any_of(shown.begin(), shown.end(),
                       [](QWidget* w) { return qobject_cast<QDialog*>(w) && w->isVisible(); });
  });
}

// The file dialog shows a box of its own for a name typed that is not
// there ("File not found"): no Qt modality keeps the window manager's close
// from the main window meanwhile, and the close ends both, innermost first.
TEST(EndingClose, ClosedWhileTheFileDialogShowsItsOwnBoxBothEndAndTheMainLoopRunsTheClose) {
  std::atomic<bool> closed = false;
  bool qtModal = true, boxLeft = true, ranInTheMainLoop = false;
  Value chosen("none yet");
  const std::string folder = ::testing::TempDir();
  const int code = RunAsProgram([&] {
    const GuiDialogPtr main = ShownWindow("Main", true, closed);
    // Types a name that is not there and opens it; closes the main window once the dialog's box shows.
    PostToQt([&] {
      auto* poll = new QTimer(main->widget());
      auto typed = std::make_shared<bool>(false);
      QObject::connect(poll, &QTimer::timeout, [&, poll, typed] {
        QFileDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
        if (dialog == nullptr) return;
        if (auto* box = dialog->findChild<QMessageBox*>(); box && box->isVisible()) {
          poll->stop();
          qtModal = QApplication::activeModalWidget() != nullptr;
          main->widget()->close();
        } else if (!*typed) {
          *typed = true;
          dialog->findChild<QLineEdit*>("fileNameEdit")->setText("nosuchfile.csv");
          QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
      });
      poll->start(20);
    });
    chosen = GuiFileDialog(Value(main)).open(folder + "/*.csv");
    boxLeft = !rt::testing::AwaitTrue([] { return !ABoxShows(); });
    ranInTheMainLoop = MainLoopUntilTheClose(closed) && closed;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(qtModal) << "the dialog's box was a Qt modal window: the window manager's close would be lost";
  EXPECT_TRUE(chosen.isNil());
  EXPECT_FALSE(boxLeft) << "the dialog's box stayed after the close";
  EXPECT_TRUE(ranInTheMainLoop) << "the main loop did not run the window's close";
}

// Counts the message boxes shown. Qt thread.
class ShownBoxes : public QObject {
 public:
  std::atomic<int> count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched)) ++count;
    return false;
  }
};

// The end reached the thread before it asks: each set of buttons gets its
// cancelling answer (Cancel, else its last button), never its first, and no
// box shows.
TEST(EndingClose, AConfirmBoxAskedAfterTheEndReachedItsThreadAnswersItsCancelWithoutShowing) {
  const struct {
    int buttons;
    int answer;
  } sets[] = {
      {confirm::kOk, confirm::kAnswerOk},
      {confirm::kOkCancel, confirm::kAnswerCancel},
      {confirm::kAbortRetryIgnore, confirm::kAnswerIgnore},
      {confirm::kYesNoCancel, confirm::kAnswerCancel},
      {confirm::kYesNo, confirm::kAnswerNo},
      {confirm::kRetryCancel, confirm::kAnswerCancel},
  };
  std::atomic<bool> closed = false;
  std::vector<int> answers;
  ShownBoxes shown;
  const int code = RunAsProgram([&] {
    CallOnQt([&shown] { qApp->installEventFilter(&shown); });
    const GuiDialogPtr main = ShownWindow("Main", true, closed);
    CloseAsTheUser(main);
    for (const auto& set : sets) answers.push_back(ConfirmBox(Value(main), "Erase it?", "Question", set.buttons));
    CallOnQt([&shown] { qApp->removeEventFilter(&shown); });
    MainLoopUntilTheClose(closed);
  });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(answers.size(), std::size(sets));
  for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], sets[i].answer) << "buttons " << sets[i].buttons;
  EXPECT_EQ(shown.count, 0) << "a box showed after the end";
}

// The end comes while the Qt thread makes the box (posted from the function
// that makes it): the box made is dropped, not shown, and the wait answers
// as cancelled.
TEST(EndingClose, ANativeBoxMadeAfterTheEndCameIsNotShownAndAnswersCancelled) {
  std::atomic<bool> closed = false;
  std::optional<int> answer;
  bool shownAfterTheEnd = false;
  const int code = RunAsProgram([&] {
    const GuiDialogPtr main = ShownWindow("Main", true, closed);
    QueuePtr queue = ThisThreadQueue();
    // A box left up would hold the thread: it is noted and answered.
    PostToQt([&] {
      auto* poll = new QTimer(main->widget());
      QObject::connect(poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            shownAfterTheEnd = true;
            box->done(QMessageBox::Ok);
          }
      });
      poll->start(20);
    });
    answer = AwaitNativeBox<int>(
        [&](std::function<void(int)> reply) -> QDialog* {
          queue->postEndingClose(Value(main));
          auto* box = new QMessageBox(QMessageBox::Question, "Box", "Erase it?", QMessageBox::Ok);
          box->setAttribute(Qt::WA_DeleteOnClose);
          QObject::connect(box, &QMessageBox::finished, [reply] { reply(1); });
          return box;
        },
        0);
    MainLoopUntilTheClose(closed);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(answer, std::optional<int>(0));
  EXPECT_FALSE(shownAfterTheEnd) << "the box made after the end showed";
}

}  // namespace
}  // namespace rt::gui
