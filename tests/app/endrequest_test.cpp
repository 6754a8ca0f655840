// The desktop's end request reaching the program while its record windows'
// threads are in their edit mode: every run ends cleanly (exit code 0, no
// crash), whichever signal asks and whenever it comes. The number of runs is
// VARNHOLT_END_RUNS (a few by default; `make stress` runs 200).

#include <signal.h>

#include <cstdlib>
#include <random>
#include <string>
#include <utility>

#include "tests/app/userroad.h"
#include "tests/client/tableholder.h"

namespace {

using namespace userroad;

constexpr char kTableWait[] = "^File Access Delay$";

int Runs() {
  const char* runs = std::getenv("VARNHOLT_END_RUNS");
  return runs ? std::max(1, std::atoi(runs)) : 6;
}

// One run: the program started, both record windows opened into their edit
// mode, and `signal` sent after `pause`. Empty when the program ended
// cleanly, else why the run failed.
std::string EndWhileEditing(XSession& x, const std::string& folder, int signal, std::chrono::milliseconds pause) {
  if (!x.start(VARNHOLT_PROGRAM, folder)) return "the program did not start";
  const std::string main = x.awaitWindow(kMainWindow);
  if (main.empty()) return "the main window did not appear";
  const std::pair<Spot, std::string> windows[] = {{kSetupFin, kClientWindow}, {kEnterFigures, kStockWindow}};
  for (const auto& [spot, title] : windows) {
    if (!x.click(main, spot.x, spot.y)) return "the click for " + title + " failed";
    const std::string window = x.awaitWindow(title);
    if (window.empty()) return title + " did not open";
    if (!x.awaitActive(window)) return title + " did not take the focus";
    if (!x.keys({"a"})) return "Add could not be typed into " + title;
  }
  std::this_thread::sleep_for(pause);
  if (!x.signal(signal)) return "the program had ended before the signal";
  const int code = x.awaitExit(rt::testing::kPatience);
  if (code == 0) return "";
  if (code == -1) return "the program did not end within " + std::to_string(rt::testing::kPatience.count()) + " s";
  return code > 128 ? "ended by signal " + std::to_string(code - 128) : "exit code " + std::to_string(code);
}

TEST_F(UserRoad, AnEndRequestWhileTheRecordWindowsAreInEditModeEndsTheProgramCleanly) {
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10", "\"HAK1\", True, 10"}));
  {  // the stock window needs a client
    const std::string main = start();
    open(main, kSetupFin, kClientWindow);
    ASSERT_TRUE(x_->keys({"a"}));
    ASSERT_TRUE(x_->type("1234567"));
    ASSERT_TRUE(x_->keys({"Next"}));
    ASSERT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\"", "1234567\n"), "1234567\n");
    ASSERT_TRUE(x_->signal(SIGTERM));
    ASSERT_EQ(x_->awaitExit(rt::testing::kPatience), 0);
  }
  // A second copy holding the shared tables spares each start the index
  // builds and their pauses, which the end does not depend on.
  const client::testing::Holder stocks(path("STOCKS.DBF")), templates(path("ACECC.dbf"));
  const int signals[] = {SIGTERM, SIGHUP, SIGINT};
  std::mt19937 random(1);
  const int runs = Runs();
  int failed = 0;
  for (int run = 0; run < runs; ++run) {
    const int signal = signals[run % 3];
    const auto pause = std::chrono::milliseconds(random() % 60);  // the moment varies
    const size_t logBefore = x_->programLog().size();
    const std::string why = EndWhileEditing(*x_, folder_.string(), signal, pause);
    if (why.empty()) continue;
    ++failed;
    ADD_FAILURE() << "run " << run << ", signal " << signal << ": " << why << "\nThe program wrote in this run:\n"
                  << x_->programLog().substr(logBefore) << programNotes();
    x_->screenshot(picture("run" + std::to_string(run)));
    // The next run starts afresh.
    x_->signal(SIGKILL);
    x_->awaitExit(5s);
  }
  EXPECT_EQ(failed, 0) << "of " << runs << " runs";
}

// A thread that waits for a table another copy holds hears the end request
// too: its wait ends, no box is shown, and the program ends in its usual
// time, with no thread left for the time limit.
TEST_F(UserRoad, AnEndRequestWhileAnotherCopyHoldsTheClientsStockTableEndsTheProgramCleanly) {
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10"}));
  {  // a client with its stock table
    const std::string main = start();
    open(main, kSetupFin, kClientWindow);
    ASSERT_TRUE(x_->keys({"a"}));
    ASSERT_TRUE(x_->type("1234567"));
    ASSERT_NO_FATAL_FAILURE(saveClientAndClose("1234567"));
    open(main, kEnterFigures, kStockWindow);
    ASSERT_TRUE(x_->signal(SIGTERM));
    ASSERT_EQ(x_->awaitExit(rt::testing::kPatience), 0);
  }
  const client::testing::Holder stocks(path("A1234567.dbf"));
  const std::string main = start();
  ASSERT_TRUE(x_->click(main, kEnterFigures.x, kEnterFigures.y));
  // Its thread waits for the table: the "File Access Delay" window shows in
  // the main window from the third second, and while the wait lasts. (The
  // program keeps the holder's input open: the test goes on to end it.)
  EXPECT_NE(x_->awaitWindow(kTableWait), "") << "the wait for the table did not begin";
  EXPECT_NE(x_->screenshot(picture("waiting")), "");
  ASSERT_TRUE(x_->windows(kStockWindow).empty()) << "the stock window opened on a table another copy holds";
  ASSERT_TRUE(x_->signal(SIGTERM));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0);
  EXPECT_EQ(x_->programLog().find("did not end"), std::string::npos) << x_->programLog();
}

}  // namespace
