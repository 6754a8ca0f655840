// The program as a Wayland client, shown on the X desktop through weston's
// X backend.

#include "tests/app/userroad.h"

namespace {

using namespace userroad;

// Colours of the main window's drawing area, of a record window's face and
// of the menu bar's open menu title.
constexpr uint32_t kDrawingArea = 0x788CAA, kFace = 0xEFEFEF, kOpenMenuTitle = 0x308CC6;

// On Wayland the compositor keeps the keys with the client window, whatever
// the user clicks, so the main window's menu must open from it. Real X input
// reaches the program through weston's X backend; the program's windows are
// not X windows, so its steps are seen in the pictures of weston's output.
TEST_F(UserRoad, OnWaylandTheClientWindowTakesTheKeysAndOpensTheMainWindowsMenu) {
  rt::testing::WaylandSession wayland(x_->display());
  if (!wayland.error().empty()) GTEST_SKIP() << "no Wayland compositor: " << wayland.error();
  struct ShownOnFailure {  // the compositor's side of a failure
    rt::testing::WaylandSession& wayland;
    ~ShownOnFailure() {
      if (::testing::Test::HasFailure()) std::cerr << wayland.state() << "\n";
    }
  } shownOnFailure{wayland};
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10"}));
  // Found and focused whether the window manager took weston's window on or
  // not: on a busy desktop it once left it a bare window of the root.
  const std::string output = x_->awaitShownWindow(rt::testing::WaylandSession::kWestonWindow);
  ASSERT_NE(output, "") << "weston's output did not show";
  ASSERT_TRUE(x_->focus(output)) << "weston's output did not take the keyboard";
  const XSession::Geometry area = x_->geometry(output);
  // Qt's Wayland teardown, which now and then never returns, made to hang
  // every time: the program must end without it.
  std::vector<std::string> environment = wayland.clientEnvironment();
  environment.push_back("LD_PRELOAD=" VARNHOLT_HANGING_WAYLAND_END);
  ASSERT_TRUE(x_->start(VARNHOLT_PROGRAM, folder_.string(), environment));
  // Waits until `seen` holds of the pixels of the colour `rgb` on weston's output.
  auto awaitColour = [&](uint32_t rgb, auto seen) {
    for (auto until = std::chrono::steady_clock::now() + rt::testing::kPatience; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(200ms))
      if (seen(x_->pixelsOfColour(rgb, area))) return true;
    return false;
  };
  const long whole = long(area.width) * area.height;
  ASSERT_TRUE(awaitColour(kDrawingArea, [&](long n) { return n > whole / 3; })) << "the main window did not show";
  EXPECT_NE(x_->screenshot(picture("main")), "");
  const long facesBefore = x_->pixelsOfColour(kFace, area);

  ASSERT_TRUE(x_->keys({"alt+f", "s"}));  // Setup FINs
  ASSERT_TRUE(awaitColour(kFace, [&](long n) { return n > facesBefore + 120000; }))
      << "the client window did not show";
  EXPECT_NE(x_->screenshot(picture("client")), "");
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("7654321"));
  ASSERT_TRUE(x_->keys({"Next"}));
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\"", "7654321\n"), "7654321\n") << "its keys went elsewhere";

  // Exit's key once the menu shows (its title marked and drawn still), as a
  // user types it; not while the program may not have opened it yet.
  ASSERT_TRUE(x_->keys({"alt+f"}));
  ASSERT_TRUE(awaitColour(kOpenMenuTitle, [](long n) { return n > 0; }) && !x_->awaitStill(area).empty())
      << "the File menu did not open";
  EXPECT_NE(x_->screenshot(picture("menu")), "");
  ASSERT_TRUE(x_->keys({"x"}));
  const int code = x_->awaitExit(rt::testing::kPatience);
  EXPECT_EQ(code, 0) << "Alt+F, X in the client window did not reach the main window's menu, or the program "
                        "did not end after it";
  if (code == -1) x_->screenshot(picture("running"));  // weston's output, gone by the test's end
}

}  // namespace
