#include "library/data/errorlog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "library/data/errorsys.h"
#include "library/data/waitwindow.h"
#include "library/util/errorlogfiles.h"
#include "library/util/logsecrets.h"
#include "library/util/paths.h"
#include "library/util/textfiles.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/forcedend.h"
#include "runtime/os/places.h"
#include "runtime/os/programinfo.h"
#include "runtime/table/tablefault.h"
#include "tests/library/appendbyte.h"
#include "tests/library/testfolder.h"
#include "tests/support/golden.h"
#include "tests/support/seams.h"

namespace {

using libtest::ReadAll;
using rt::Value;

// The machine's own texts (executable, folder, system) as placeholders.
std::string Portable(std::string text) {
  auto replace = [&](const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  replace(rt::ExeName(), "<program>");
  replace(MyFullPath(), "<folder>/");
  replace(rt::os::OperatingSystemText(), "<system>");
  return text;
}

class ErrorLogTest : public rt::testing::FixedMachine {
 protected:
  std::string folder() const { return dir_.path().string() + "/"; }
  libtest::TempFolder dir_{"errorlog"};
};

rt::ErrorPtr SampleError(int genCode) {
  rt::ErrorPtr e = rt::MakeError(genCode, "Open error", "DBUSEAREA", "DBFNTX");
  e->subCode = 1001;
  e->osCode = 2;
  e->fileName = "CUSTOMER.DBF";
  e->thread = 1;
  e->tries = 1;
  e->canDefault = true;
  e->args = Value(rt::NewArray({Value("CUSTOMER.DBF"), Value(12), Value(true), Value(rt::MakeError(1, "x"))}));
  return e;
}

// The report as the handler's chain sees it: log, handler and block above the caller.
std::string ReportFrom(const rt::Error& e) {
  rt::ProcFrame customer("CUSTOMER", 120);
  rt::ProcFrame block("(b)ERRORSYS", 1);
  rt::ProcFrame handler("STANDARDEH", 2);
  rt::ProcFrame log("ERRORLOG", 3);
  return data::ErrorLogReport(e);
}

TEST_F(ErrorLogTest, ReportMatchesTheGoldenFile) {
  std::string report = Portable(ReportFrom(*SampleError(rt::gen::kOpen)));
  EXPECT_GOLDEN(report, "data/errorlog_report.txt");
}

TEST_F(ErrorLogTest, NilArgumentsAndNoTableList) {
  rt::ErrorPtr e = SampleError(rt::gen::kRead);
  e->args = Value();
  std::string report = ReportFrom(*e);
  EXPECT_NE(report.find("\r\noError:args         :\r\n           -> NIL\r\n"), std::string::npos);
  EXPECT_EQ(report.find("Active Databases"), std::string::npos) << "23 lists no tables";
}

TEST_F(ErrorLogTest, WhichCodesListTheTables) {
  for (int code : {22, 40, 23, 39, 100}) {
    bool listed = ReportFrom(*SampleError(code)).find("Active Databases") != std::string::npos;
    EXPECT_EQ(listed, code == 22 || code == 40) << code;
  }
}

TEST_F(ErrorLogTest, ASecretArgumentIsRedacted) {
  util::KeepOutOfLogs("s3cr3t-key");
  rt::ErrorPtr e = SampleError(rt::gen::kOpen);
  e->args = Value(rt::NewArray({Value("s3cr3t-key"), Value("pre s3cr3t-key post")}));
  e->description = "bad key s3cr3t-key";
  std::string report = ReportFrom(*e);
  EXPECT_EQ(report.find("s3cr3t-key"), std::string::npos);
  EXPECT_NE(report.find("-> VALTYPE: C VALUE: <redacted>"), std::string::npos);
}

// MyQuit's report as ADDREC's wait gives it, and without a reason.
std::string QuitReports() {
  rt::ProcFrame main("MAIN", 12);
  rt::ProcFrame import("IMPORTSTOCK", 88);
  rt::ProcFrame quit("MYQUIT", 5);
  return data::QuitReport(Value("Couldn't Add ACECC")) + "\r\n" + data::QuitReport(Value());
}

TEST_F(ErrorLogTest, QuitReportMatchesTheGoldenFile) {
  EXPECT_GOLDEN(QuitReports(), "data/myquit_report.txt");
}

// What the table engine notes on its own (a journal of another table set
// aside) reaches the error log once ErrorSys is installed.
TEST_F(ErrorLogTest, TheTableEnginesNotesReachTheErrorLog) {
  MySystemPath(Value(folder()));
  const Value previous = rt::ErrorBlock();
  ErrorSys();
  rt::table::Note(rt::gen::kCorruption, "The record journal was set aside", "/data/.J.DBF.stale");
  rt::table::SetNoteSink({});
  rt::ErrorBlock(previous);
  const std::string log = ReadAll(dir_ / "Varnholt.PRN");
  EXPECT_NE(log.find("The record journal was set aside"), std::string::npos) << log;
  EXPECT_NE(log.find("/data/.J.DBF.stale"), std::string::npos) << log;
}

// A report, and what the runtime notes on its own (the table engine, the
// program's forced end), ends its last line: an entry appended after it, such
// as ErrLog's, which opens without a line break, begins a line of its own.
TEST_F(ErrorLogTest, ANoteEndsItsLineSoTheNextEntryBeginsItsOwn) {
  const struct {
    const char* what;
    std::function<void()> note;
    const char* lastText;
  } cases[] = {
      {"table engine", [] { rt::table::Note(rt::gen::kCorruption, "journal set aside", "/data/.J.DBF.stale"); },
       "journal set aside"},
      {"forced end", [] { rt::NoteForcedEnd("program end: thread 2 (VHrpt) was cut short"); },
       "thread 2 (VHrpt) was cut short"},
      {"error report",
       [this] { util::AppendToErrorLog(folder(), ReportFrom(*SampleError(rt::gen::kOpen))); }, "CALLSTACK:"},
  };
  MySystemPath(Value(folder()));
  const Value previous = rt::ErrorBlock();
  ErrorSys();
  for (const auto& c : cases) {
    std::filesystem::remove(dir_ / "Varnholt.PRN");
    c.note();
    ASSERT_TRUE(util::AppendToFile(folder() + "Varnholt.PRN", "17/12/2026 10:00:00 agent  Error:\r\n"));
    const std::string log = ReadAll(dir_ / "Varnholt.PRN");
    EXPECT_NE(log.find(c.lastText), std::string::npos) << c.what << ":\n" << log;
    EXPECT_NE(log.find("\r\n17/12/2026 10:00:00 agent  Error:\r\n"), std::string::npos)
        << c.what << ": the next entry runs on the note's last line:\n" << log;
  }
  rt::table::SetNoteSink({});
  rt::SetForcedEndSink({});
  rt::ErrorBlock(previous);
}

// While another copy holds the error log's append byte for good (stopped in
// the middle of an append), each writer of the log, ErrLog's as the others,
// waits its while and goes on to the next name of the series: none loses its
// entry.
TEST_F(ErrorLogTest, EveryWriterGoesOnToTheNextNameWhileAStoppedCopyHoldsTheLog) {
  const struct {
    const char* what;
    std::function<void()> write;
    const char* text;  // the entry holds it
  } cases[] = {
      {"error report", [] { ErrorLog(SampleError(rt::gen::kOpen)); }, "CALLSTACK:"},
      {"table engine", [] { rt::table::Note(rt::gen::kCorruption, "journal set aside", "/data/.J.DBF.stale"); },
       "journal set aside"},
      {"forced end", [] { rt::NoteForcedEnd("program end: thread 2 (VHrpt) was cut short"); },
       "thread 2 (VHrpt) was cut short"},
  };
  MySystemPath(Value(folder()));
  const Value previous = rt::ErrorBlock();
  ErrorSys();
  for (const auto& c : cases) {
    std::filesystem::remove(dir_ / "Varnholt.001");
    libtest::WriteAll(dir_ / "Varnholt.PRN", "earlier\r\n");
    {
      libtest::HeldAppendByte held(dir_ / "Varnholt.PRN", true);
      c.write();
    }
    EXPECT_EQ(ReadAll(dir_ / "Varnholt.PRN"), "earlier\r\n") << c.what;
    const std::string next = ReadAll(dir_ / "Varnholt.001");
    EXPECT_NE(next.find(c.text), std::string::npos) << c.what << ":\n" << next;
  }
  rt::table::SetNoteSink({});
  rt::SetForcedEndSink({});
  rt::ErrorBlock(previous);
}

}  // namespace
