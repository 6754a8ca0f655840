// Copies and threads appending to one text file at once (util::AppendToFile
// under MyFileAppend): no line of one is lost, cut or written over by another.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "library/util/prompts.h"
#include "library/util/textfiles.h"
#include "runtime/os/file.h"
#include "tests/library/appendbyte.h"
#include "tests/library/testfolder.h"

namespace {

using libtest::ReadAll;
using libtest::WriteAll;
using rt::Value;

constexpr int kLinesPerWriter = 2000;

// The n-th line of `writer`: its name and number, then 0 to 96 letters, so
// that lines of many lengths meet.
std::string LineOf(const std::string& writer, int n) {
  return writer + " line " + std::to_string(n) + " " + std::string(size_t(n * 37 % 97), char('a' + n % 26));
}

// The writers: a process each, of this many threads.
using Writers = std::vector<int>;

std::string WriterName(size_t process, int thread) { return "p" + std::to_string(process) + "t" + std::to_string(thread); }

// What a file holds of the lines the writers appended.
struct Tally {
  int missing = 0;  // lines not there (lost, or cut and so unknown)
  int twice = 0;    // lines there more than once
  int unknown = 0;  // lines that are none of them: cut, or two run together
  bool endsItsLastLine = true;
  bool clean() const { return missing == 0 && twice == 0 && unknown == 0 && endsItsLastLine; }
};

std::ostream& operator<<(std::ostream& out, const Tally& t) {
  return out << t.missing << " of the lines missing, " << t.twice << " there twice or more, " << t.unknown
             << " lines cut or run together" << (t.endsItsLastLine ? "" : ", the last line unended");
}

Tally TallyOf(const std::string& bytes, const Writers& writers) {
  std::map<std::string, int> seen;
  for (size_t p = 0; p < writers.size(); ++p)
    for (int t = 0; t < writers[p]; ++t)
      for (int n = 1; n <= kLinesPerWriter; ++n) seen[LineOf(WriterName(p, t), n)] = 0;
  Tally tally;
  size_t at = 0;
  for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) {
    auto line = seen.find(bytes.substr(at, end - at));
    if (line == seen.end()) ++tally.unknown;
    else if (++line->second == 2) ++tally.twice;
  }
  tally.endsItsLastLine = at == bytes.size();
  for (const auto& [line, count] : seen) tally.missing += count == 0;
  return tally;
}

class SharedAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = util::SetPrompts({
        .notify = [this](const std::vector<std::string>& lines, const std::vector<std::string>&) {
          notices.push_back(lines);
          return 3;  // abort
        },
        .getName = [](const std::string&) { return std::string(); },
        .yesNo = [](const std::string&) { return false; },
    });
  }
  void TearDown() override {
    util::SetPrompts(previous_);
    rt::os::ClearIoFaults();
  }

  std::vector<std::vector<std::string>> notices;
  libtest::TempFolder dir_{"sharedappend"};
  util::Prompts previous_;
};

// Appends every line of `threads` writers of process `process` to `file`
// through MyFileAppend, the threads at once; how many appends failed.
int AppendInThreads(const std::string& file, size_t process, int threads) {
  std::atomic<int> failed = 0;
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&, t] {
      for (int n = 1; n <= kLinesPerWriter; ++n) {
        std::string name = file;
        if (!MyFileAppend(name, LineOf(WriterName(process, t), n))) ++failed;
      }
    });
  }
  for (std::thread& thread : running) thread.join();
  return failed;
}

// Runs the writers, a child process each, let go together; whether every
// append succeeded.
bool AppendAtOnce(const std::string& file, const Writers& writers) {
  int gate[2];
  if (::pipe(gate) != 0) return false;
  std::vector<pid_t> children;
  for (size_t p = 0; p < writers.size(); ++p) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(gate[1]);
      char none;
      [[maybe_unused]] ssize_t opened = ::read(gate[0], &none, 1);  // the gate's close lets every child go
      ::_exit(AppendInThreads(file, p, writers[p]) == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  bool succeeded = true;
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    succeeded = succeeded && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return succeeded;
}

// Two copies of the program, two threads of one, and a copy of two threads
// against another, each writer appending its thousands of lines to a file
// none of them has made yet: every line is there once, whole.
TEST_F(SharedAppendTest, EveryLineOfWritersAppendingAtOnceIsThereOnceAndWhole) {
  const struct {
    const char* what;
    Writers writers;
  } cases[] = {
      {"two processes", {1, 1}},
      {"two threads", {2}},
      {"a process of two threads and another", {2, 1}},
  };
  for (const auto& c : cases) {
    const std::string file = std::string("NOTES ") + c.what + ".TXT";
    EXPECT_TRUE(AppendAtOnce(file, c.writers)) << c.what << ": an append failed";
    const Tally tally = TallyOf(ReadAll(dir_ / file), c.writers);
    EXPECT_TRUE(tally.clean()) << c.what << ": " << tally;
  }
}

// Two writers that find the file missing both make it: neither empties it
// once the other has made it and appended. Many rounds, each a new file,
// since the two meet at the file's making only in a few.
TEST_F(SharedAppendTest, AFileTwoWritersMakeAtOnceKeepsTheLinesOfBoth) {
  constexpr int kRounds = 300;
  int lost = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string file = "made " + std::to_string(round) + ".txt";
    std::atomic<int> ready = 0;
    auto writer = [&](const char* line) {
      ++ready;
      while (ready < 2) std::this_thread::yield();  // both at the start line, as close as threads come
      std::string name = file;
      MyFileAppend(name, line);
    };
    std::thread first(writer, "first"), second(writer, "second");
    first.join();
    second.join();
    const std::string bytes = ReadAll(dir_ / file);
    lost += bytes != "first\r\nsecond\r\n" && bytes != "second\r\nfirst\r\n";
  }
  EXPECT_EQ(lost, 0) << "rounds of " << kRounds << " that lost a line";
}

// Another copy or thread holding the append byte only delays an append,
// which goes on once it is let go, asking nothing.
TEST_F(SharedAppendTest, AnAppendWaitsWhileAnotherHoldsTheByteAndGoesOnOnceItIsLetGo) {
  WriteAll(dir_ / "notes.txt", "first\r\n");
  libtest::HeldAppendByte held(dir_ / "notes.txt", false);
  std::atomic<bool> done = false, appended = false;
  std::thread appender([&] {
    std::string file = "notes.txt";
    appended = MyFileAppend(file, "second");
    done = true;
  });
  ASSERT_TRUE(libtest::AppendCameToTheByteOrReturned(dir_ / "notes.txt", done));
  EXPECT_FALSE(done) << "appended while another held the byte";
  EXPECT_EQ(ReadAll(dir_ / "notes.txt"), "first\r\n");
  held.letGo();
  appender.join();
  EXPECT_TRUE(appended);
  EXPECT_EQ(ReadAll(dir_ / "notes.txt"), "first\r\nsecond\r\n");
  EXPECT_TRUE(notices.empty());
}

// A copy stopped while it holds the byte never lets it go: the append gives
// up after its wait as a locked file's append does (asked at once even with
// the silent retries, which the wait outlasted: no hang), and writes nothing
// unguarded; so does one whose lock the system refuses (a network folder's
// lock service that is down).
TEST_F(SharedAppendTest, AByteNeverLetGoOrALockRefusedFailsClearlyAndWritesNothing) {
  WriteAll(dir_ / "notes.txt", "first\r\n");
  const struct {
    const char* what;
    bool heldByAStoppedCopy;  // else the system refuses the lock
    Value lNoNew;
    const char* told;
  } cases[] = {
      {"held, asked", true, Value(), "Error 33 opening notes.txt"},
      {"held, silent retries", true, Value(true), "Error 33 opening notes.txt"},
      {"refused, asked", false, Value(), "Error 167 opening notes.txt"},
  };
  for (const auto& c : cases) {
    notices.clear();
    std::optional<libtest::HeldAppendByte> held;
    if (c.heldByAStoppedCopy) held.emplace(dir_ / "notes.txt", true);
    else rt::os::InjectIoFault(rt::os::IoFault::FailedBoundedLock, "notes.txt");
    std::atomic<bool> done = false, appended = true;
    std::thread appender([&] {
      std::string file = "notes.txt";
      appended = MyFileAppend(file, "second", {}, {}, c.lNoNew);
      done = true;
    });
    EXPECT_TRUE(rt::testing::AwaitTrue([&] { return bool(done); })) << c.what << ": still waiting";
    appender.join();
    EXPECT_FALSE(appended) << c.what;
    ASSERT_EQ(notices.size(), 1u) << c.what;
    EXPECT_EQ(notices[0][0], c.told) << c.what;
    EXPECT_EQ(ReadAll(dir_ / "notes.txt"), "first\r\n") << c.what;
    EXPECT_NE(ReadAll(dir_ / "VERUVERE.ZID").find(c.told), std::string::npos) << c.what << ": no problem report";
  }
}

}  // namespace
