// The program waiting for a desktop helper (xdg-email, here a stand-in on
// PATH) on a real X desktop: the busy pointer shows over its windows, what
// the user does meanwhile (a menu opened and closed with the mouse, a key)
// loses no box that follows, and the desktop's end request ends the program
// in its usual time with its tables closed, the helper going on by itself.

#include <signal.h>

#include <fstream>
#include <functional>

#include "tests/app/userroad.h"

// After the test's headers: Xlib's macros (None, Bool, Status) would break them.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

using namespace userroad;

constexpr char kFin[] = "1234567";
constexpr Spot kEmailFiles{140, 165};  // "eMail File(s) to Trelvik"
constexpr Spot kFileMenu{20, 10};      // "File" in the menu bar, above the drawing area
constexpr char kMapiFailed[] = "The mail was not sent.";

// The pointer's picture as the X server shows it now: its size, hot spot and
// pixels; empty when it cannot be read.
std::vector<unsigned long> PointerPicture(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return {};
  std::vector<unsigned long> picture;
  if (XFixesCursorImage* image = XFixesGetCursorImage(x)) {
    picture = {image->width, image->height, image->xhot, image->yhot};
    picture.insert(picture.end(), image->pixels, image->pixels + image->width * image->height);
    XFree(image);
  }
  XCloseDisplay(x);
  return picture;
}

class HelperWait : public UserRoad {
 protected:
  // The program started on a folder with one client and its data file, the
  // mail going to the desktop's mail program, whose stand-in notes that it
  // started and then runs `helper` (a shell command). The program waits for
  // the helper far longer than any test takes.
  void startWithMailHelper(const std::string& helper) {
    ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                              {"\"SNA1\", True, 10"}));
    ASSERT_TRUE(client::testing::WriteWithDbf(path("CLIENTS.dbf"), "F_FIN C(7); LEGALNAME C(200)",
                                              {"\"" + std::string(kFin) + "\", \"Northern Catch\""}));
    std::ofstream(path("A" + std::string(kFin) + ".ADT")) << "data";
    ASSERT_TRUE(x_->start(VARNHOLT_PROGRAM, folder_.string(),
                          MailThroughStandIn(folder_, "echo $$ > " + path("started") + "\n" + helper,
                                             "helper_wait = 86400\n")));
    main_ = x_->awaitWindow(kMainWindow);
    ASSERT_NE(main_, "") << "the main window did not appear";
  }
  // Clicks "eMail File(s)" and waits until the stand-in runs.
  void sendFilesAndAwaitTheHelper() {
    ASSERT_TRUE(x_->click(main_, kEmailFiles.x, kEmailFiles.y));
    ASSERT_TRUE(rt::testing::AwaitTrue([this] { return fs::exists(path("started")); }))
        << "the mail program's stand-in did not start";
  }
  // The pointer's picture over an empty part of the main window, read once
  // the server has moved the pointer there.
  std::vector<unsigned long> pointerOverTheMainWindow() {
    EXPECT_TRUE(x_->pointTo(main_, kEmptyPart.x, kEmptyPart.y));
    return PointerPicture(x_->display());
  }
  // A shell command that waits until the test makes the file `name` or ends
  // (its folder gone).
  std::string untilFile(const std::string& name) const {
    return "while [ ! -e " + path(name) + " ] && [ -d " + folder_.string() + " ]; do sleep 0.05; done";
  }

  std::string main_;
};

TEST_F(HelperWait, AMenuOpenedAndClosedWithTheMouseAndAKeyLoseNoBoxAndTheBusyPointerShows) {
  // The stand-in refuses the message when the test says so.
  ASSERT_NO_FATAL_FAILURE(startWithMailHelper(untilFile("go") + "; exit 3"));
  const std::vector<unsigned long> idle = pointerOverTheMainWindow();
  ASSERT_FALSE(idle.empty()) << "the pointer's picture could not be read";
  ASSERT_NO_FATAL_FAILURE(sendFilesAndAwaitTheHelper());
  EXPECT_TRUE(rt::testing::AwaitTrue([&] { return pointerOverTheMainWindow() != idle; }))
      << "no busy pointer over the main window while the mail program is asked";
  EXPECT_NE(x_->screenshot(picture("busy")), "");

  ASSERT_TRUE(x_->click(main_, kFileMenu.x, kFileMenu.y));
  ASSERT_TRUE(x_->awaitPopups([](const std::vector<std::string>& shown) { return !shown.empty(); }))
      << "the File menu did not open";
  EXPECT_NE(x_->screenshot(picture("menu")), "");
  ASSERT_TRUE(x_->click(main_, kEmptyPart.x, kEmptyPart.y));
  ASSERT_TRUE(x_->awaitPopups([](const std::vector<std::string>& shown) { return shown.empty(); }))
      << "the File menu did not close";
  ASSERT_TRUE(x_->keys({"Escape"}));
  std::ofstream(path("go")).put('\n');

  // The mail layer's own message (a box without a title of its own), then the program's.
  const std::string problem = x_->awaitWindow("^varnholt$");
  ASSERT_NE(problem, "") << "the mail layer's message did not show";
  ASSERT_TRUE(x_->awaitActive(problem));
  EXPECT_NE(x_->screenshot(picture("problem")), "");
  ASSERT_TRUE(x_->keys({"Return"}));
  const std::string failed = x_->awaitWindow(kAlert);
  ASSERT_NE(failed, "") << "\"" << kMapiFailed << "\" did not show";
  ASSERT_TRUE(x_->awaitActive(failed));
  EXPECT_NE(x_->screenshot(picture("mapifailed")), "");
  ASSERT_TRUE(x_->keys({"Return"}));
  // "Please Check that files were sent!", which drops what is typed while it
  // shows, held until seen: it closes itself on a timer.
  EXPECT_NE(x_->holdWindow(kNote), "") << "the note after the send did not show";
  EXPECT_TRUE(x_->awaitWindowGone(kAlert));
  ASSERT_TRUE(x_->release());
  EXPECT_TRUE(x_->awaitWindowGone(kNote));
  std::ifstream log(path("MAPILog.txt"));
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(log), {}).find(kMapiFailed), std::string::npos);
  EXPECT_EQ(pointerOverTheMainWindow(), idle) << "the busy pointer stayed after the wait";

  ASSERT_TRUE(x_->activate(main_));
  ASSERT_TRUE(x_->keys({"alt+f", "x"}));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0) << "File, Exit did not end the program";
}

TEST_F(HelperWait, AnEndRequestWhileTheHelperRunsPastTheWaitEndsTheProgramInItsTimeWithItsTablesClosed) {
  ASSERT_NO_FATAL_FAILURE(startWithMailHelper(untilFile("never")));
  ASSERT_NO_FATAL_FAILURE(sendFilesAndAwaitTheHelper());
  ASSERT_TRUE(x_->signal(SIGTERM));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0);
  // A thread still waiting when the end's time limit passes is named there.
  EXPECT_EQ(x_->programLog().find("did not end"), std::string::npos) << x_->programLog();
  // The tables are closed before the program's settings are saved at its end.
  bool saved = false;
  for (const auto& entry : fs::directory_iterator(folder_)) saved |= entry.path().stem() == "VHC";
  EXPECT_TRUE(saved) << "the program ended without closing down";
  // The helper went on by itself.
  std::ifstream started(path("started"));
  pid_t helper = 0;
  ASSERT_TRUE(started >> helper);
  EXPECT_EQ(kill(helper, SIGTERM), 0) << "the helper did not outlive the program";
}

}  // namespace
