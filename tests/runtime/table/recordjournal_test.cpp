// The record journal beside a table (runtime/table/recordjournal.h): which
// writes it holds, what a writer killed half-way through one leaves to the
// opens that stay and come, and a journal file no writer could have left.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>

#include "runtime/core/text.h"
#include "runtime/os/diskrecorder.h"
#include "runtime/table/lockrange.h"
#include "tabletest.h"
#include "tests/support/await.h"
#include "tests/support/childprocess.h"

namespace rt::table::test {
namespace {

constexpr int64_t kPage = 4096;
constexpr int kKilledExit = 88;

// Counts the record journals made while it is set.
class JournalCounter : public os::DiskRecorder {
 public:
  JournalCounter() { os::RecordDiskChanges(this); }
  ~JournalCounter() override { os::RecordDiskChanges(nullptr); }
  void record(const os::DiskChange& c) override {
    if (c.kind == os::DiskChange::Kind::kCreate && c.path.ends_with(".journal")) ++made;
  }
  int made = 0;
};

// Runs `act` just before each write of this process that `when` picks, while it is set.
class AtWrite : public os::DiskRecorder {
 public:
  using Pick = std::function<bool(const os::DiskChange&)>;
  AtWrite(Pick when, std::function<void(const os::DiskChange&)> act) : when_(std::move(when)), act_(std::move(act)) {
    os::RecordDiskChanges(this);
  }
  ~AtWrite() override { os::RecordDiskChanges(nullptr); }
  void record(const os::DiskChange& c) override {
    if (c.kind == os::DiskChange::Kind::kWrite && when_(c)) act_(c);
  }

 private:
  Pick when_;
  std::function<void(const os::DiskChange&)> act_;
};

// A write across a 4 KB page of a .dbf file (journalled by then).
bool AcrossPagesOfATable(const os::DiskChange& c) {
  return c.path.ends_with(".dbf") && c.offset / kPage != (c.offset + int64_t(c.bytes.size()) - 1) / kPage;
}

// The journal's write: its writer holds the journal lock and no record guard.
bool OfAJournal(const os::DiskChange& c) { return c.path.ends_with(".journal"); }

// Ends the process in the middle of write `c`: the bytes on its first page
// reach the file and the rest do not, as a kill that cuts the write short leaves them.
[[noreturn]] void KillBetweenPages(const os::DiskChange& c) {
  const int64_t firstPageEnd = (c.offset / kPage + 1) * kPage;
  const int fd = ::open(std::string(c.path).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0 || ::pwrite(fd, c.bytes.data(), size_t(firstPageEnd - c.offset), c.offset) != firstPageEnd - c.offset) {
    _exit(kKilledExit + 1);
  }
  _exit(kKilledExit);
}

// Whether a description waits for the record journal lock of the file with
// inode `inode` (/proc/locks lists each waiter after "->").
bool SomeoneWaitsForTheJournalLock(ino_t inode) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    const size_t waiter = line.find("->");
    if (waiter == std::string::npos) continue;
    std::istringstream fields(line.substr(waiter + 2));
    std::string kind, advisory, mode, pid, file;
    int64_t start = -1;
    fields >> kind >> advisory >> mode >> pid >> file >> start;
    if (file.ends_with(":" + std::to_string(inode)) && start == kRecordJournalLock) return true;
  }
  return false;
}

class RecordJournalTest : public TableTest {
 protected:
  // Table "j" of NAME C(`width`) with `count` records, record n named name(n), without an index.
  void makeTable(int width, int count) {
    create("j", {Field("NAME", "C", width)});
    ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, false, false));
    for (int n = 1; n <= count; ++n) {
      DbAppend();
      FieldPut(1, Value(name(n)));
    }
    DbCloseAll();
  }
  static std::string name(int n) { return "n" + std::to_string(n); }
  std::string journal() const { return path(".j.dbf.journal"); }
  // Record n's name as the area `alias` reads it.
  static std::string nameIn(const char* alias, int n) {
    DbSelectArea(Value(alias));
    DbGoto(n);
    return AllTrim(FieldGet(1).text());
  }
};

// A record is journalled when its bytes lie on two 4 KB pages, and only
// then: one byte on the first page or on the next is enough; a record that
// ends where a page ends or starts where one starts is one write for the disk.
TEST_F(RecordJournalTest, ARecordOnTwoPagesIsJournalledAndOneOnOneIsNot) {
  makeTable(16, 1000);  // records of 17 bytes from byte 65: record n at 65 + 17 (n - 1)
  struct Case {
    int record;
    const char* where;
    bool journalled;
  };
  const Case cases[] = {
      {478, "8174 to 8190", false},
      {479, "8191 to 8207: one byte on the first page", true},
      {719, "12271 to 12287: ends where a page ends", false},
      {720, "12288 to 12304: starts where a page starts", false},
      {959, "16351 to 16367", false},
      {960, "16368 to 16384: one byte on the next page", true},
  };
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, true, false));
  for (const Case& c : cases) {
    DbGoto(c.record);
    ASSERT_TRUE(RLock());
    JournalCounter counter;
    FieldPut(1, Value("changed"));
    DbCommit();
    EXPECT_EQ(c.journalled ? 1 : 0, counter.made) << "record " << c.record << " at " << c.where;
    DbUnlock();
  }
  EXPECT_TRUE(errors.empty()) << lastError();
}

// A writer killed between the two pages of its record's write leaves the
// record torn and its journal beside the table. A read-only open made then
// reads the record as it was; an open that stayed open the whole time puts it
// back under the journal lock before it journals its own write across a page,
// and from then on every open reads it as it was, until it is written again
// (even with the very bytes the tear left).
TEST_F(RecordJournalTest, ATornRecordADeadWriterLeftIsPutBackBeforeTheNextJournalledWrite) {
  makeTable(10, 800);  // records of 11 bytes from byte 65: 367 crosses 4096, 739 crosses 8192
  constexpr int kTorn = 367, kOther = 739;
  constexpr int64_t kTornAt = 65 + 11 * (kTorn - 1);
  const std::string before = ReadBytes(path("j.dbf"));
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), "STAYS", true, false));
  const int code = rt::testing::ExitCodeInChild([&] {
    if (!DbUseArea(true, {}, path("j"), "DIES", true, false)) _exit(1);
    DbGoto(kTorn);
    if (!RLock()) _exit(2);
    AtWrite kill(AcrossPagesOfATable, KillBetweenPages);
    FieldPut(1, Value("renamed"));
    DbCommit();
    _exit(3);
  });
  ASSERT_EQ(kKilledExit, code);
  const std::string torn = ReadBytes(path("j.dbf")).substr(size_t(kTornAt), 11);
  ASSERT_EQ(" rena" + before.substr(size_t(kTornAt) + 5, 6), torn) << "the first page's part only";
  ASSERT_TRUE(std::filesystem::exists(journal()));

  ASSERT_TRUE(DbUseArea(true, {}, path("j"), "READER", true, true)) << lastError();
  EXPECT_EQ(name(kTorn), nameIn("READER", kTorn)) << "a read-only open made after the kill";

  DbSelectArea(Value("STAYS"));
  DbGoto(kOther);
  ASSERT_TRUE(RLock());
  FieldPut(1, Value("other"));
  DbCommit();
  DbUnlock();
  EXPECT_FALSE(std::filesystem::exists(journal()));
  EXPECT_EQ(before.substr(size_t(kTornAt), 11), ReadBytes(path("j.dbf")).substr(size_t(kTornAt), 11))
      << "the torn record is put back on the disk";

  ASSERT_TRUE(DbUseArea(true, {}, path("j"), "LATER", true, true)) << lastError();
  for (const char* alias : {"STAYS", "READER", "LATER"}) {
    EXPECT_EQ(name(kTorn), nameIn(alias, kTorn)) << alias;
    EXPECT_EQ("other", nameIn(alias, kOther)) << alias;
  }

  DbSelectArea(Value("STAYS"));
  DbGoto(kTorn);
  ASSERT_TRUE(RLock());
  FieldPut(1, Value("rena"));
  DbCommit();
  DbUnlock();
  ASSERT_EQ(torn, ReadBytes(path("j.dbf")).substr(size_t(kTornAt), 11));
  DbSelectArea(Value("READER"));
  DbSkip(0);
  EXPECT_EQ("rena", nameIn("READER", kTorn)) << "written since with the tear's bytes";
  EXPECT_TRUE(errors.empty()) << lastError();
}

// Copies that journal at once take turns under the journal lock: none takes
// another's journal for a dead writer's (which would leave the other's write
// unjournalled, or refuse its own journal the name), and none is left behind.
TEST_F(RecordJournalTest, CopiesJournallingAtOnceNeverTakeEachOthersJournal) {
  makeTable(10, 800);  // records of 11 bytes from byte 65: 367 crosses 4096, 739 crosses 8192
  constexpr int kWriters = 3, kRounds = 10;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (!DbUseArea(true, {}, path("j"), {}, true, false)) _exit(1);
      for (int round = 0; round < kRounds; ++round) {
        DbGoto((round + w) % 2 ? 367 : 739);
        while (!RLock()) {
        }
        FieldPut(1, Value("w" + std::to_string(w) + "r" + std::to_string(round)));
        DbCommit();
        DbUnlock();
        if (!errors.empty()) _exit(2);
      }
      _exit(0);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << pid;
  }
  EXPECT_FALSE(std::filesystem::exists(journal()));
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, true, true));
  for (int n : {367, 739}) EXPECT_EQ('w', nameIn("J", n).front()) << n;
}

// A writer that comes while another copy journals waits for the journal lock
// before it looks for a dead writer's journal: the live one's stays.
TEST_F(RecordJournalTest, AWriterLooksForADeadWritersJournalOnlyUnderTheJournalLock) {
  makeTable(10, 800);  // records of 11 bytes from byte 65: 367 crosses 4096, 739 crosses 8192
  int go[2];
  ASSERT_EQ(0, pipe(go));
  const pid_t other = fork();
  if (other == 0) {
    ::close(go[1]);
    if (!DbUseArea(true, {}, path("j"), {}, true, false)) _exit(1);
    DbGoto(739);
    if (!RLock()) _exit(2);
    FieldPut(1, Value("other"));
    char byte = 0;
    if (::read(go[0], &byte, 1) != 1) _exit(3);
    DbCommit();
    _exit(errors.empty() ? 0 : 4);
  }
  ::close(go[0]);
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, true, false));
  DbGoto(367);
  ASSERT_TRUE(RLock());
  FieldPut(1, Value("mine"));
  struct stat table {};
  ASSERT_EQ(0, ::stat(path("j.dbf").c_str(), &table));
  bool waited = false, journalStayed = false;
  {
    AtWrite meanwhile(OfAJournal, [&](const os::DiskChange&) {
      if (::write(go[1], "g", 1) != 1) return;
      waited = rt::testing::AwaitTrue([&] { return SomeoneWaitsForTheJournalLock(table.st_ino); });
      journalStayed = std::filesystem::exists(journal());
    });
    DbCommit();
  }
  ::close(go[1]);
  int status = 0;
  waitpid(other, &status, 0);
  ASSERT_TRUE(waited) << "the other writer never waited for the journal lock";
  EXPECT_TRUE(journalStayed);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ("mine", nameIn("J", 367));
  DbSkip(0);
  EXPECT_EQ("other", nameIn("J", 739));
  EXPECT_TRUE(errors.empty()) << lastError();
}

// A journal file far longer than two images of a record (a sparse file of
// several GB) is not whole, and is taken for one cut short without being
// read: the open goes on in bounded memory, one that can write removes the
// file, a read-only one leaves it.
TEST_F(RecordJournalTest, AJournalOfSeveralGigabytesIsTakenForACutShortOneUnread) {
  makeTable(10, 400);
  constexpr uintmax_t kJournalBytes = uintmax_t(6) << 30;
  constexpr rlim_t kRoom = rlim_t(512) << 20;  // memory the open may take beyond what the process holds
  for (bool readOnly : {true, false}) {
    {
      std::FILE* file = std::fopen(journal().c_str(), "wb");
      ASSERT_NE(nullptr, file);
      std::fclose(file);
    }
    std::filesystem::resize_file(journal(), kJournalBytes);
    const int code = rt::testing::ExitCodeInChild([&] {
      long pages = 0;
      std::FILE* statm = std::fopen("/proc/self/statm", "r");
      if (!statm || std::fscanf(statm, "%ld", &pages) != 1) _exit(1);
      std::fclose(statm);
      const rlimit limit{rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + kRoom, RLIM_INFINITY};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(1);
      try {
        if (!DbUseArea(true, {}, path("j"), {}, true, readOnly)) _exit(2);
        DbGoto(367);
        _exit(AllTrim(FieldGet(1).text()) == name(367) && errors.empty() ? 0 : 3);
      } catch (const std::bad_alloc&) {
        _exit(4);
      }
    });
    EXPECT_EQ(0, code) << (readOnly ? "read-only" : "writable") << " open";
    EXPECT_EQ(readOnly, std::filesystem::exists(journal())) << (readOnly ? "read-only" : "writable") << " open";
  }
}

}  // namespace
}  // namespace rt::table::test
