#include "library/data/errorlog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "library/data/errorsys.h"
#include "library/data/waitwindow.h"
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

namespace fs = std::filesystem;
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

TEST_F(ErrorLogTest, ReportsAppendToThePrnFile) {
  EXPECT_EQ(data::AppendToErrorLog(folder(), "\r\nfirst"), "Varnholt.PRN");
  EXPECT_EQ(data::AppendToErrorLog(folder(), "\r\nsecond"), "Varnholt.PRN");
  EXPECT_EQ(ReadAll(dir_ / "Varnholt.PRN"), "\r\nfirst\r\nsecond");
}

TEST_F(ErrorLogTest, AFileThatCannotOpenGivesTheNextName) {
  fs::create_directory(dir_ / "Varnholt.PRN");  // cannot be opened as a file
  EXPECT_EQ(data::AppendToErrorLog(folder(), "\r\nreport"), "Varnholt.001");
  fs::remove(dir_ / "Varnholt.001");
  fs::create_directory(dir_ / "Varnholt.001");
  EXPECT_EQ(data::AppendToErrorLog(folder(), "\r\nreport"), "Varnholt.002");
  fs::remove(dir_ / "Varnholt.PRN");
  EXPECT_EQ(data::AppendToErrorLog(folder(), "\r\nreport"), "Varnholt.PRN") << "the series starts again";
}

// A symbolic link at Varnholt.PRN, to a file elsewhere or dangling, is
// refused as a name that cannot open: the report goes to the next name,
// nothing reaches the link's target, and a dangling link's is not made.
TEST_F(ErrorLogTest, ASymbolicLinkAtThePrnFileGivesTheNextName) {
  fs::create_directory(dir_ / "elsewhere");
  const fs::path own = dir_ / "elsewhere" / "own.txt";
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "a dangling link" : "a link to a file elsewhere");
    fs::remove(dir_ / "Varnholt.PRN");
    fs::remove(dir_ / "Varnholt.001");
    fs::remove(own);
    if (!dangling) libtest::WriteAll(own, "another user's own\r\n");
    fs::create_symlink(own, dir_ / "Varnholt.PRN");
    EXPECT_EQ(data::AppendToErrorLog(folder(), "\r\nreport\r\n"), "Varnholt.001");
    EXPECT_EQ(ReadAll(dir_ / "Varnholt.001"), "\r\nreport\r\n");
    if (dangling) EXPECT_FALSE(fs::exists(own));
    else EXPECT_EQ(ReadAll(own), "another user's own\r\n");
    EXPECT_TRUE(fs::is_symlink(dir_ / "Varnholt.PRN"));
  }
}

// The report thread and the main thread may write the error log at once:
// every report lands whole in Varnholt.PRN, none cut by another, none run
// into another, none sent to a next name for the other's moment at the file.
TEST_F(ErrorLogTest, ReportsOfTwoThreadsAtOnceLandWholeInThePrnFile) {
  constexpr int kThreads = 2, kReports = 2000;
  auto reportOf = [](int thread, int n) {
    const std::string id = std::to_string(thread) + "-" + std::to_string(n);
    return "\r\nReport " + id + "\r\n" + std::string(size_t(n * 53 % 400), '=') + "\r\nend of " + id + "\r\n";
  };
  std::atomic<int> elsewhere = 0;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int n = 1; n <= kReports; ++n) elsewhere += data::AppendToErrorLog(folder(), reportOf(t, n)) != "Varnholt.PRN";
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(elsewhere, 0) << "reports written to another name";

  std::map<std::string, int> whole;  // each report's text: how often it stands whole
  for (int t = 0; t < kThreads; ++t)
    for (int n = 1; n <= kReports; ++n) whole[reportOf(t, n)] = 0;
  const std::string log = ReadAll(dir_ / "Varnholt.PRN");
  const std::string mark = "\r\nReport ";
  int cut = 0;
  EXPECT_EQ(log.find(mark), 0u) << "the log begins with something else";
  for (size_t at = log.find(mark), next; at != std::string::npos; at = next) {
    next = log.find(mark, at + 1);
    auto report = whole.find(log.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (report == whole.end()) ++cut;
    else ++report->second;
  }
  int missing = 0, twice = 0;
  for (const auto& [report, count] : whole) {
    missing += count == 0;
    twice += count > 1;
  }
  EXPECT_EQ(missing + twice + cut, 0) << missing << " reports missing, " << twice << " there twice, " << cut
                                      << " cut or run together";
}

// Another writer appending to Varnholt.PRN a moment is waited for: the report
// goes there once it lets go, never to Varnholt.001.
TEST_F(ErrorLogTest, AWriterAtThePrnFileAMomentIsWaitedForNotPassedOver) {
  libtest::WriteAll(dir_ / "Varnholt.PRN", "\r\nearlier\r\n");
  libtest::HeldAppendByte held(dir_ / "Varnholt.PRN", false);
  std::atomic<bool> done = false;
  std::string name;
  std::thread writer([&] {
    name = data::AppendToErrorLog(folder(), "\r\nreport\r\n");
    done = true;
  });
  ASSERT_TRUE(libtest::AppendCameToTheByteOrReturned(dir_ / "Varnholt.PRN", done));
  EXPECT_FALSE(done) << "written while another held the file's append byte";
  held.letGo();
  writer.join();
  EXPECT_EQ(name, "Varnholt.PRN");
  EXPECT_EQ(ReadAll(dir_ / "Varnholt.PRN"), "\r\nearlier\r\n\r\nreport\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "Varnholt.001"));
}

// A copy stopped while it appends to Varnholt.PRN keeps its byte for good:
// after the wait the report goes to the next name. A folder whose lock
// service refuses the lock refuses it for every name: the series ends there,
// leaving no empty files behind, and nothing is written unguarded.
TEST_F(ErrorLogTest, APrnFileHeldForGoodGivesTheNextNameALockRefusedNone) {
  const struct {
    const char* what;
    bool heldByAStoppedCopy;  // else the system refuses the lock
    const char* name;
  } cases[] = {
      {"held by a stopped copy", true, "Varnholt.001"},
      {"refused by the system", false, ""},
  };
  for (const auto& c : cases) {
    fs::remove(dir_ / "Varnholt.001");
    libtest::WriteAll(dir_ / "Varnholt.PRN", "\r\nearlier\r\n");
    std::optional<libtest::HeldAppendByte> held;
    if (c.heldByAStoppedCopy) held.emplace(dir_ / "Varnholt.PRN", true);
    else rt::os::InjectIoFault(rt::os::IoFault::FailedBoundedLock, "Varnholt.PRN");
    EXPECT_EQ(data::AppendToErrorLog(folder(), "\r\nreport\r\n"), c.name) << c.what;
    EXPECT_EQ(ReadAll(dir_ / "Varnholt.PRN"), "\r\nearlier\r\n") << c.what;
    EXPECT_EQ(fs::exists(dir_ / "Varnholt.001"), *c.name != '\0') << c.what;
    rt::os::ClearIoFaults();
  }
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
       [this] { data::AppendToErrorLog(folder(), ReportFrom(*SampleError(rt::gen::kOpen))); }, "CALLSTACK:"},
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

TEST_F(ErrorLogTest, NoFolderNoFile) {
  EXPECT_EQ(data::AppendToErrorLog(folder() + "missing/", "\r\nreport"), "");
}

}  // namespace
