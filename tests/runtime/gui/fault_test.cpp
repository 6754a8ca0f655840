// Program code that fails with nobody handling the error ends the program
// with error level 1, its work areas closed, instead of aborting the process.
// In a test program of its own, as the quit it causes is for the whole process.

#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>

#include "runtime/core/error.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/program.h"

namespace rt::gui {
namespace {

TEST(Program, AnUnhandledErrorEndsTheProgramWithErrorLevelOne) {
  int argc = 1;
  char name[] = "test_gui_fault";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  std::atomic<bool> hooksRan{false};
  AtThreadExit([&] { hooksRan = true; });
  int code = RunProgram([] { throw UnhandledError{MakeError(gen::kArgument, "Argument error", "+")}; });
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(hooksRan) << "the first thread's work areas were closed";
}

}  // namespace
}  // namespace rt::gui
