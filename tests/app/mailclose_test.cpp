// Closing the main window while the desktop's mail program runs on (a
// stand-in that never ends): the program ends through its normal end, and
// the copy of it that watched the mail program start, which is no child of
// the program and which a user sees as the program still running, ends too.
// Closing it while a mail server stops answering a send: the close shows
// what it waits for and a way to stop waiting. How soon, bench_close
// measures beside plain Qt.

#include <signal.h>

#include <fstream>

#include "tests/app/userroad.h"
#include "tests/plugins/smtppeer.h"
// Last: it brings in Xlib, whose macros would break the headers above.
#include "tests/app/windowmanagerclose.h"

namespace {

using namespace userroad;

constexpr Spot kEmailFiles{140, 165};  // "eMail File(s) to Trelvik"

// Whether the process `pid` has ended: gone, or left for its parent to reap.
bool Ended(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat(std::istreambuf_iterator<char>(in), {});
  // "pid (name) state ...": the name may hold blanks and parentheses.
  const size_t state = stat.rfind(')') + 2;
  return stat.empty() || state >= stat.size() || stat[state] == 'Z' || stat[state] == 'X';
}

class MailClose : public UserRoad {
 protected:
  void writeClientFiles() {
    ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                              {"\"SNA1\", True, 10"}));
    ASSERT_TRUE(client::testing::WriteWithDbf(path("CLIENTS.dbf"), "F_FIN C(7); LEGALNAME C(200)",
                                              {"\"1234567\", \"Northern Catch\""}));
    std::ofstream(path("A1234567.ADT")) << "data";
  }
  // The settings that send through the server at `port`; the environment
  // that makes the program use them.
  std::vector<std::string> sendThroughServer(int port) {
    const fs::path config = folder_ / "config" / "varnholt";
    fs::create_directories(config);
    testing_support::WriteBytes(config / "mail.conf", testing_support::MailSettingsText(port));
    testing_support::WriteBytes(config / "varnholt.conf",
                                "trading_mailbox = ace@trelvik.example\ncopy_recipient = copy@trelvik.example\n");
    testing_support::WriteBytes(config / "mail.password", std::string(testing_support::kSmtpPassword) + "\n",
                                fs::perms::owner_read | fs::perms::owner_write);
    return {"XDG_CONFIG_HOME=" + (folder_ / "config").string()};
  }
};

TEST_F(MailClose, ClosedWhileTheMailProgramRunsTheProgramAndItsWatcherEnd) {
  ASSERT_NO_FATAL_FAILURE(writeClientFiles());
  // The stand-in notes its watcher (its parent) and itself, then runs on.
  const std::string noted = path("started");
  ASSERT_TRUE(x_->start(VARNHOLT_PROGRAM, folder_.string(),
                        MailThroughStandIn(folder_, "echo $PPID $$ > " + noted + ".part && mv " + noted + ".part " +
                                                        noted + "\nexec sleep 600",
                                           "helper_wait = 300\n")));
  const std::string main = x_->awaitWindow(kMainWindow);
  ASSERT_NE(main, "") << "the main window did not appear";
  ASSERT_TRUE(x_->click(main, kEmailFiles.x, kEmailFiles.y));
  ASSERT_TRUE(rt::testing::AwaitTrue([&] { return fs::exists(noted); })) << "the mail program's stand-in did not start";
  pid_t watcher = 0, mailProgram = 0;
  std::ifstream(noted) >> watcher >> mailProgram;
  ASSERT_GT(watcher, 1);
  ASSERT_GT(mailProgram, 1);
  ASSERT_FALSE(Ended(watcher)) << "the watcher is gone before the close: the case cannot be shown";
  ASSERT_TRUE(CloseThroughTheWindowManager(x_->display(), main));
  const int code = x_->awaitExit(rt::testing::kPatience);
  expectTheNormalEnd(code, "the close");
  EXPECT_TRUE(rt::testing::AwaitTrue([&] { return Ended(watcher); }))
      << "the copy of the program watching the mail program did not end after the close";
  EXPECT_EQ(kill(mailProgram, SIGTERM), 0) << "the mail program did not outlive the program";
  if (code == -1) {
    x_->signal(SIGKILL);
    x_->awaitExit(rt::testing::kPatience);
  }
  if (!Ended(watcher)) kill(watcher, SIGKILL);
}

// Where the server stalls, and what the mail log then says.
struct Stall {
  const char* step;
  const char* logged;  // in MAPILog.txt
};

class MailServerStall : public MailClose, public ::testing::WithParamInterface<Stall> {};

// A close while the mail server stops answering the send (at MAIL, or once
// it has the whole message): a window of the program says what the close
// waits for, for how long, and how to stop waiting. Stopped, the send is
// cut and the program ends, the mail log saying whether the mail may have gone.
TEST_P(MailServerStall, TheCloseShowsTheWaitAndStopsItOnRequest) {
  const Stall& stall = GetParam();
  ASSERT_NO_FATAL_FAILURE(writeClientFiles());
  const fs::path out = folder_ / "out";
  fs::create_directories(out);
  testing_support::SmtpPeer peer(out, {"--act", "stall", "--stall-at", stall.step});
  ASSERT_NE(peer.port(), 0);
  ASSERT_TRUE(x_->start(VARNHOLT_PROGRAM, folder_.string(), sendThroughServer(peer.port())));
  const std::string main = x_->awaitWindow(kMainWindow);
  ASSERT_NE(main, "") << "the main window did not appear";
  ASSERT_TRUE(x_->click(main, kEmailFiles.x, kEmailFiles.y));
  ASSERT_TRUE(rt::testing::AwaitTrue([&] { return fs::exists(out / "stalled.json"); })) << "the server did not stall";
  ASSERT_NO_FATAL_FAILURE(CloseAndStopWaiting(*x_, main, picture("finishing")));
  const int code = x_->awaitExit(rt::testing::kPatience);
  expectTheNormalEnd(code, "the stop");
  std::ifstream log(path("MAPILog.txt"));
  const std::string logged(std::istreambuf_iterator<char>(log), {});
  EXPECT_NE(logged.find(stall.logged), std::string::npos) << logged;
  if (code == -1) {
    x_->signal(SIGKILL);
    x_->awaitExit(rt::testing::kPatience);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, MailServerStall,
                         ::testing::Values(Stall{"MAIL", "Send Manually"},
                                           Stall{"message", "The mail may or may not have been sent"}),
                         [](const auto& info) { return std::string(info.param.step); });

}  // namespace
