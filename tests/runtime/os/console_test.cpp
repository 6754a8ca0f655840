/*
 * Checks the runtime's text output: how values are turned into text, and which of the console,
 * alternate, extra and printer destinations get it. Each test chooses files and switches with
 * Set(), writes through QOut() and QQOut(), and compares the files byte for byte. The settings,
 * the printer position and the error block outlive a single test, so the fixture sets a known
 * start and puts them back at the end. Errors go to a block that collects them, which lets a test
 * go on after a failed open.
 */
#include "runtime/os/console.h"

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/datetext.h"
#include "runtime/core/error.h"
#include "runtime/core/sets.h"
#include "runtime/os/files.h"
#include "tempfolder.h"
#include "tests/support/golden.h"
#include "tests/support/seams.h"

namespace rt {
namespace {

// Console output starts switched off, so a test writes only to the destinations it turns on
// itself.
class ConsoleTest : public rt::testing::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    InstallConsoleOutput();
    previousBlock_ = ErrorBlock(NewBlock([this](ValueList& args) {
      errors.push_back(args[0].as<Error>());
      // With false as the answer, the failing call returns to the test, which can then look at the
      // collected error and at the setting that was kept.
      return Value(false);
    }));
    Set(set::kConsole, false);
  }
  void TearDown() override {
    for (int file : {set::kAltFile, set::kExtraFile, set::kPrintFile}) Set(file, "");
    for (int on : {set::kAlternate, set::kExtra, set::kPrinter}) Set(on, false);
    Set(set::kConsole, true);
    Set(set::kDevice, "SCREEN");
    SetPrc(0, 0);
    ErrorBlock(previousBlock_);
    rt::testing::ClearSeams();
    TempFolder::TearDown();
  }

  std::vector<ErrorPtr> errors;

 private:
  Value previousBlock_;
};

// A whole number is set right in ten columns: 12 gets eight blanks before it. Decimals come on top
// of the ten, so -3.50 takes 13 characters. An array shows only that it is one, not what it holds.
TEST_F(ConsoleTest, ValuesAreWrittenInTheirDisplayForm) {
  struct Case {
    Value value;
    std::string text;
  };
  const Case cases[] = {
      {Value("Total"), "Total"},
      {Value(12), "        12"},
      {Value::number(-3.5, 2), "        -3.50"},
      {Value(true), ".T."},
      {Value(false), ".F."},
      {Value(), "NIL"},
      {Value(Date::fromYmd(2026, 12, 14)), "14/12/26"},
      {Value(NewArray({1})), "{...}"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutText(c.value), c.text);
}

TEST_F(ConsoleTest, TheAlternateFileGetsWhatIsWrittenWhileItIsOn) {
  makeFile("log.txt", "old lines");
  Set(set::kAltFile, path("LOG.TXT"), true);  // resolved without regard to case, appended to
  QOut({"not yet"});                         // SET ALTERNATE is still off
  Set(set::kAlternate, true);
  // QOut() writes its line end before the values and QQOut() writes none, so "a NIL b" follows
  // ".T." directly. Values are parted by one blank: after "Total" come that blank and the eight of
  // the number's field. The empty QOut() gives the last line end.
  QOut({"Total", 12, true});
  QQOut({"a", Value(), "b"});
  QOut();
  Set(set::kAlternate, false);
  QOut({"off again"});
  Set(set::kAltFile, "");
  EXPECT_EQ(contents("log.txt"), "old lines\r\nTotal         12 .T.a NIL b\r\n");

  Set(set::kAltFile, path("log.txt"));  // not additive: emptied
  Set(set::kAlternate, true);
  QOut({"fresh"});
  Set(set::kAltFile, "");
  // The line end comes before the text even in an emptied file, so the file starts with it.
  EXPECT_EQ(contents("log.txt"), "\r\nfresh");
  EXPECT_TRUE(errors.empty());
}

TEST_F(ConsoleTest, ConsoleExtraAndPrinterEachFollowTheirSwitch) {
  Set(set::kExtraFile, path("extra.txt"));
  Set(set::kPrintFile, path("printer.prn"));
  Set(set::kConsole, true);
  ::testing::internal::CaptureStdout();
  QOut({"to the console"});
  Set(set::kConsole, false);
  Set(set::kExtra, true);
  QOut({"to extra"});
  Set(set::kExtra, false);
  Set(set::kPrinter, true);
  QOut({"to the printer"});
  Set(set::kPrinter, false);
  QOut({"nowhere"});
  // The console gets a bare line feed, while the files get a carriage return and a line feed. Each
  // text turns up at one destination only, and "nowhere" at none.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\nto the console");
  Set(set::kExtraFile, "");
  Set(set::kPrintFile, "");
  EXPECT_EQ(contents("extra.txt"), "\r\nto extra");
  EXPECT_EQ(contents("printer.prn"), "\r\nto the printer");
}

TEST_F(ConsoleTest, PrinterPositionFollowsOutputDevPosAndFormFeeds) {
  Set(set::kPrintFile, path("report.prn"));
  Set(set::kPrinter, true);
  SetPrc(0, 0);
  QQOut({"Head"});
  EXPECT_EQ(PRow(), 0);
  EXPECT_EQ(PCol(), 4);
  Set(set::kPrinter, false);
  Set(set::kDevice, "PRINTER");
  // The printer switch is off by now: DevPos() follows the device setting instead.
  DevPos(2, 6);  // two line ends, six blanks
  EXPECT_EQ(PRow(), 2);
  EXPECT_EQ(PCol(), 6);
  DevPos(2, 3);  // back to the start of the line
  DevPos(1, 0);  // above: a new page first
  EXPECT_EQ(PRow(), 1);
  Eject();
  EXPECT_EQ(PRow(), 0);
  EXPECT_EQ(PCol(), 0);
  SetPrc(5, 7);  // only the counters move
  EXPECT_EQ(PRow(), 5);
  EXPECT_EQ(PCol(), 7);
  Set(set::kPrintFile, "");
  // After "Head" come two line ends and six blanks for (2, 6), a carriage return and three blanks
  // for (2, 3), then a form feed and one line end for (1, 0), and last the form feed of Eject().
  // SetPrc() adds nothing.
  EXPECT_EQ(contents("report.prn"), "Head\r\n\r\n      \r   \f\r\n\f");

  Set(set::kDevice, "SCREEN");
  DevPos(3, 4);
  EXPECT_EQ(Row(), 3);
  EXPECT_EQ(Col(), 4);
  // Column 4 plus two characters gives 6: the screen position moves on even though the console
  // switch is off in this fixture.
  QQOut({"ab"});
  EXPECT_EQ(Col(), 6);
}

// The error log goes to the next name when a file cannot be opened: the open
// error reaches the error block and the switch keeps its file.
TEST_F(ConsoleTest, AFileThatCannotBeOpenedRaisesAnOpenError) {
  makeFile("held.prn");
  // The handle is kept open with writing denied to others, so opening the same file for output
  // meets a sharing violation until FClose().
  int holder = FOpen(path("held.prn"), os::kOpenWrite | os::kShareDenyWrite);
  ASSERT_GT(holder, 0);
  Set(set::kAltFile, path("first.txt"));
  struct Case {
    std::string name;
    int osCode;
  };
  const Case cases[] = {{path("held.prn"), os::winerr::kSharingViolation},
                        {path("no/such/folder.prn"), os::winerr::kPathNotFound}};
  for (const Case& c : cases) {
    errors.clear();
    Set(set::kAltFile, c.name, true);
    ASSERT_EQ(errors.size(), 1u) << c.name;
    EXPECT_EQ(errors[0]->genCode, gen::kOpen);
    EXPECT_EQ(errors[0]->osCode, c.osCode);
    EXPECT_EQ(errors[0]->fileName, c.name);
    // Set() without a new value returns the current one: the file chosen before the loop is still
    // in place after each failure.
    EXPECT_EQ(Set(set::kAltFile).text(), path("first.txt"));
  }
  FClose(holder);
  Set(set::kAlternate, true);
  QOut({"still the first"});
  Set(set::kAltFile, "");
  EXPECT_EQ(contents("first.txt"), "\r\nstill the first");
}

// A golden file with the fixed clock, as the error log is checked.
TEST_F(ConsoleTest, AReportWithAFixedClockMatchesItsGoldenFile) {
  // The clock is fixed before anything is written, since Date::today() and Time() go into the
  // report and would otherwise differ from the golden file on each run. TearDown() releases it
  // again.
  rt::testing::FixClock(Date::fromYmd(2026, 12, 14), "09:30:15");
  Set(set::kAltFile, path("report.txt"));
  Set(set::kAlternate, true);
  QOut();
  QOut({std::string(78, '-')});
  QOut({"Report of", Date::today(), Time()});
  QOut({"Count", 3, "Done", true});
  Set(set::kAltFile, "");
  EXPECT_GOLDEN(contents("report.txt"), "os/console_report.txt");
}

}  // namespace
}  // namespace rt
