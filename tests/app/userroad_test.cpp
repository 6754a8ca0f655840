// The program as a user meets it on a real X desktop: started as its own
// process under Xvfb with openbox, driven only by X key presses, typing and
// clicks, its tables read back by another DBF reader. Screenshots of each
// step go to the build folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "tests/client/dbfpeer.h"
#include "tests/client/tableholder.h"
#include "tests/support/xsession.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using client::testing::ReadWithDbfread;
using rt::testing::XSession;

constexpr char kMainWindow[] = "^Kestrine Interface";
constexpr char kAlert[] = "^Message Alert$";
constexpr char kClientWindow[] = "Client Data Edit";
constexpr char kStockWindow[] = "Stock/ACE/Catch Data Edit for";
constexpr char kReportDialog[] = "Trelvik Report:  ACE / Catch / Carry";
constexpr char kTableWait[] = "^File Access Delay$";

// Where the main window's buttons lie, in its pixels from its top-left corner.
struct Spot {
  int x, y;
};
constexpr Spot kSetupFin{140, 43};
constexpr Spot kEnterFigures{140, 104};
constexpr Spot kEmptyPart{1100, 300};  // right of the buttons and of any box centred on the screen

class UserRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("userroad-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::remove(fs::path(VARNHOLT_BUILD_DIR) / picture("failed"));
    x_ = std::make_unique<XSession>(VARNHOLT_BUILD_DIR);
    ASSERT_EQ(x_->error(), "");
  }
  void TearDown() override {
    if (HasFailure() && x_) {
      x_->screenshot(picture("failed"));
      std::cerr << "The program wrote:\n" << x_->programLog() << "\n";
    }
    x_.reset();
    fs::remove_all(folder_);
  }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  std::string picture(const std::string& step) const {
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + step + ".png";
  }
  // Starts the program on the folder; its main window's id.
  std::string start() {
    EXPECT_TRUE(x_->start(VARNHOLT_PROGRAM, folder_.string()));
    std::string main = x_->awaitWindow(kMainWindow);
    EXPECT_NE(main, "") << "the main window did not appear";
    return main;
  }
  // Clicks `spot` of the main window and waits for the window titled `title`
  // to hold the focus; its id.
  std::string open(const std::string& main, Spot spot, const char* title) {
    EXPECT_TRUE(x_->click(main, spot.x, spot.y));
    std::string window = x_->awaitWindow(title);
    EXPECT_NE(window, "") << title << " did not open";
    EXPECT_TRUE(x_->awaitActive(window)) << title << " did not take the focus";
    return window;
  }
  // Waits until dbfread finds `expected` in `table`; what it read last.
  std::string awaitRecords(const std::string& table, const std::string& fields, const std::string& expected) {
    std::string read;
    for (auto until = std::chrono::steady_clock::now() + rt::testing::kPatience; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(100ms))
      if ((read = ReadWithDbfread(path(table), fields)) == expected) break;
    return read;
  }

  // The stock reference table, and one client with two stocks in its own table.
  void writeReportTables() {
    ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                              {"\"SNA1\", True, 10", "\"HAK1\", True, 10"}));
    ASSERT_TRUE(client::testing::WriteWithDbf(path("CLIENTS.dbf"), "F_FIN C(7); LEGALNAME C(60)",
                                              {"\"1234567\", \"Kahu Fishing\""}));
    ASSERT_TRUE(client::testing::WriteWithDbf(path("A1234567.dbf"),
                                              "STOCK C(10); ACE N(10,0); CATCH N(10,0); CARRY N(10,0)",
                                              {"\"SNA1\", 1500, 300, 100", "\"HAK1\", 2500, 700, 0"}));
  }
  // Opens the report dialog from the main window's Reports menu; its id.
  std::string openReport(const std::string& main) {
    EXPECT_TRUE(x_->activate(main));
    EXPECT_TRUE(x_->keys({"alt+r", "Return"}));
    std::string dialog = x_->awaitWindow(kReportDialog);
    EXPECT_NE(dialog, "") << "the report dialog did not open";
    EXPECT_TRUE(x_->awaitActive(dialog)) << "the report dialog did not take the focus";
    return dialog;
  }
  // The reports the PDF printer wrote, into the documents folder.
  int pdfs() const {
    int count = 0;
    std::error_code none;
    for (const auto& entry : fs::directory_iterator(fs::path(x_->home()) / "Documents", none))
      count += entry.path().extension() == ".pdf";
    return count;
  }
  // Waits for a box of the program to take the focus from the windows
  // `others`, and answers it with Enter.
  bool answerBox(const std::vector<std::string>& others) {
    for (auto until = std::chrono::steady_clock::now() + rt::testing::kPatience; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(100ms)) {
      const std::string active = x_->activeWindow();
      if (!active.empty() && std::find(others.begin(), others.end(), active) == others.end())
        return x_->keys({"Return"});
    }
    return false;
  }
  bool awaitPdfs(int count) {
    for (auto until = std::chrono::steady_clock::now() + rt::testing::kPatience; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(100ms))
      if (pdfs() >= count) return true;
    return false;
  }

  fs::path folder_;
  std::unique_ptr<XSession> x_;
};

// Whether `upper` lies above `lower` in the window manager's stack.
bool Above(const std::vector<std::string>& stack, const std::string& upper, const std::string& lower) {
  auto at = [&stack](const std::string& id) { return std::find(stack.begin(), stack.end(), id) - stack.begin(); };
  return at(upper) < static_cast<long>(stack.size()) && at(upper) > at(lower);
}

TEST_F(UserRoad, TheAlertOfAnEmptyFolderStaysInFrontWhenItsMainWindowIsClicked) {
  const std::string main = start();
  const std::string alert = x_->awaitWindow(kAlert);
  ASSERT_NE(alert, "") << "\"Stock reference tables not found\" did not show";
  ASSERT_TRUE(x_->awaitActive(alert));

  ASSERT_TRUE(x_->click(main, kEmptyPart.x, kEmptyPart.y));
  // The window manager acts on the click in its own time: the box must stay
  // above and keep the keys for as long as anyone looks.
  for (auto until = std::chrono::steady_clock::now() + 1500ms; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(50ms))
    ASSERT_TRUE(Above(x_->stacking(), alert, main)) << "the alert went behind the main window";
  EXPECT_TRUE(x_->awaitActive(alert, 3s)) << "the alert does not take the main window's input";
  EXPECT_NE(x_->screenshot(picture("clicked")), "");

  ASSERT_TRUE(x_->keys({"Return"}));
  ASSERT_TRUE(x_->awaitWindowGone(kAlert)) << "Enter did not close the alert";
  open(main, kSetupFin, kClientWindow);  // the program answers again
}

TEST_F(UserRoad, AClientAndItsFiguresTypedWithRealKeysAreStoredAsTyped) {
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10", "\"BCO2\", False, 10", "\"HAK1\", True, 10",
                                             "\"TAR1\", True, 0"}));
  const std::string main = start();
  const std::string longName =  // wider than its box
      "Kahu Deep Sea Fishing Company of the Southern Ocean, the Chatham Rise and the Campbell Plateau Limited";

  const std::string clients = open(main, kSetupFin, kClientWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("1234567"));
  ASSERT_TRUE(x_->keys({"Tab", "Tab"}));
  ASSERT_TRUE(x_->type(longName));
  ASSERT_TRUE(x_->keys({"Next"}));
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\", \"LEGALNAME\"", "1234567|" + longName + "\n"),
            "1234567|" + longName + "\n");
  x_->screenshot(picture("client"));
  ASSERT_TRUE(x_->keys({"Escape"}));
  ASSERT_TRUE(x_->awaitWindowGone(kClientWindow));

  open(main, kEnterFigures, kStockWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("HA"));  // the stock list finds HAK1 by its first letters
  x_->screenshot(picture("stocklist"));
  ASSERT_TRUE(x_->keys({"Return"}));  // takes it and goes on to the ACE
  ASSERT_TRUE(x_->type("1000"));
  ASSERT_TRUE(x_->keys({"Tab"}));
  ASSERT_TRUE(x_->type("300"));
  ASSERT_TRUE(x_->keys({"Tab"}));
  ASSERT_TRUE(x_->type("100"));
  // A second thought on the ACE: back to it, all of it marked, typed over.
  ASSERT_TRUE(x_->keys({"shift+Tab", "shift+Tab", "ctrl+a"}));
  ASSERT_TRUE(x_->type("1500"));
  x_->screenshot(picture("figures"));
  ASSERT_TRUE(x_->keys({"Next"}));
  const std::string figures = "HAK1|1500|300|100|0\n";
  EXPECT_EQ(awaitRecords("A1234567.dbf", "\"STOCK\", \"ACE\", \"CATCH\", \"CARRY\", \"TACACE\"", figures), figures);
  ASSERT_TRUE(x_->keys({"Escape"}));
  ASSERT_TRUE(x_->awaitWindowGone(kStockWindow));

  ASSERT_TRUE(x_->activate(main));
  ASSERT_TRUE(x_->keys({"alt+f", "x"}));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0) << "File, Exit did not end the program";
  EXPECT_EQ(ReadWithDbfread(path("A1234567.dbf"), "\"STOCK\", \"ACE\", \"CATCH\", \"CARRY\""),
            "HAK1|1500|300|100\n");
}

// A report that waits for a client's table held by another copy is still
// running: the user's second Run, and a Preview, start nothing more.
TEST_F(UserRoad, WhileAReportRunsRunAndPreviewStartNothing) {
  ASSERT_NO_FATAL_FAILURE(writeReportTables());
  const std::string main = start();
  const std::string dialog = openReport(main);
  std::optional<client::testing::Holder> holder;
  holder.emplace(path("A1234567.dbf"), "excl");

  ASSERT_TRUE(x_->keys({"r", "r", "p"}));
  // The running report waits for the table in the program's wait window.
  const std::string wait = x_->awaitWindow(kTableWait);
  ASSERT_NE(wait, "") << "the report did not wait for the table";
  x_->screenshot(picture("waiting"));

  holder.reset();
  ASSERT_TRUE(answerBox({main, dialog, wait})) << "the report did not tell where it printed";
  ASSERT_TRUE(awaitPdfs(1)) << "the report was not made once the table was free";
  // A second run gets the table within a tick of the wait (a second) and
  // then tells where it printed in a box of its own.
  ASSERT_TRUE(x_->awaitActive(dialog)) << "the dialog does not take the focus back";
  for (auto until = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(100ms)) {
    const std::string active = x_->activeWindow();
    ASSERT_TRUE(active == dialog || active == main) << "a second report runs";
  }
  ASSERT_TRUE(x_->activate(dialog));
  x_->screenshot(picture("done"));
  ASSERT_TRUE(x_->keys({"q"}));
  // The dialog closes only once no report of it runs.
  ASSERT_TRUE(x_->awaitWindowGone(kReportDialog));
  EXPECT_EQ(pdfs(), 1) << "more than one report ran";
}

// Quit while a report runs: the dialog stays until the report has ended,
// then closes by itself; the report is made.
TEST_F(UserRoad, QuitWhileAReportRunsClosesTheDialogOnceTheReportHasEnded) {
  ASSERT_NO_FATAL_FAILURE(writeReportTables());
  const std::string main = start();
  const std::string dialog = openReport(main);
  std::optional<client::testing::Holder> holder;
  holder.emplace(path("A1234567.dbf"), "excl");

  ASSERT_TRUE(x_->keys({"r", "q"}));
  // The wait window comes seconds after the keys: the Quit has been taken.
  const std::string wait = x_->awaitWindow(kTableWait);
  ASSERT_NE(wait, "") << "the report did not wait for the table";
  EXPECT_EQ(x_->windows(kReportDialog).size(), 1u) << "the dialog closed under its running report";
  x_->screenshot(picture("quitting"));

  holder.reset();
  ASSERT_TRUE(answerBox({main, dialog, wait})) << "the report did not tell where it printed";
  ASSERT_TRUE(x_->awaitWindowGone(kReportDialog)) << "the dialog did not close after its report";
  EXPECT_EQ(pdfs(), 1);
  ASSERT_TRUE(x_->activate(main));
  ASSERT_TRUE(x_->keys({"alt+f", "x"}));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0) << "File, Exit did not end the program";
}

TEST_F(UserRoad, AStockTheClientHasAlreadyIsRefusedThroughRealKeys) {
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10", "\"HAK1\", True, 10"}));
  const std::string main = start();
  open(main, kSetupFin, kClientWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("1234567"));
  ASSERT_TRUE(x_->keys({"Tab", "Tab"}));
  ASSERT_TRUE(x_->type("Northern Catch Company"));
  ASSERT_TRUE(x_->keys({"Next"}));
  ASSERT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\"", "1234567\n"), "1234567\n");
  ASSERT_TRUE(x_->keys({"Escape"}));
  ASSERT_TRUE(x_->awaitWindowGone(kClientWindow));

  const std::string stocks = open(main, kEnterFigures, kStockWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("HA"));
  ASSERT_TRUE(x_->keys({"Return"}));  // the list's HAK1, and on to the ACE
  ASSERT_TRUE(x_->type("1000"));
  ASSERT_TRUE(x_->keys({"Next"}));
  const std::string one = "HAK1|1000\n";
  ASSERT_EQ(awaitRecords("A1234567.dbf", "\"STOCK\", \"ACE\"", one), one);

  // The same stock again: the message names it and nothing is added.
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("HA"));
  ASSERT_TRUE(x_->keys({"Return"}));
  const std::string refusal = x_->awaitWindow("^ $");
  ASSERT_NE(refusal, "") << "no message refused the stock";
  EXPECT_NE(x_->screenshot(picture("refused")), "");
  ASSERT_TRUE(x_->keys({"Return"}));
  ASSERT_TRUE(x_->awaitWindowGone("^ $"));
  ASSERT_TRUE(x_->awaitActive(stocks)) << "the stock window has the keys again";
  ASSERT_TRUE(x_->keys({"Next"}));  // PgDn saves nothing either
  ASSERT_NE(x_->awaitWindow("^ $"), "") << "the save was not refused";
  ASSERT_TRUE(x_->keys({"Return"}));
  ASSERT_TRUE(x_->awaitWindowGone("^ $"));
  ASSERT_TRUE(x_->keys({"Escape"}));  // cancels the add
  EXPECT_EQ(ReadWithDbfread(path("A1234567.dbf"), "\"STOCK\", \"ACE\""), one);

  ASSERT_TRUE(x_->activate(main));
  ASSERT_TRUE(x_->keys({"alt+f", "x"}));
  EXPECT_EQ(x_->awaitExit(20s), 0) << "File, Exit did not end the program";
  EXPECT_EQ(ReadWithDbfread(path("A1234567.dbf"), "\"STOCK\", \"ACE\""), one);
}

}  // namespace
