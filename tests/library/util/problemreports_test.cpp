/*
 * Checks the texts that MyStack, MyErrMsg and ErrLog build from the chain of calls. The tests make
 * that chain themselves: each ProcFrame adds a procedure name and line for as long as it is in
 * scope, so the order of declaration is the order of the calls. The reports are then read back
 * from the test's own folder and compared, with the machine's date, time and user held fixed by
 * the base class.
 */
#include "library/util/problemreports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/os/file.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/appendbyte.h"
#include "tests/library/testfolder.h"
#include "tests/support/golden.h"
#include "tests/support/seams.h"

namespace {

namespace fs = std::filesystem;
using libtest::ReadAll;
using rt::Value;

class ProblemReportTest : public rt::testing::FixedMachine {
 protected:
  libtest::TempFolder dir_{"problemreports"};
};

// MyStack leaves out the procedure that calls it, so REPORTER(7) is missing from the result and
// the list starts with the frame below it.
std::string StackFromCaller() {
  rt::ProcFrame report("REPORTER", 7);
  return MyStack();
}

TEST_F(ProblemReportTest, MyStackListsTheCallersCallers) {
  rt::ProcFrame outer("MAIN", 12);
  // The blanks after the name must not show up in the list.
  rt::ProcFrame inner("SAVEFILE  ", 40);
  EXPECT_EQ(StackFromCaller(), "  :Called from SAVEFILE(40)  \r\n  :Called from MAIN(12)  \r\n");
  EXPECT_EQ(MyStack(), "  :Called from MAIN(12)  \r\n") << "from the test body the caller is SAVEFILE";
}

TEST_F(ProblemReportTest, MyErrMsgAppendsTheGoldenReport) {
  rt::ProcFrame outer("MAIN", 12);
  rt::ProcFrame caller("MYFILEWRITE", 88);
  MyErrMsg(Value("Write of NOTES.TXT aborted"));
  // A number is taken as well as a text, and its report goes into the same file after the first.
  MyErrMsg(Value(5));
  EXPECT_GOLDEN(ReadAll(dir_ / "VERUVERE.ZID"), "util/problem_report.txt");
}

TEST_F(ProblemReportTest, MyErrMsgListsTheOpenTablesAndKeepsTheCurrentArea) {
  // One field serves both tables: name, type, length and decimals.
  Value rows(rt::NewArray({Value(rt::NewArray({Value("NAME"), Value("C"), Value(10), Value(0)}))}));
  ASSERT_TRUE(rt::DbCreate("customer", rows));
  ASSERT_TRUE(rt::DbCreate("orders", rows));
  // The alias has 13 characters, one more than its column in the list of tables holds, so it
  // appears there as CUSTOMERS_AL, while the line of active databases gives it whole.
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "customer", Value("CUSTOMERS_ALL")));
  rt::DbAppend();
  rt::DbAppend();
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "orders"));
  // Goes back to the first area, so that a report that left the area it visited last selected
  // would be noticed.
  rt::DbSelectArea(Value(1));
  MyErrMsg(Value("x"));
  EXPECT_EQ(rt::Select(), 1);
  rt::DbCloseAll();
  std::string report = ReadAll(dir_ / "VERUVERE.ZID");
  EXPECT_NE(report.find("\r\nActive Databases CUSTOMERS_ALL\r\n"), std::string::npos);
  // The last two numbers are the current and the last record: 2 2 after two appends, and 1 0 for a
  // table without records.
  EXPECT_NE(report.find("Lastrec\r\n1 CUSTOMERS_AL 2 2\r\n2 ORDERS       1 0\r\n"), std::string::npos)
      << report;
}

TEST_F(ProblemReportTest, ErrLogWritesValuesAndTheChain) {
  rt::ProcFrame outer("MAIN", 12);
  rt::ProcFrame caller("IMPORT", 30);
  // An array goes on one line, with a comma and a blank after each element. The empty list below
  // gives the heading for an unknown error. IMPORT, which calls ErrLog, is not in the chain.
  ErrLog({Value("x"), Value(12), Value(rt::NewArray({Value(1), Value(2)}))});
  ErrLog({});
  EXPECT_EQ(ReadAll(dir_ / "Varnholt.PRN"),
            "14/12/26 09:30:15 agent  Error:\r\n x\r\n 12\r\n 1, 2, \r\nCalled From  MAIN(12)\r\n\r\n"
            "14/12/26 09:30:15 agent  UnKnown Error Type:\r\nCalled From  MAIN(12)\r\n\r\n");
}

// Where the error log cannot take ErrLog's entry at Varnholt.PRN, it is not
// lost: a copy stopped while it appends holds that name's append byte for
// good, and the entry goes whole to the next name of the series after the
// wait; where no name takes it (a lock the system refuses, a folder gone),
// it goes to standard error, with why. Nothing is shown: the caller goes on.
TEST_F(ProblemReportTest, AnErrLogEntryNoNameTakesGoesToTheNextNameElseToStandardError) {
  const std::string entry = "14/12/26 09:30:15 agent  Error:\r\n No 'Total ACE' in header.\r\n"
                            "Called From  MAIN(12)\r\n\r\n";
  // The same entry as standard error gets it, with plain line feeds.
  const std::string told = "14/12/26 09:30:15 agent  Error:\n No 'Total ACE' in header.\nCalled From  MAIN(12)\n\n";
  enum class Fault { kHeldByAStoppedCopy, kLockRefused, kFolderGone };
  const struct {
    const char* what;
    Fault fault;
    const char* name;         // the file the entry goes to, or none
    const char* stderrFirst;  // the line standard error begins with, or none
  } cases[] = {
      {"held by a stopped copy", Fault::kHeldByAStoppedCopy, "Varnholt.001", ""},
      {"lock refused", Fault::kLockRefused, "",
       "The error log could not take this entry (error 167: Unable to lock a region of a file):\n"},
      {"folder gone", Fault::kFolderGone, "",
       "The error log could not take this entry (error 2: The system cannot find the file specified):\n"},
  };
  // Each prompt raises this count before it answers, so zero at the end of a round means that the
  // user was asked nothing.
  int boxes = 0;
  const util::Prompts previous = util::SetPrompts({
      .notify = [&](const std::vector<std::string>&, const std::vector<std::string>&) { return ++boxes, 3; },
      .getName = [&](const std::string&) { return ++boxes, std::string(); },
      .yesNo = [&](const std::string&) { return ++boxes, false; },
  });
  rt::ProcFrame outer("MAIN", 12);
  rt::ProcFrame caller("IMPORT", 30);
  for (const auto& c : cases) {
    boxes = 0;
    // The first case leaves this file behind, and the later ones check that it does not exist.
    fs::remove(dir_ / "Varnholt.001");
    // Known content shows afterwards that the failed append neither changed nor emptied the file.
    libtest::WriteAll(dir_ / "Varnholt.PRN", "earlier\r\n");
    // Declared outside the switch, so that the byte stays held through ErrLog and the checks until
    // the round ends.
    std::optional<libtest::HeldAppendByte> held;
    switch (c.fault) {
      case Fault::kHeldByAStoppedCopy: held.emplace(dir_ / "Varnholt.PRN", true); break;
      case Fault::kLockRefused: rt::os::InjectIoFault(rt::os::IoFault::FailedBoundedLock, "Varnholt.PRN"); break;
      case Fault::kFolderGone:
        // The process enters a folder that is then removed, so a relative file name can no longer
        // be opened or created.
        fs::create_directory(dir_ / "gone");
        fs::current_path(dir_ / "gone");
        fs::remove(dir_ / "gone");
        break;
    }
    testing::internal::CaptureStderr();
    ErrLog({Value("No 'Total ACE' in header.")});
    const std::string onStderr = testing::internal::GetCapturedStderr();
    // Leaves the removed folder, or the next use of a relative name would fail too.
    fs::current_path(dir_.path());
    rt::os::ClearIoFaults();
    EXPECT_EQ(ReadAll(dir_ / "Varnholt.PRN"), "earlier\r\n") << c.what;
    if (*c.name) {
      EXPECT_EQ(ReadAll(dir_ / c.name), entry) << c.what;
    } else {
      EXPECT_FALSE(fs::exists(dir_ / "Varnholt.001")) << c.what;
    }
    EXPECT_EQ(onStderr, *c.stderrFirst ? c.stderrFirst + told : "") << c.what;
    EXPECT_EQ(boxes, 0) << c.what << ": ErrLog asked the user";
  }
  // The handlers refer to the local count, so they must not stay in force after the test.
  util::SetPrompts(previous);
}

}  // namespace
