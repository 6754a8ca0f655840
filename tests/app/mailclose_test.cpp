// Closing the main window while the desktop's mail program runs on (a
// stand-in that never ends): the program ends through its normal end, and
// the copy of it that watched the mail program start, which is no child of
// the program and which a user sees as the program still running, ends too.
// How soon, bench_close measures beside plain Qt.

#include <signal.h>

#include <fstream>

#include "tests/app/userroad.h"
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

class MailClose : public UserRoad {};

TEST_F(MailClose, ClosedWhileTheMailProgramRunsTheProgramAndItsWatcherEnd) {
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10"}));
  ASSERT_TRUE(client::testing::WriteWithDbf(path("CLIENTS.dbf"), "F_FIN C(7); LEGALNAME C(200)",
                                            {"\"1234567\", \"Northern Catch\""}));
  std::ofstream(path("A1234567.ADT")) << "data";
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

}  // namespace
