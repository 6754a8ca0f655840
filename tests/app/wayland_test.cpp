// The program as a Wayland client, shown on the X desktop through weston's
// X backend.

#include <signal.h>

#include "tests/app/userroad.h"

namespace {

using namespace userroad;

// Colours of the main window's drawing area, of a window's or box's face and
// of the menu bar's open menu title.
constexpr uint32_t kDrawingArea = 0x788CAA, kFace = 0xEFEFEF, kOpenMenuTitle = 0x308CC6;

// weston's output on the test's X desktop, holding the X keyboard: real X
// input reaches the client weston focuses as a user's would. The program's
// windows are not X windows, so its steps are seen in the pictures of that
// output.
class WestonOutput {
 public:
  // `failurePicture`: the name of the picture of the output a failure takes.
  WestonOutput(XSession& x, std::string failurePicture)
      : x_(x), failurePicture_(std::move(failurePicture)), wayland_(x.display()) {}
  // The compositor's side of a failure, and the program ended before the
  // compositor: its log then tells what it met, not that its compositor went.
  ~WestonOutput() {
    if (::testing::Test::HasFailure()) {
      x_.screenshot(failurePicture_);
      std::cerr << wayland_.state() << "\n";
    }
    x_.signal(SIGKILL);
    x_.awaitExit(rt::testing::kPatience);
  }
  // Why there is no compositor; "" when there is.
  const std::string& missing() const { return wayland_.error(); }
  // Waits for the output and gives it the keyboard: found and focused
  // whether the window manager took weston's window on or not (on a busy
  // desktop it once left it a bare window of the root).
  ::testing::AssertionResult show() {
    const std::string output = x_.awaitShownWindow(rt::testing::WaylandSession::kWestonWindow);
    if (output.empty()) return ::testing::AssertionFailure() << "weston's output did not show";
    if (!x_.focus(output)) return ::testing::AssertionFailure() << "weston's output did not take the keyboard";
    area_ = x_.geometry(output);
    return ::testing::AssertionSuccess();
  }
  // Starts the program in `folder` on the Wayland platform `platform` with
  // `args`. Qt's Wayland teardown, which now and then never returns, is made
  // to hang every time: the program must end without it.
  bool start(const std::string& folder, const std::string& platform, std::vector<std::string> environment = {},
             const std::vector<std::string>& args = {}) {
    for (const std::string& variable : wayland_.clientEnvironment(platform)) environment.push_back(variable);
    environment.push_back("LD_PRELOAD=" VARNHOLT_HANGING_WAYLAND_END);
    return x_.start(VARNHOLT_PROGRAM, folder, environment, args);
  }
  long pixelsOfColour(uint32_t rgb) { return x_.pixelsOfColour(rgb, area_); }
  // Waits until `seen` holds of the number of pixels of the colour `rgb` on the output.
  template <class Seen>
  bool awaitColour(uint32_t rgb, Seen seen) {
    return rt::testing::AwaitTrue([&] { return seen(pixelsOfColour(rgb)); }, rt::testing::kPatience, 200ms);
  }
  bool awaitStill() { return !x_.awaitStill(area_).empty(); }
  // Opens the File menu with Alt+F, held until the menu shows and then
  // drawn still. weston lets a menu open only while the key that asked for
  // it is the last it handled: a release it handled before the program's
  // menu asked for the keyboard closed the menu at once (xdotool's, on a
  // busy machine).
  bool openFileMenu() {
    return x_.holdKey("alt+f", [this] { return pixelsOfColour(kOpenMenuTitle) > 0; }) && awaitStill();
  }
  long size() const { return long(area_.width) * area_.height; }

 private:
  XSession& x_;
  const std::string failurePicture_;
  rt::testing::WaylandSession wayland_;
  XSession::Geometry area_;
};

// On Wayland the compositor keeps the keys with the client window, whatever
// the user clicks, so the main window's menu must open from it.
TEST_F(UserRoad, OnWaylandTheClientWindowTakesTheKeysAndOpensTheMainWindowsMenu) {
  WestonOutput weston(*x_, picture("weston"));
  if (!weston.missing().empty()) GTEST_SKIP() << "no Wayland compositor: " << weston.missing();
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10"}));
  ASSERT_TRUE(weston.show());
  ASSERT_TRUE(weston.start(folder_.string(), "wayland"));
  ASSERT_TRUE(weston.awaitColour(kDrawingArea, [&](long n) { return n > weston.size() / 3; }))
      << "the main window did not show";
  EXPECT_NE(x_->screenshot(picture("main")), "");
  const long facesBefore = weston.pixelsOfColour(kFace);

  ASSERT_TRUE(weston.openFileMenu()) << "the main window's File menu did not open";
  ASSERT_TRUE(x_->keys({"s"}));  // Setup FINs
  ASSERT_TRUE(weston.awaitColour(kFace, [&](long n) { return n > facesBefore + 120000; }))
      << "the client window did not show";
  EXPECT_NE(x_->screenshot(picture("client")), "");
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("7654321"));
  ASSERT_TRUE(x_->keys({"Next"}));
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\"", "7654321\n"), "7654321\n") << "its keys went elsewhere";

  // Exit's key once the menu shows (its title marked and drawn still), as a
  // user types it; not while the program may not have opened it yet.
  ASSERT_TRUE(weston.openFileMenu()) << "the File menu did not open from the client window";
  EXPECT_NE(x_->screenshot(picture("menu")), "");
  ASSERT_TRUE(x_->keys({"x"}));
  const int code = x_->awaitExit(rt::testing::kPatience);
  EXPECT_EQ(code, 0) << "Alt+F, X in the client window did not reach the main window's menu, or the program "
                        "did not end after it";
}

// An end of the program on Wayland other than the menu's Exit, and on
// another of Qt's Wayland platforms: each must come without Qt's teardown.
struct WaylandEnd {
  const char* name;
  const char* platform;
  bool inHome;                    // started in the home folder, which asks for the data folder
  bool missingFolder;             // --data names a folder that is not there
  std::vector<std::string> keys;  // the keys that end it once its first window shows; none: an end request
  int code;                       // its exit code; an end request's is the normal end's
  friend void PrintTo(const WaylandEnd& end, std::ostream* out) { *out << end.name; }
};

class WaylandEnds : public UserRoad, public ::testing::WithParamInterface<WaylandEnd> {};

TEST_P(WaylandEnds, EndWithTheirExitCodeWithoutQtsTeardown) {
  const WaylandEnd& end = GetParam();
  WestonOutput weston(*x_, picture("weston"));
  if (!weston.missing().empty()) GTEST_SKIP() << "no Wayland compositor: " << weston.missing();
  ASSERT_TRUE(weston.show());
  const long facesBefore = weston.pixelsOfColour(kFace);
  std::vector<std::string> args;
  if (end.missingFolder) args = {"--data", path("missing")};
  // XDG_CONFIG_HOME empty: the settings under the session's home, which name no data folder.
  ASSERT_TRUE(weston.start(end.inHome ? x_->home() : folder_.string(), end.platform, {"XDG_CONFIG_HOME="}, args));
  if (end.keys.empty()) {
    ASSERT_TRUE(weston.awaitColour(kDrawingArea, [&](long n) { return n > weston.size() / 3; }))
        << "the main window did not show";
    ASSERT_TRUE(x_->signal(SIGTERM));
  } else {
    // The question or the box, a window mostly of its face.
    ASSERT_TRUE(weston.awaitColour(kFace, [&](long n) { return n > facesBefore + 20000; }))
        << "the program's first window did not show";
    EXPECT_NE(x_->screenshot(picture("first")), "");
    ASSERT_TRUE(x_->keys(end.keys));
  }
  const int code = x_->awaitExit(rt::testing::kPatience);
  if (end.keys.empty())
    expectTheNormalEnd(code, "the end request");
  else
    EXPECT_EQ(code, end.code) << "-1: the program did not end, still in Qt's teardown";
}

INSTANTIATE_TEST_SUITE_P(
    OnWeston, WaylandEnds,
    ::testing::Values(WaylandEnd{"TheFirstStartsQuestionCancelled", "wayland", true, false, {"Escape"}, 0},
                      WaylandEnd{"ADataFolderThatCannotBeOpened", "wayland", false, true, {"Return"}, 1},
                      WaylandEnd{"AnEndRequestOnWaylandEgl", "wayland-egl", false, false, {}, 0}),
    [](const ::testing::TestParamInfo<WaylandEnd>& info) { return std::string(info.param.name); });

}  // namespace
