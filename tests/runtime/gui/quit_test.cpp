// A quit asked for by any runtime thread ends the program: every thread's
// loop gets the quit event and the first thread's exit hooks run. In a test
// program of its own, as a quit is for the whole process.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "runtime/core/thread.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/program.h"
#include "tests/runtime/core/quitwakeseam.h"
#include "tests/support/await.h"

namespace rt::gui {
namespace {

TEST(Program, QuitFromAnotherThreadEndsTheProgramWithItsCode) {
  int argc = 1;
  char name[] = "test_gui_quit";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  std::atomic<int> hooksRanIn{0};
  AtThreadExit([&] { hooksRanIn = ThreadId(); });
  int firstThread = 0;
  int lastEvent = 0;
  int code = RunProgram([&] {
    firstThread = ThreadId();
    std::thread worker([] { RequestQuit(3); });
    worker.detach();
    Value mp1, mp2, target;
    do lastEvent = AppEvent(mp1, mp2, target, Value(1000));
    while (lastEvent != 0 && lastEvent != event::kQuit);
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(lastEvent, event::kQuit) << "the first thread's loop was told to end";
  EXPECT_EQ(hooksRanIn, firstThread) << "its work areas were closed as it ended";
}

struct Refusal {
  const char* name;
  bool pipeRefused;
  std::optional<QuitWakeKind> made;
};
void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

class QuitWithoutEventFd : public ::testing::TestWithParam<Refusal> {};

// Where the system refuses an eventfd, the program hears a quit through a
// pipe, and where it refuses a pipe too, by looking for it: a quit still ends
// it, the window manager's close and the end signals included.
TEST_P(QuitWithoutEventFd, AQuitStillEndsTheProgram) {
  testing::RefuseQuitWakes({QuitWakeKind::kEventFd});
  if (GetParam().pipeRefused) testing::RefuseQuitWakes({QuitWakeKind::kPipe});
  int argc = 1;
  char name[] = "test_gui_quit";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  bool heard = true;
  QTimer::singleShot(rt::testing::kPatience, [&] {  // the bound, should the quit go unheard
    heard = false;
    QCoreApplication::exit(0);
  });
  std::optional<QuitWakeKind> made;
  int lastEvent = 0;
  const int code = RunProgram([&] {
    made = testing::QuitWakeKindMade();
    std::thread([] { RequestQuit(3); }).detach();
    Value mp1, mp2, target;
    do lastEvent = AppEvent(mp1, mp2, target, Value(100 * rt::testing::kPatience.count()));
    while (lastEvent != 0 && lastEvent != event::kQuit);
  });
  ASSERT_EQ(made, GetParam().made) << "an earlier test of this process made the descriptor";
  EXPECT_TRUE(heard) << "the program did not hear the quit";
  EXPECT_EQ(code, 3);
  EXPECT_EQ(lastEvent, event::kQuit) << "the first thread's loop was told to end";
}

INSTANTIATE_TEST_SUITE_P(Systems, QuitWithoutEventFd,
                         ::testing::Values(Refusal{"pipe", false, QuitWakeKind::kPipe},
                                           Refusal{"nodescriptor", true, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rt::gui
