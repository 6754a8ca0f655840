// The desktop's end request reaching the program while its record windows'
// threads are in their edit mode: every run ends cleanly (exit code 0, no
// crash), whichever signal asks and whenever it comes. The number of runs is
// VARNHOLT_END_RUNS (a few by default; `make stress` runs 200).

#include <signal.h>

#include <cstdlib>
#include <random>

#include "tests/app/userroad.h"
#include "tests/client/tableholder.h"

namespace {

using namespace userroad;

int Runs() {
  const char* runs = std::getenv("VARNHOLT_END_RUNS");
  return runs ? std::max(1, std::atoi(runs)) : 6;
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
    ASSERT_EQ(x_->awaitExit(20s), 0);
  }
  // A second copy holding the shared tables spares each start the index
  // builds and their pauses, which the end does not depend on.
  const client::testing::Holder stocks(path("STOCKS.DBF")), templates(path("ACECC.dbf"));
  const int signals[] = {SIGTERM, SIGHUP, SIGINT};
  std::mt19937 random(1);
  const int runs = Runs();
  for (int run = 0; run < runs; ++run) {
    const int signal = signals[run % 3];
    SCOPED_TRACE("run " + std::to_string(run) + ", signal " + std::to_string(signal));
    const std::string main = start();
    ASSERT_NE(main, "");
    open(main, kSetupFin, kClientWindow);
    ASSERT_TRUE(x_->keys({"a"}));
    open(main, kEnterFigures, kStockWindow);
    ASSERT_TRUE(x_->keys({"a"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));  // the moment varies
    ASSERT_TRUE(x_->signal(signal));
    const int code = x_->awaitExit(20s);
    ASSERT_EQ(code, 0) << (code > 128 ? "ended by signal " + std::to_string(code - 128) : "exit code")
                       << "\n" << x_->programLog();
  }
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
    ASSERT_EQ(x_->awaitExit(20s), 0);
  }
  const client::testing::Holder stocks(path("A1234567.dbf"));
  const std::string main = start();
  ASSERT_TRUE(x_->click(main, kEnterFigures.x, kEnterFigures.y));
  // Its thread waits for the table: the "File Access Delay" window shows in
  // the main window from the third second.
  std::this_thread::sleep_for(4s);
  EXPECT_NE(x_->screenshot(picture("waiting")), "");
  ASSERT_TRUE(x_->windows(kStockWindow).empty()) << "the stock window opened on a table another copy holds";
  ASSERT_TRUE(x_->signal(SIGTERM));
  EXPECT_EQ(x_->awaitExit(20s), 0);
  EXPECT_EQ(x_->programLog().find("did not end"), std::string::npos) << x_->programLog();
}

}  // namespace
