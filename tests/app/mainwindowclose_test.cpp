// Closing the main window on a real X desktop ends the program whatever its
// threads are doing: at a box of an import, at the stock window's list of
// clients, or while the main window's thread waits for the desktop's mail
// program. The close comes as a user's does: the window manager's close (its
// close box, the taskbar's close: WM_DELETE_WINDOW from openbox) or Alt+F4.

#include <fstream>
#include <functional>

#include "tests/app/userroad.h"
#include "tests/client/lfracewriter.h"

// After the test's headers: Xlib's macros (None, Bool, Status) would break them.
#include <X11/Xlib.h>

namespace {

using namespace userroad;

constexpr Spot kEmailFiles{140, 165};  // "eMail File(s) to Trelvik"
constexpr char kHandedOver[] = "Files were given to your email client to send.";

// Asks the window manager to close `window` as its close box does: openbox
// sends the window WM_DELETE_WINDOW. What a taskbar's close sends.
bool CloseThroughTheWindowManager(const std::string& display, const std::string& window) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = std::stoul(window);
  request.xclient.message_type = XInternAtom(x, "_NET_CLOSE_WINDOW", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = CurrentTime;
  request.xclient.data.l[1] = 2;  // from a pager or taskbar, as the user asked
  const bool sent = XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
                               &request) != 0;
  XCloseDisplay(x);  // flushes the request
  return sent;
}

// How the user closes the main window.
struct Closing {
  const char* name;
  std::function<bool(XSession&, const std::string& main)> close;
};
const Closing kWindowManagersClose{"the window manager's close", [](XSession& x, const std::string& main) {
                                     return CloseThroughTheWindowManager(x.display(), main);
                                   }};
const Closing kAltF4{"Alt+F4", [](XSession& x, const std::string& main) {
                       return x.activate(main) && x.keys({"alt+F4"});
                     }};

class MainWindowClose : public UserRoad {
 protected:
  // The reference table and clients `fins`.
  void writeTables(const std::vector<std::string>& fins) {
    ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                              {"\"SNA1\", True, 10"}));
    std::vector<std::string> rows;
    for (const std::string& fin : fins) rows.push_back("\"" + fin + "\", \"Client " + fin + "\"");
    ASSERT_TRUE(client::testing::WriteWithDbf(path("CLIENTS.dbf"), "F_FIN C(7); LEGALNAME C(200)", rows));
  }
  // Closes the main window with `closing` and expects the program to end
  // within `limit`, cleanly, having closed down (its tables closed before
  // VHC.QVF is written) with no thread left for the end's time limit.
  void closeAndExpectTheEnd(const Closing& closing, std::chrono::seconds limit) {
    ASSERT_TRUE(closing.close(*x_, main_)) << closing.name << " could not be given";
    const int code = x_->awaitExit(limit);
    EXPECT_NE(code, -1) << "the program did not end within " << limit.count() << " s of " << closing.name;
    if (code == -1) {
      x_->screenshot(picture("running"));
      x_->signal(SIGKILL);
      x_->awaitExit(rt::testing::kPatience);
      return;
    }
    EXPECT_EQ(code, 0) << closing.name;
    EXPECT_EQ(x_->programLog().find("did not end"), std::string::npos) << x_->programLog();
    EXPECT_TRUE(fs::exists(path("VHC.QVF"))) << "the program ended without closing down";
  }
  // File, "Get Data from Vorn. System": the menu waited for before its item.
  void getDataFromVorn() {
    ASSERT_TRUE(x_->activate(main_));
    ASSERT_TRUE(x_->keys({"alt+f"}));
    ASSERT_TRUE(x_->awaitPopups([](const std::vector<std::string>& shown) { return !shown.empty(); }))
        << "the File menu did not open";
    ASSERT_TRUE(x_->keys({"g"}));
  }
  // A window of the program besides the main window and `shownBefore` (a
  // box without a title of its own), waited for; "" when none came.
  std::string awaitBox(const std::string& shownBefore = "") {
    std::string box;
    rt::testing::AwaitTrue([&] {
      for (const std::string& id : x_->windows(""))
        if (id != main_ && id != shownBefore) box = id;
      return !box.empty();
    });
    return box;
  }
  std::string main_;
};

TEST_F(MainWindowClose, AtTheVornImportsFirstBoxTheProgramEndsWithItsTablesClosedAndCanStartAgain) {
  ASSERT_NO_FATAL_FAILURE(writeTables({"1234567"}));
  main_ = start();
  ASSERT_NE(main_, "");
  ASSERT_NO_FATAL_FAILURE(getDataFromVorn());
  const std::string box = awaitBox();  // "Enter Path to Vorn Folder"
  ASSERT_NE(box, "") << "the import's first box did not show";
  EXPECT_NE(x_->screenshot(picture("box")), "");
  ASSERT_NO_FATAL_FAILURE(closeAndExpectTheEnd(kWindowManagersClose, rt::testing::kPatience));
  // The single-instance rule finds no window of the ended copy: a new one starts.
  main_ = start();
  ASSERT_NE(main_, "") << "a new copy did not start";
  ASSERT_TRUE(x_->signal(SIGTERM));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0);
}

// The client's table holds figures: the import asks whether to keep them.
TEST_F(MainWindowClose, AtAnImportsQuestionAboutExistingDataTheProgramEndsWithItsTablesClosed) {
  ASSERT_NO_FATAL_FAILURE(writeTables({"1234567"}));
  ASSERT_TRUE(client::testing::WriteWithDbf(path("A1234567.dbf"),
                                            "STOCK C(10); ACE N(10,0); CATCH N(10,0); CARRY N(10,0); "
                                            "TACACE N(10,0); LUPD L; CREATEMOD C(6); LASTMOD C(6)",
                                            {"\"SNA1\", 100, 40, 0, 100, False, \"\", \"\""}));
  fs::create_directories(folder_ / "vorn");
  ASSERT_NO_FATAL_FAILURE(
      client::testing::WriteLfrace(path("vorn/LFRACE.DBF"), {"2008-10-01|1234567|SNA|1||A|120|T"}));
  const fs::path settings = folder_ / "config" / "varnholt";
  fs::create_directories(settings);
  std::ofstream(settings / "varnholt.conf") << "vorn_folder = " << path("vorn") << "\n";
  ASSERT_TRUE(x_->start(VARNHOLT_PROGRAM, folder_.string(), {"XDG_CONFIG_HOME=" + (folder_ / "config").string()}));
  main_ = x_->awaitWindow(kMainWindow);
  ASSERT_NE(main_, "") << "the main window did not appear";
  ASSERT_NO_FATAL_FAILURE(getDataFromVorn());
  const std::string folderBox = awaitBox();  // "Enter Path to Vorn Folder"
  ASSERT_NE(folderBox, "") << "the import's first box did not show";
  ASSERT_TRUE(x_->awaitActive(folderBox));
  ASSERT_TRUE(x_->keys({"Return"}));  // c:\vorn\, the folder the settings name
  const std::string question = awaitBox(folderBox);  // "Existing data in file"
  ASSERT_NE(question, "") << "\"Existing data in file\" did not show";
  EXPECT_NE(x_->screenshot(picture("question")), "");
  ASSERT_NO_FATAL_FAILURE(closeAndExpectTheEnd(kWindowManagersClose, rt::testing::kPatience));
  // Unanswered, the question keeps the client's figures, as its Esc does.
  EXPECT_EQ(ReadWithDbfread(path("A1234567.dbf"), "\"STOCK\""), "SNA1\n") << "the client's figures were erased";
}

TEST_F(MainWindowClose, AtTheStockWindowsListOfClientsTheProgramEndsWithItsTablesClosed) {
  ASSERT_NO_FATAL_FAILURE(writeTables({"1234567", "7654321"}));
  main_ = start();
  ASSERT_NE(main_, "");
  ASSERT_TRUE(x_->click(main_, kEnterFigures.x, kEnterFigures.y));
  const std::string list = x_->awaitWindow("Select FIN");
  ASSERT_NE(list, "") << "the list of clients did not show";
  EXPECT_NE(x_->screenshot(picture("list")), "");
  ASSERT_NO_FATAL_FAILURE(closeAndExpectTheEnd(kWindowManagersClose, rt::testing::kPatience));
}

// Closed while its thread waits in its main loop, the main window runs the
// program's end there, which asks about a record window's changes not saved.
TEST_F(MainWindowClose, WithTheProgramIdleTheCloseAsksAboutChangesNotSavedAndSavesThem) {
  ASSERT_NO_FATAL_FAILURE(writeTables({}));
  main_ = start();
  ASSERT_NE(main_, "");
  const std::string clients = open(main_, kSetupFin, kClientWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("7654321"));
  ASSERT_TRUE(CloseThroughTheWindowManager(x_->display(), main_));
  const std::string question = awaitBox(clients);  // "Changes in Client Data Edit are not saved yet."
  ASSERT_NE(question, "") << "the close did not ask about the changes";
  ASSERT_TRUE(x_->awaitActive(question));
  EXPECT_NE(x_->screenshot(picture("question")), "");
  ASSERT_TRUE(x_->keys({"Return"}));  // "Save"
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0);
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\"", "7654321\n"), "7654321\n");
}

// The main window's thread waits for the desktop's mail program, which runs
// on for ten minutes: the close ends the wait long before, the mail log gets
// the line an end request gives it, and the mail program goes on by itself.
TEST_F(MainWindowClose, WhileTheMailProgramRunsTheProgramEndsAtOnceAndTheMailLogHasItsLine) {
  for (const Closing& closing : {kWindowManagersClose, kAltF4}) {
    SCOPED_TRACE(closing.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_NO_FATAL_FAILURE(writeTables({"1234567"}));
    std::ofstream(path("A1234567.ADT")) << "data";
    ASSERT_TRUE(x_->start(VARNHOLT_PROGRAM, folder_.string(),
                          MailThroughStandIn(folder_, "echo $$ > " + path("started") + "\nexec sleep 600",
                                             "helper_wait = 300\n")));
    main_ = x_->awaitWindow(kMainWindow);
    ASSERT_NE(main_, "") << "the main window did not appear";
    ASSERT_TRUE(x_->click(main_, kEmailFiles.x, kEmailFiles.y));
    ASSERT_TRUE(rt::testing::AwaitTrue([this] { return fs::exists(path("started")); }))
        << "the mail program's stand-in did not start";
    ASSERT_NO_FATAL_FAILURE(closeAndExpectTheEnd(closing, rt::testing::kPatience));
    std::ifstream log(path("MAPILog.txt"));
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(log), {}).find(kHandedOver), std::string::npos)
        << "the mail log has no line of the send";
    std::ifstream started(path("started"));
    pid_t helper = 0;
    ASSERT_TRUE(started >> helper);
    EXPECT_EQ(kill(helper, SIGTERM), 0) << "the mail program did not outlive the program";
  }
}

}  // namespace
