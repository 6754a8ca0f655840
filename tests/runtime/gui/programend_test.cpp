// How the program ends: every runtime thread hears the quit and ends in its
// own time, closing its own tables, before the process does; boxes that
// threads wait in are answered. Each test is a program of its own (CTest runs
// one test a process), as a quit is for the whole process.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "runtime/core/array.h"
#include "runtime/core/procedures.h"
#include "runtime/core/forcedend.h"
#include "runtime/core/thread.h"
#include "runtime/gui/confirmbox.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/program.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/os/file.h"
#include "runtime/table/tablefault.h"
#include "runtime/table/tablefunctions.h"
#include "tests/support/await.h"
#include "tests/support/lockwaiter.h"

namespace rt::gui {
namespace {

// Runs `body` as the program's start, with a QApplication of its own.
int RunAsProgram(std::function<void()> body) {
  int argc = 1;
  char name[] = "test_gui_programend";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  return RunProgram(std::move(body));
}

// Waits (polling, as program code would) until `done` holds; false when it
// never did within the tests' patience.
bool Await(const std::function<bool()>& done) {
  for (const auto until = std::chrono::steady_clock::now() + rt::testing::kPatience;
       std::chrono::steady_clock::now() < until; Sleep(1))
    if (done()) return true;
  return done();
}

// In a death test's child: ends it with 99 should its end not come within a
// minute, so that a test of an end that hangs fails rather than hangs.
void EndWith99UnlessEndedWithinAMinute() {
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(60));
    std::_Exit(99);
  }).detach();
}

// Takes events until the quit comes; false when none came for 10 s.
bool AwaitQuitEvent() {
  Value mp1, mp2, target;
  int event;
  do event = AppEvent(mp1, mp2, target, Value(1000));
  while (event != event::kNone && event != event::kQuit);
  return event == event::kQuit;
}

class ProgramEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("programend-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    folder_ = dir.string();
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
  static std::string path(const std::string& name) { return folder_ + "/" + name; }
  static Value Field(const char* name, const char* type, int width) {
    return Value(NewArray({Value(name), Value(type), Value(width), Value(0)}));
  }

  static inline std::string folder_;
};

constexpr int kWriters = 4;
std::atomic<int> gFirstThread{0};
std::atomic<bool> gFirstThreadEnded{false};
std::array<std::atomic<int>, kWriters + 1> gWritten{};
std::array<std::atomic<bool>, kWriters + 1> gStillOpenAfterFirst{};

TEST_F(ProgramEnd, EveryThreadEndsAndClosesItsOwnTablesBeforeTheProgramEnds) {
  ASSERT_TRUE(DbCreate(path("log"), Value(NewArray({Field("WHO", "N", 2), Field("NO", "N", 6)}))));
  AtThreadExit([] {
    if (ThreadId() == gFirstThread) gFirstThreadEnded = true;
  });
  // Appends to the shared table until the quit comes; then, once the first
  // thread has ended, appends a closing record numbered -1.
  RegisterProcedure("Writer", [](ValueList& args) {
    const int who = args.at(0).intOr(0);
    if (!DbUseArea(true, {}, path("log"), {}, true, false)) return Value();
    while (NextAppEvent() != event::kQuit) {
      if (!DbAppend()) continue;
      FieldPut(1, Value(who));
      FieldPut(2, Value(++gWritten[who]));
    }
    Await([] { return gFirstThreadEnded.load(); });
    gStillOpenAfterFirst[who] = Used();
    if (Used() && DbAppend()) {
      FieldPut(1, Value(who));
      FieldPut(2, Value(-1));
    }
    return Value();
  });

  int code = RunAsProgram([] {
    gFirstThread = ThreadId();
    for (int who = 1; who <= kWriters; ++who) LaunchProcedure("Writer", {Value(who)});
    Await([] {
      for (int who = 1; who <= kWriters; ++who)
        if (gWritten[who] < 20) return false;
      return true;
    });
    Quit(2);
  });

  EXPECT_EQ(code, 2);
  EXPECT_TRUE(UnfinishedThreads().empty()) << "the program waited for its threads";
  std::array<int, kWriters + 1> records{}, closing{};
  ASSERT_TRUE(DbUseArea(true, {}, path("log"), {}, false, true));
  for (DbGoTop(); !Eof(); DbSkip()) {
    int who = FieldGet(1).intOr(0);
    ASSERT_TRUE(who >= 1 && who <= kWriters);
    ++records[who];
    if (FieldGet(2).intOr(0) == -1) ++closing[who];
  }
  DbCloseAll();
  for (int who = 1; who <= kWriters; ++who) {
    EXPECT_TRUE(gStillOpenAfterFirst[who]) << "writer " << who << " kept its table after the first thread ended";
    EXPECT_EQ(closing[who], 1) << "writer " << who;
    EXPECT_EQ(records[who], gWritten[who] + 1) << "writer " << who << " lost no record";
  }
}

std::atomic<bool> gListening{false};
std::atomic<bool> gHeardQuit{false};
std::atomic<bool> gWoundDown{false};

TEST_F(ProgramEnd, ReturningFromTheStartTellsEveryThreadToQuitAndWaitsForIt) {
  RegisterProcedure("Listener", [](ValueList&) {
    ThisThreadQueue();
    gListening = true;
    gHeardQuit = AwaitQuitEvent();
    Sleep(20);  // winds down after the quit
    gWoundDown = true;
    return Value();
  });
  int code = RunAsProgram([] {
    LaunchProcedure("Listener");
    Await([] { return gListening.load(); });
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(gHeardQuit);
  EXPECT_TRUE(gWoundDown) << "the program waited for the thread";
  EXPECT_TRUE(UnfinishedThreads().empty());
}

std::atomic<int> gLateEvent{-1};

TEST_F(ProgramEnd, AThreadThatMakesItsQueueAfterTheQuitHearsItToo) {
  RegisterProcedure("LateListener", [](ValueList&) {
    Await([] { return QuitRequested(); });
    Sleep(20);  // the quit has gone out to the queues there were
    Value mp1, mp2, target;
    gLateEvent = AppEvent(mp1, mp2, target, Value(500));
    return Value();
  });
  int code = RunAsProgram([] {
    LaunchProcedure("LateListener");
    Quit(4);
  });
  EXPECT_EQ(code, 4);
  EXPECT_EQ(gLateEvent, event::kQuit);
}

TEST_F(ProgramEnd, AQuitAnswersOpenBoxesAsCancelledAndKeepsTableEdits) {
  ASSERT_TRUE(DbCreate(path("edits"), Value(NewArray({Field("NAME", "C", 8)}))));
  RegisterProcedure("Quitter", [](ValueList&) {
    Await([] {
      return CallOnQt([] {
        const QWidgetList shown = QApplication::topLevelWidgets();
        return std::any_of(shown.begin(), shown.end(), [](QWidget* w) { return qobject_cast<QMessageBox*>(w) && w->isVisible(); });
      });
    });
    Quit(6);
    return Value();
  });
  static std::atomic<int> answer{-1}, okAnswer{-1};
  static std::atomic<bool> heardQuit{false};
  int code = RunAsProgram([] {
    ASSERT_TRUE(DbUseArea(true, {}, path("edits"), {}, false, false));
    DbAppend();
    FieldPut(1, Value("appended"));
    FieldPut(1, Value("changed"));  // still in the record buffer
    LaunchProcedure("Quitter");
    answer = ConfirmBox(Value(), "Save the changes?", "Question", confirm::kYesNoCancel);
    okAnswer = ConfirmBox(Value(), "Saved.", "Note", confirm::kOk);  // opened after the quit
    heardQuit = AwaitQuitEvent();
  });
  EXPECT_EQ(code, 6);
  EXPECT_EQ(answer, confirm::kAnswerCancel);
  EXPECT_EQ(okAnswer, confirm::kAnswerOk) << "a box with no Cancel gives its only button";
  EXPECT_TRUE(heardQuit);
  ASSERT_TRUE(DbUseArea(true, {}, path("edits"), {}, false, true));
  EXPECT_EQ(LastRec(), 1);
  EXPECT_EQ(FieldGet(1), Value("changed "));
  DbCloseAll();
}

// A window's own loop (a dialog's, waiting for its window to close) ends at
// the quit and leaves it for the thread's main loop, which ends on it.
TEST_F(ProgramEnd, AQuitEndsAWindowsOwnLoopAndReachesTheMainLoopAroundIt) {
  static bool windowLoopDone = true, mainLoopHeard = false;
  const int code = RunAsProgram([] {
    std::thread([] { RequestQuit(3); }).detach();
    windowLoopDone = DispatchEventsUntil([](int) { return false; }, Value(1000));  // 10 s without events
    mainLoopHeard = DispatchMainLoop([](int last) { return last == event::kQuit; }, Value(1000));
  });
  EXPECT_EQ(code, 3);
  EXPECT_FALSE(windowLoopDone);
  EXPECT_TRUE(mainLoopHeard) << "the window's loop took the quit";
}

// The desktop's end request, by each of its signals: logout or shutdown,
// the terminal gone, Ctrl+C.
class EndRequest : public ProgramEnd, public ::testing::WithParamInterface<int> {};

std::string SignalName(const ::testing::TestParamInfo<int>& info) {
  switch (info.param) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    default: return std::to_string(info.param);
  }
}

INSTANTIATE_TEST_SUITE_P(EverySignal, EndRequest, ::testing::Values(SIGTERM, SIGHUP, SIGINT), SignalName);

// The program ends through its quit, so a record being edited in each thread
// is either saved or left as it was, and every table is closed (an exclusive
// open afterwards succeeds).
TEST_P(EndRequest, QuitsEveryThreadAndClosesItsTables) {
  for (const char* table : {"first", "second"})
    ASSERT_TRUE(DbCreate(path(table), Value(NewArray({Field("NAME", "C", 8)}))));
  // Opens `table`, appends a record and edits it, leaving the change in
  // the locked record's buffer.
  static const auto editRecord = [](const std::string& table) {
    if (!DbUseArea(true, {}, path(table), {}, true, false) || !DbAppend()) return false;
    FieldPut(1, Value("kept"));
    DbCommit();
    FieldPut(1, Value("editing"));
    return true;
  };
  static std::atomic<bool> secondEditing{false}, secondHeardQuit{false}, firstHeardQuit{false};
  RegisterProcedure("SecondEditor", [](ValueList&) {
    ThisThreadQueue();
    secondEditing = editRecord("second");
    secondHeardQuit = AwaitQuitEvent();
    return Value();
  });
  const auto started = std::chrono::steady_clock::now();
  static int endSignal;
  endSignal = GetParam();
  int code = RunAsProgram([] {
    ASSERT_TRUE(editRecord("first"));
    LaunchProcedure("SecondEditor");
    ASSERT_TRUE(Await([] { return secondEditing.load(); }));
    ::kill(::getpid(), endSignal);
    firstHeardQuit = AwaitQuitEvent();
  });
  EXPECT_EQ(code, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4)) << "ended within the time limit";
  EXPECT_TRUE(firstHeardQuit);
  EXPECT_TRUE(secondHeardQuit);
  EXPECT_TRUE(UnfinishedThreads().empty());
  for (const char* table : {"first", "second"}) {
    ASSERT_TRUE(DbUseArea(true, {}, path(table), {}, false, false)) << table << " was left open";
    EXPECT_EQ(LastRec(), 1) << table;
    const Value name = FieldGet(1);
    EXPECT_TRUE(name == Value("kept    ") || name == Value("editing ")) << table << ": " << name.textOr("?");
    DbCloseAll();
  }
}

TEST_P(EndRequest, ASecondOneEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static int endSignal;
  endSignal = GetParam();
  EXPECT_EXIT(
      {
        RegisterProcedure("Deaf", [](ValueList&) {
          for (;;) Sleep(10);  // never looks at its queue
          return Value();
        });
        RunAsProgram([] {
          LaunchProcedure("Deaf");
          ::kill(::getpid(), endSignal);
          Sleep(20);
          ::kill(::getpid(), endSignal);
          Sleep(300);  // the time limit of the end would give exit code 0
        });
      },
      ::testing::KilledBySignal(endSignal), "");
}

TEST_F(ProgramEnd, AThreadThatDoesNotEndIsNamedAndTheProcessEndsWithTheCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        RegisterProcedure("Stubborn", [](ValueList&) {
          for (;;) Sleep(10);  // never looks at its queue
          return Value();
        });
        RunAsProgram([] {
          LaunchProcedure("Stubborn");
          Quit(7);
        });
      },
      ::testing::ExitedWithCode(7), "thread [0-9]+ \\(Stubborn\\) did not end within 5 s");
}

// A thread that does not end is cut short at last, but never in the middle
// of a table write: the write in flight finishes, none starts after it, and
// the end tells of the cut: a line naming the thread, and an exit code that
// is no success though the program asked for a plain end.
TEST_F(ProgramEnd, AForcedEndLetsTheTableWriteInFlightFinishStartsNoneAndIsNoSuccess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // One name in this process and in the death test's child, which runs the test anew.
  static const std::string log = ::testing::TempDir() + "programend-forced-end-writes.log";
  static const std::string errorLog = ::testing::TempDir() + "programend-forced-end-errors.log";
  std::remove(log.c_str());
  std::remove(errorLog.c_str());
  EXPECT_EXIT(
      {
        RegisterProcedure("Writer", [](ValueList&) {
          for (int n = 0;; ++n) {  // never looks at its queue
            const TableWork write;
            std::ofstream(log, std::ios::app) << "begun " << n << "\n";
            Sleep(5);
            std::ofstream(log, std::ios::app) << "ended " << n << "\n";
          }
          return Value();
        });
        SetForcedEndSink([](const std::string& line) { std::ofstream(errorLog, std::ios::app) << line << "\n"; });
        RunAsProgram([] {
          LaunchProcedure("Writer");
          Quit(0);
        });
      },
      ::testing::ExitedWithCode(kForcedEndExitCode),
      "thread [0-9]+ \\(Writer\\) did not end within 5 s and was cut short");
  std::ifstream written(log);
  std::string line, last;
  while (std::getline(written, line)) last = line;
  EXPECT_TRUE(last.starts_with("ended ")) << "the end cut a write: its last line is " << last;
  std::ifstream noted(errorLog);
  ASSERT_TRUE(std::getline(noted, line)) << "the error log has no line of the cut";
  EXPECT_NE(line.find("(Writer) did not end within 5 s and was cut short"), std::string::npos) << line;
}

// A table call that waits for a lock another copy holds may never return
// (that copy stopped, its machine gone from the network); it writes nothing
// meanwhile, so the forced end does not wait for it and ends the process,
// with no success. A watch of the child's own ends it with 99 should the end
// not come.
TEST_F(ProgramEnd, ATableCallWaitingForAnotherCopysLockDoesNotHoldTheForcedEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        EndWith99UnlessEndedWithinAMinute();
        static const std::string held = path("held");
        std::ofstream(held) << "x";
        static os::File otherCopy = os::File::Open(held, true);
        if (!otherCopy.tryLock(0, 1, os::LockKind::Write)) std::_Exit(98);
        RegisterProcedure("Waiter", [](ValueList&) {
          const TableWork call;
          os::File mine = os::File::Open(held, true);
          table::LockOrFail(mine, 0, 1, os::LockKind::Write, "Table");
          return Value();
        });
        RunAsProgram([] {
          LaunchProcedure("Waiter");
          Quit(0);
        });
      },
      ::testing::ExitedWithCode(kForcedEndExitCode),
      "thread [0-9]+ \\(Waiter\\) did not end within 5 s and was cut short in what it did \\(1 table call\\(s\\) "
      "that waited 5 s for another copy's lock were cut in that wait\\)");
}

// A call that waits for another copy's lock when the forced end begins, and
// gets it, goes on to the end of its call, and the end waits for it: it may
// have written part of its work before the wait.
TEST_F(ProgramEnd, ACallWhoseLockComesAfterTheForcedEndBeganFinishesBeforeTheEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atomic<bool> waiting = false;
        std::atomic<bool> letGo = false;
        std::atomic<bool> finished = false;
        std::thread call([&] {
          const TableWork work;
          {
            const TableWorkWaits wait;
            waiting = true;
            while (!letGo) Sleep(1);
          }
          finished = true;  // the rest of its call
        });
        if (!rt::testing::AwaitTrue([&] { return waiting.load(); })) std::_Exit(10);
        StopTableWork();
        letGo = true;
        const int cut = AwaitTableWork(rt::testing::kPatience);
        const bool finishedBeforeTheEnd = finished;
        call.join();
        std::_Exit(cut != 0 ? 11 : !finishedBeforeTheEnd ? 12 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// "Stop waiting" in the close's window covers the lock waits in flight as it
// is pressed: the end cuts those at once, while a wait begun later (another
// copy that may well let go) keeps the forced end's bound.
TEST_F(ProgramEnd, TheUsersStopCoversOnlyTheLockWaitsInFlightAsItIsGiven) {
  using Waiter = rt::testing::LockWaiter;
  {
    Waiter stopped("CLIENTS.dbf");
    ASSERT_TRUE(rt::testing::AwaitTrue([&] { return stopped.waiting.load(); }));
    {
      Waiter unnamed("REPORTS.DBF");
      ASSERT_TRUE(rt::testing::AwaitTrue([&] { return unnamed.waiting.load(); }));
      StopWaitingForLocksAtTheEnd({stopped.id});
      EXPECT_FALSE(OnlyLockWaitsTheUserStoppedLeft()) << "a wait of a thread the stop did not name was cut at once";
      EXPECT_EQ(ThreadsInStoppedLockWaits(), std::vector<int>{stopped.id});
    }
    EXPECT_TRUE(OnlyLockWaitsTheUserStoppedLeft());
    {
      Waiter later("STOCKS.DBF");
      ASSERT_TRUE(rt::testing::AwaitTrue([&] { return later.waiting.load(); }));
      EXPECT_FALSE(OnlyLockWaitsTheUserStoppedLeft()) << "a wait begun after the stop was cut at once";
    }
    EXPECT_TRUE(OnlyLockWaitsTheUserStoppedLeft());
  }
  EXPECT_FALSE(OnlyLockWaitsTheUserStoppedLeft()) << "no call in flight";
  EXPECT_TRUE(ThreadsInStoppedLockWaits().empty());
}

// What a second thread does while the first one waits in a lock wait the
// user stopped, as the program ends.
enum class OtherWork { kNone, kTableWork, kOtherThanTables };

std::string OtherWorkName(const ::testing::TestParamInfo<OtherWork>& info) {
  switch (info.param) {
    case OtherWork::kNone: return "None";
    case OtherWork::kTableWork: return "TableWork";
    case OtherWork::kOtherThanTables: return "OtherThanTables";
  }
  return "?";
}

class StoppedWaitAtTheEnd : public ProgramEnd, public ::testing::WithParamInterface<OtherWork> {};

INSTANTIATE_TEST_SUITE_P(ProgramEnd, StoppedWaitAtTheEnd,
                         ::testing::Values(OtherWork::kNone, OtherWork::kTableWork, OtherWork::kOtherThanTables),
                         OtherWorkName);

// The user stopped waiting for a thread's lock wait (that copy may never let
// go): left alone with such waits, the program ends about at once, that
// wait cut and told so. A thread at other work, table calls or none, keeps
// the end's bound and ends whole; the log says nothing of it waiting for a
// lock. A watch of the child's own ends it with 99 should the end not come.
TEST_P(StoppedWaitAtTheEnd, EndsAtOnceUnlessAnotherThreadWorksWhichKeepsItsBoundAndItsOwnLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static const std::string marks = ::testing::TempDir() + "programend-stopped-wait-marks.log";
  static const std::string errorLog = ::testing::TempDir() + "programend-stopped-wait-errors.log";
  std::remove(marks.c_str());
  std::remove(errorLog.c_str());
  static OtherWork other;
  other = GetParam();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        EndWith99UnlessEndedWithinAMinute();
        static std::atomic<int> waiterId = 0;
        RegisterProcedure("Waiter", [](ValueList&) {
          const TableWork call;
          const TableWorkWaits wait("CLIENTS.dbf");
          waiterId = ThreadId();
          for (;;) Sleep(10);  // the other copy never lets go
          return Value();
        });
        // Two seconds of work after the quit, then a mark that it ended whole.
        RegisterProcedure("Worker", [](ValueList&) {
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
          while (std::chrono::steady_clock::now() < until) {
            if (other == OtherWork::kTableWork) {
              const TableWork write;
              Sleep(2);
            }
            Sleep(1);
          }
          std::ofstream(marks, std::ios::app) << "worker ended whole\n";
          return Value();
        });
        SetForcedEndSink([](const std::string& line) { std::ofstream(errorLog, std::ios::app) << line << "\n"; });
        RunAsProgram([] {
          LaunchProcedure("Waiter");
          if (!rt::testing::AwaitTrue([] { return waiterId != 0; })) std::_Exit(10);
          StopWaitingForLocksAtTheEnd({waiterId});
          if (other != OtherWork::kNone) LaunchProcedure("Worker");
          Quit(0);
        });
      },
      ::testing::ExitedWithCode(kForcedEndExitCode),
      "thread [0-9]+ \\(Waiter\\) was left waiting for another copy's lock, the user having stopped waiting, and was "
      "cut short in what it did \\(1 table call\\(s\\) that waited for another copy's lock were cut in that wait\\)");
  const auto took = std::chrono::steady_clock::now() - started;
  std::ifstream noted(errorLog);
  std::stringstream lines;
  lines << noted.rdbuf();
  EXPECT_EQ(lines.str().find("Worker"), std::string::npos) << "the worker was cut or named:\n" << lines.str();
  if (other == OtherWork::kNone) {
    EXPECT_LT(took, std::chrono::seconds(4)) << "the end waited its bound for a wait the user had stopped";
  } else {
    std::ifstream marked(marks);
    std::string mark;
    EXPECT_TRUE(std::getline(marked, mark) && mark == "worker ended whole") << "the end cut the worker";
  }
}

// The first runtime thread, the program's own, is the one left in a lock
// wait the user stopped waiting for: the end comes once the stopped waits
// settle, naming it as left so, not after the whole bound as a thread that
// did not end. A watch of the child's own ends it with 99 should the end
// not come.
TEST_F(ProgramEnd, TheFirstThreadLeftInAStoppedLockWaitIsLeftOnceTheStoppedWaitsSettle) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        EndWith99UnlessEndedWithinAMinute();
        static std::atomic<int> firstId = 0;
        RegisterProcedure("Stopper", [](ValueList&) {
          if (!rt::testing::AwaitTrue([] { return !AnotherCopysLocksAwaitedBy({firstId}).empty(); })) std::_Exit(10);
          StopWaitingForLocksAtTheEnd({firstId});
          Quit(0);
          return Value();
        });
        RunAsProgram([] {
          LaunchProcedure("Stopper");
          const TableWork call;
          const TableWorkWaits wait("CLIENTS.dbf");
          firstId = ThreadId();
          for (;;) Sleep(10);  // the other copy never lets go
        });
      },
      ::testing::ExitedWithCode(kForcedEndExitCode),
      "the first thread was left waiting for another copy's lock, the user having stopped waiting, and was cut "
      "short in what it did \\(1 table call\\(s\\) that waited for another copy's lock were cut in that wait\\)");
}

}  // namespace
}  // namespace rt::gui
