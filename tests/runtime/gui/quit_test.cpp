// A quit asked for by any runtime thread ends the program: every thread's
// loop gets the quit event and the first thread's exit hooks run. In a test
// program of its own, as a quit is for the whole process.

#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <thread>

#include "runtime/core/thread.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/program.h"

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

}  // namespace
}  // namespace rt::gui
