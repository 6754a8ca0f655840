// The report dialog on a real X desktop: a second Run and a Quit while a
// report waits for a client's table that another copy holds, and a close of
// the main window while a report waits for a stopped copy, in a table wait
// or in a write.

#include <signal.h>

#include <optional>

#include "tests/app/userroad.h"
#include "tests/client/stocktablefile.h"
#include "tests/client/tableholder.h"
#include "tests/support/await.h"
// Last: it brings in Xlib, whose macros would break the headers above.
#include "tests/app/windowmanagerclose.h"

namespace userroad {
namespace {

constexpr char kReportDialog[] = "Trelvik Report:  ACE / Catch / Carry";
constexpr char kTableWait[] = "^File Access Delay$";

// Another copy that holds a table, stopped (SIGSTOP) while it lives.
struct StoppedCopy {
  client::testing::Holder holder;
  StoppedCopy(const std::string& table, const std::string& mode) : holder(table, mode) {
    EXPECT_EQ(kill(holder.pid, SIGSTOP), 0);
  }
  ~StoppedCopy() { kill(holder.pid, SIGCONT); }  // so that it can let go and end
  StoppedCopy(const StoppedCopy&) = delete;
  StoppedCopy& operator=(const StoppedCopy&) = delete;
};

class ReportDialog : public UserRoad {
 protected:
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
  // Closes the main window while the report waits in "File Access Delay" for
  // its client's table, which a stopped copy holds; the program ends as at
  // rest (exit status 0).
  void closeWhileTheReportWaitsForAStoppedCopysTable() {
    ASSERT_NO_FATAL_FAILURE(writeReportTables());
    const std::string main = start();
    openReport(main);
    const StoppedCopy stopped(path("A1234567.dbf"), "excl");
    ASSERT_TRUE(x_->keys({"r"}));
    ASSERT_NE(x_->awaitWindow(kTableWait), "") << "the report did not wait for the table";
    x_->screenshot(picture("waiting"));
    ASSERT_TRUE(CloseThroughTheWindowManager(x_->display(), main));
    EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0) << x_->programLog();
  }
  // What the file `name` of the data folder holds; "" when there is none.
  std::string fileText(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool awaitPdfs(int count) {
    for (auto until = std::chrono::steady_clock::now() + rt::testing::kPatience; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(100ms))
      if (pdfs() >= count) return true;
    return false;
  }
};

// A report that waits for a client's table held by another copy is still
// running: the user's second Run, and a Preview, start nothing more.
TEST_F(ReportDialog, WhileAReportRunsRunAndPreviewStartNothing) {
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
TEST_F(ReportDialog, QuitWhileAReportRunsClosesTheDialogOnceTheReportHasEnded) {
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

constexpr char kNotMadeInTheWait[] =
    "The report was not made: the program was asked to end while the report waited for A1234567.dbf, which another "
    "copy of the program or another of its windows held.";

// A close of the main window while the report waits in "File Access Delay"
// for its client's table, which a stopped copy holds: the close ends the
// wait and the program as at rest (exit status 0, no report made), and the
// error log says that the report was not made, why, and the table it
// waited for.
TEST_F(ReportDialog, ClosedWhileTheReportWaitsForATableAStoppedCopyHoldsTheErrorLogSaysItWasNotMade) {
  ASSERT_NO_FATAL_FAILURE(closeWhileTheReportWaitsForAStoppedCopysTable());
  EXPECT_NE(programNotes().find(kNotMadeInTheWait), std::string::npos) << programNotes();
  EXPECT_EQ(pdfs(), 0);
}

// The same close while another copy, stopped as it appended to the error log,
// holds Varnholt.PRN's append byte for good: after the wait for it the line
// goes to the next name of the error log, never nowhere.
TEST_F(ReportDialog, ClosedWhileTheReportWaitsAndAStoppedCopyHoldsTheErrorLogItsLineGoesToTheNextName) {
  std::ofstream(path("Varnholt.PRN"));
  const client::testing::Holder log(path("Varnholt.PRN"), "append");
  ASSERT_NO_FATAL_FAILURE(closeWhileTheReportWaitsForAStoppedCopysTable());
  EXPECT_NE(fileText("Varnholt.001").find(kNotMadeInTheWait), std::string::npos) << programNotes();
  EXPECT_EQ(fileText("Varnholt.PRN"), "") << "written while another copy held it";
  EXPECT_EQ(pdfs(), 0);
}

// A close of the main window while the report waits for CLIENTS.dbf's
// records, which a copy stopped in the middle of a write holds: a window of
// the program says what the close waits for (that copy's lock), for how long,
// and how to stop waiting. Stopped, the program ends without the report,
// its error log saying so; the report's wait, which no copy ends, is cut by
// the program's last resort at once, which says so too.
TEST_F(ReportDialog, ClosedWhileTheReportWaitsForAStoppedCopyTheCloseShowsTheWaitAndStopsItOnRequest) {
  ASSERT_NO_FATAL_FAILURE(writeReportTables());
  const std::string main = start();
  const std::string dialog = openReport(main);
  const client::testing::Holder stopped(path("CLIENTS.dbf"), "guard");
  ASSERT_TRUE(x_->keys({"r"}));
  ASSERT_NO_FATAL_FAILURE(CloseAndStopWaiting(*x_, main, picture("finishing")));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 3) << "the report's wait was not cut at the end";
  EXPECT_NE(programNotes().find("The report was not made: the program's close stopped waiting for it. It waited "
                                "for another copy of the program to let go of CLIENTS.dbf."),
            std::string::npos);
  // Stopped by the user, that wait holds the end no longer than it takes to see it is one.
  EXPECT_NE(x_->programLog().find("was left waiting for another copy's lock, the user having stopped waiting, and "
                                  "was cut short in what it did (1 table call(s) that waited for another copy's "
                                  "lock were cut in that wait)"),
            std::string::npos)
      << x_->programLog();
  EXPECT_EQ(pdfs(), 0);
}

// A close of the main window while a report of 200,000 stocks prints to
// PDF, with a client typed in Client Data Edit and not saved: the
// "Finishing" window shows before the close's bound could end the program,
// and its count goes on (the print holds no window of the program); "Stop
// waiting" leaves the report, no file of it is left, the error log says it
// was not made, and the close asks about the client, whom "Save" keeps.
TEST_F(ReportDialog, ClosedDuringAHugePrintTheCloseShowsItsWindowCountingAndStillAsksAboutTheClient) {
  ASSERT_NO_FATAL_FAILURE(writeReportTables());
  ASSERT_TRUE(client::testing::WriteStockTable(path("A1234567.dbf"), 200000));
  const std::string main = start();
  const std::string clients = open(main, kSetupFin, kClientWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("7654321"));
  const std::string dialog = openReport(main);
  ASSERT_TRUE(x_->keys({"r"}));
  const auto closed = std::chrono::steady_clock::now();
  ASSERT_TRUE(CloseThroughTheWindowManager(x_->display(), main));
  const std::string finishing = x_->awaitWindow("^Finishing$");
  ASSERT_NE(finishing, "") << "the close waits unseen";
  const auto shownAfter = std::chrono::steady_clock::now() - closed;
  EXPECT_LT(shownAfter, std::chrono::milliseconds(3000))
      << "the window came " << std::chrono::duration_cast<std::chrono::milliseconds>(shownAfter).count()
      << " ms after the close";
  ASSERT_TRUE(x_->awaitActive(finishing));
  x_->screenshot(picture("finishing"));
  const auto area = x_->geometry(finishing);
  EXPECT_TRUE(x_->awaitRedrawn(area, x_->pixels(area), 5s)) << "the window's count stands still";
  ASSERT_TRUE(x_->keys({"space"}));  // Stop waiting
  std::string question;
  ASSERT_TRUE(rt::testing::AwaitTrue([&] {
    for (const std::string& id : x_->windows(""))
      if (id != main && id != clients && id != dialog && id != finishing) question = id;
    return !question.empty();
  })) << "the close did not ask about the client";
  ASSERT_TRUE(x_->awaitActive(question));
  x_->screenshot(picture("question"));
  ASSERT_TRUE(x_->keys({"Return"}));  // "Save"
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0) << x_->programLog();
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\"", "1234567\n7654321\n"), "1234567\n7654321\n");
  EXPECT_EQ(pdfs(), 0) << "a cut report was left";
  EXPECT_NE(programNotes().find("The report was not made: the program's close stopped waiting for it."),
            std::string::npos)
      << programNotes();
}

}  // namespace
}  // namespace userroad
