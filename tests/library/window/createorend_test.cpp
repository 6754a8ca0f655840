// A window that cannot be made: its thread ends, and the error log says
// which window and why unless the program is ending.

#include "library/window/createorend.h"

#include <gtest/gtest.h>

#include "runtime/core/thread.h"
#include "runtime/gui/bridge/application.h"
#include "tests/library/testfolder.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::Value;

// A window whose parent, another window's drawing area, went with that
// window; with `mainWindowGone` the main window went before it.
TEST(CreateOrEndThread, AWindowThatCannotBeMadeIsLoggedUnlessTheMainWindowIsGone) {
  for (const bool mainWindowGone : {false, true}) {
    SCOPED_TRACE(mainWindowGone ? "the main window gone" : "the main window there");
    const libtest::TempFolder folder("createorend");
    bool ended = false;
    rt::gui::testing::RunScenario([&] {
      kpcDlgPtr main = kpDlg(Value(30), Value(100), Value("main"), rt::AppDesktop());
      ASSERT_TRUE(main->create());
      const Value previous = rt::SetAppWindow(Value(main));
      kpcDlgPtr holder = kpDlg(Value(10), Value(40), Value("holder"), rt::AppDesktop());
      ASSERT_TRUE(holder->create());
      const Value area(rt::ObjectPtr(holder->drawingArea));
      holder->destroy();
      if (mainWindowGone) main->destroy();
      kpcDlgPtr orphan = kpDlg(Value(5), Value(20), Value("Orphan"), area);
      ended = !rt::RunProgramCode([&] { CreateOrEndThread(*orphan); });
      rt::SetAppWindow(previous);
      main->destroy();
    });
    EXPECT_TRUE(ended) << "the thread ended";
    const std::string log = libtest::ReadAll("Varnholt.PRN");
    if (mainWindowGone) {
      EXPECT_EQ(log, "") << "the program's end needs no word";
    } else {
      EXPECT_NE(log.find("  Error:\r\n The window \"Orphan\" could not be made\r\n The window it belongs in is gone\r\n"),
                std::string::npos)
          << log;
    }
  }
}

}  // namespace
