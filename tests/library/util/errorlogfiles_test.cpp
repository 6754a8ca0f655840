// The error log's series of names (Varnholt.PRN, Varnholt.001 ...): which
// name an entry goes to, and that none is lost to another writer's moment.

#include "library/util/errorlogfiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/os/file.h"
#include "tests/library/appendbyte.h"
#include "tests/library/testfolder.h"

namespace {

namespace fs = std::filesystem;
using libtest::ReadAll;

class ErrorLogFilesTest : public ::testing::Test {
 protected:
  void TearDown() override { rt::os::ClearIoFaults(); }
  std::string folder() const { return dir_.path().string() + "/"; }
  libtest::TempFolder dir_{"errorlogfiles"};
};

TEST_F(ErrorLogFilesTest, ReportsAppendToThePrnFile) {
  EXPECT_EQ(util::AppendToErrorLog(folder(), "\r\nfirst"), "Varnholt.PRN");
  EXPECT_EQ(util::AppendToErrorLog(folder(), "\r\nsecond"), "Varnholt.PRN");
  EXPECT_EQ(ReadAll(dir_ / "Varnholt.PRN"), "\r\nfirst\r\nsecond");
}

TEST_F(ErrorLogFilesTest, AFileThatCannotOpenGivesTheNextName) {
  fs::create_directory(dir_ / "Varnholt.PRN");  // cannot be opened as a file
  EXPECT_EQ(util::AppendToErrorLog(folder(), "\r\nreport"), "Varnholt.001");
  fs::remove(dir_ / "Varnholt.001");
  fs::create_directory(dir_ / "Varnholt.001");
  EXPECT_EQ(util::AppendToErrorLog(folder(), "\r\nreport"), "Varnholt.002");
  fs::remove(dir_ / "Varnholt.PRN");
  EXPECT_EQ(util::AppendToErrorLog(folder(), "\r\nreport"), "Varnholt.PRN") << "the series starts again";
}

// A symbolic link at Varnholt.PRN, to a file elsewhere or dangling, is
// refused as a name that cannot open: the report goes to the next name,
// nothing reaches the link's target, and a dangling link's is not made.
TEST_F(ErrorLogFilesTest, ASymbolicLinkAtThePrnFileGivesTheNextName) {
  fs::create_directory(dir_ / "elsewhere");
  const fs::path own = dir_ / "elsewhere" / "own.txt";
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "a dangling link" : "a link to a file elsewhere");
    fs::remove(dir_ / "Varnholt.PRN");
    fs::remove(dir_ / "Varnholt.001");
    fs::remove(own);
    if (!dangling) libtest::WriteAll(own, "another user's own\r\n");
    fs::create_symlink(own, dir_ / "Varnholt.PRN");
    EXPECT_EQ(util::AppendToErrorLog(folder(), "\r\nreport\r\n"), "Varnholt.001");
    EXPECT_EQ(ReadAll(dir_ / "Varnholt.001"), "\r\nreport\r\n");
    if (dangling) EXPECT_FALSE(fs::exists(own));
    else EXPECT_EQ(ReadAll(own), "another user's own\r\n");
    EXPECT_TRUE(fs::is_symlink(dir_ / "Varnholt.PRN"));
  }
}

// The report thread and the main thread may write the error log at once:
// every report lands whole in Varnholt.PRN, none cut by another, none run
// into another, none sent to a next name for the other's moment at the file.
TEST_F(ErrorLogFilesTest, ReportsOfTwoThreadsAtOnceLandWholeInThePrnFile) {
  constexpr int kThreads = 2, kReports = 2000;
  auto reportOf = [](int thread, int n) {
    const std::string id = std::to_string(thread) + "-" + std::to_string(n);
    return "\r\nReport " + id + "\r\n" + std::string(size_t(n * 53 % 400), '=') + "\r\nend of " + id + "\r\n";
  };
  std::atomic<int> elsewhere = 0;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int n = 1; n <= kReports; ++n) elsewhere += util::AppendToErrorLog(folder(), reportOf(t, n)) != "Varnholt.PRN";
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
TEST_F(ErrorLogFilesTest, AWriterAtThePrnFileAMomentIsWaitedForNotPassedOver) {
  libtest::WriteAll(dir_ / "Varnholt.PRN", "\r\nearlier\r\n");
  libtest::HeldAppendByte held(dir_ / "Varnholt.PRN", false);
  std::atomic<bool> done = false;
  std::string name;
  std::thread writer([&] {
    name = util::AppendToErrorLog(folder(), "\r\nreport\r\n");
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
TEST_F(ErrorLogFilesTest, APrnFileHeldForGoodGivesTheNextNameALockRefusedNone) {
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
    EXPECT_EQ(util::AppendToErrorLog(folder(), "\r\nreport\r\n"), c.name) << c.what;
    EXPECT_EQ(ReadAll(dir_ / "Varnholt.PRN"), "\r\nearlier\r\n") << c.what;
    EXPECT_EQ(fs::exists(dir_ / "Varnholt.001"), *c.name != '\0') << c.what;
    rt::os::ClearIoFaults();
  }
}

TEST_F(ErrorLogFilesTest, NoFolderNoFile) {
  EXPECT_EQ(util::AppendToErrorLog(folder() + "missing/", "\r\nreport"), "");
}

}  // namespace
