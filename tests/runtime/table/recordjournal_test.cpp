// The record journal beside a table (runtime/table/recordjournal.h): which
// writes it holds, what a writer killed half-way through one leaves to the
// opens that stay and come, and a journal file no writer could have left.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>

#include "runtime/core/text.h"
#include "runtime/os/diskrecorder.h"
#include "runtime/os/filereplacer.h"
#include "runtime/table/lockrange.h"
#include "runtime/table/recordjournal.h"
#include "runtime/table/tablefault.h"
#include "tabletest.h"
#include "tests/support/await.h"
#include "tests/support/childprocess.h"
#include "xbasestandin.h"

namespace rt::table::test {
namespace {

constexpr int64_t kPage = 4096;
constexpr int kKilledExit = 88;

// Runs `act` just before each change of kind `kind` to a journal, while it is set.
class AtJournal : public os::DiskRecorder {
 public:
  AtJournal(os::DiskChange::Kind kind, std::function<void()> act) : kind_(kind), act_(std::move(act)) {
    os::RecordDiskChanges(this);
  }
  ~AtJournal() override { os::RecordDiskChanges(nullptr); }
  void record(const os::DiskChange& c) override {
    if (c.kind == kind_ && c.path.ends_with(".journal")) act_();
  }

 private:
  os::DiskChange::Kind kind_;
  std::function<void()> act_;
};

// Runs `act` as a journal is made, while it is set.
class AtCreate : public AtJournal {
 public:
  explicit AtCreate(std::function<void()> act) : AtJournal(os::DiskChange::Kind::kCreate, std::move(act)) {}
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

// Stops the process at the first change of kind `kind`, while it is set.
class StopsAt : public os::DiskRecorder {
 public:
  explicit StopsAt(os::DiskChange::Kind kind) : kind_(kind) { os::RecordDiskChanges(this); }
  ~StopsAt() override { os::RecordDiskChanges(nullptr); }
  void record(const os::DiskChange& c) override {
    if (c.kind == kind_) ::raise(SIGSTOP);
  }

 private:
  os::DiskChange::Kind kind_;
};

// Every change of this process, in order, as kind and name, while it is set.
class ChangesSeen : public os::DiskRecorder {
 public:
  ChangesSeen() { os::RecordDiskChanges(this); }
  ~ChangesSeen() override { os::RecordDiskChanges(nullptr); }
  void record(const os::DiskChange& c) override { seen.emplace_back(c.kind, std::string(c.path)); }
  // Where (kind, path) came first; seen.size() when never.
  size_t at(os::DiskChange::Kind kind, const std::string& path) const {
    return size_t(std::find(seen.begin(), seen.end(), std::pair(kind, path)) - seen.begin());
  }
  std::vector<std::pair<os::DiskChange::Kind, std::string>> seen;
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

bool SomeoneWaitsForTheJournalLock(ino_t inode) { return SomeoneWaitsForALockAt(inode, kRecordJournalLock); }


// The descriptor of this process's one open of `file`, -1 when none.
int DescriptorOf(const std::string& file) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == file) return std::stoi(entry.path().filename().string());
  }
  return -1;
}

// A stand-in for another xBase program, in a child: it waits for record n's
// lock (a process-owned lock, as such programs take), writes `record` over it
// whole and ends, letting go of the lock.
pid_t StandInWritesRecord(const std::string& table, uint32_t n, int64_t at, const std::string& record) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = ::open(table.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kRecordLockBase + n;
    lock.l_len = 1;
    if (fd < 0 || ::fcntl(fd, F_SETLKW, &lock) != 0) _exit(1);
    _exit(::pwrite(fd, record.data(), record.size(), at) == ssize_t(record.size()) ? 0 : 2);
  }
  return pid;
}

// Whether child `pid` ended (with exit code 0 when `ok` is given).
bool Ended(pid_t pid, bool* ok = nullptr) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) return false;
  if (ok) *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return true;
}

class RecordJournalTest : public TableTest {
 protected:
  // In makeTable(10, 800) records are 11 bytes from byte 65: kTorn crosses
  // byte 4096 and kOther byte 8192.
  static constexpr int kTorn = 367, kOther = 739;
  static constexpr int64_t kTornAt = 65 + 11 * (kTorn - 1), kOtherAt = 65 + 11 * (kOther - 1);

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
  // Table "j" of NAME C(10) and QTY N(8), record n holding name(n) and n, indexed on NAME.
  void makeIndexedTable(int count) {
    create("j", {Field("NAME", "C", 10), Field("QTY", "N", 8)});
    ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, false, false));
    for (int n = 1; n <= count; ++n) {
      DbAppend();
      FieldPut(1, Value(name(n)));
      FieldPut(2, Value(n));
    }
    ASSERT_TRUE(DbCreateIndex(path("j"), "NAME"));
    DbCloseAll();
  }
  // makeTable(10, 800), its folder and the table open to every user, for copies that become user nobody.
  void makeTableEveryUserMayUse() {
    makeTable(10, 800);
    ASSERT_EQ(0, ::chmod(path("").c_str(), 0777));
    ASSERT_EQ(0, ::chmod(path("j.dbf").c_str(), 0666));
  }
  static std::string name(int n) { return "n" + std::to_string(n); }
  std::string journal() const { return path(".j.dbf.journal"); }
  // makeTableEveryUserMayUse() with an index j.ntx on NAME left unsynced
  // (as a writer's first write of it leaves it) by a writer killed between
  // the pages of record kTorn, beside that writer's journal, which only its
  // owner may read.
  void makeIndexOutOfDateBesideAnUnreadableJournal() {
    makeTableEveryUserMayUse();
    ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, false, false));
    ASSERT_TRUE(DbCreateIndex(path("j"), "NAME"));
    DbCloseAll();
    ASSERT_EQ(0, ::chmod(path("j.ntx").c_str(), 0666));
    ASSERT_EQ(kKilledExit, killWriterOf(kTorn, "renamed"));
    std::string index = ReadBytes(path("j.ntx"));
    index[1021] = 1;
    WriteBytes(path("j.ntx"), index);
    ASSERT_EQ(0, ::chmod(journal().c_str(), 0600));
  }

  // Kills a writer of another open (shared, or exclusive) between the two
  // pages of its write of record n, whose name it changes to `rename`; the
  // writer's exit code.
  // `when`: kAsItsJournalGoes kills it later, once its write is whole and
  // synced, just before its journal goes. `table`: the table's path, when
  // not path("j").
  enum class Kill { kBetweenPages, kAsItsJournalGoes };
  int killWriterOf(int n, const std::string& rename, bool shared = true, Kill when = Kill::kBetweenPages,
                   const std::string& table = {}) {
    return rt::testing::ExitCodeInChild([&] {
      if (!DbUseArea(true, {}, table.empty() ? path("j") : table, "DIES", shared, false)) _exit(1);
      DbGoto(n);
      if (shared && !RLock()) _exit(2);
      std::optional<AtWrite> betweenPages;
      std::optional<AtJournal> asItGoes;
      if (when == Kill::kBetweenPages) {
        betweenPages.emplace(AcrossPagesOfATable, KillBetweenPages);
      } else {
        asItGoes.emplace(os::DiskChange::Kind::kRemove, [] { _exit(kKilledExit); });
      }
      FieldPut(1, Value(rename));
      DbCommit();
      _exit(3);
    });
  }
  // Forks a writer of record n that stops (SIGSTOP) once it journalled its
  // write and synced the journal's name, before it writes the record; its pid.
  pid_t writerStoppedAfterJournalling(int n) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (!DbUseArea(true, {}, path("j"), {}, true, false)) _exit(1);
      DbGoto(n);
      if (!RLock()) _exit(2);
      StopsAt stop(os::DiskChange::Kind::kSyncFolder);
      FieldPut(1, Value("renamed"));
      DbCommit();
      _exit(3);
    }
    return pid;
  }
  // The `size` bytes at `at` of the table on the disk.
  std::string onDisk(int64_t at, size_t size) const { return ReadBytes(path("j.dbf")).substr(size_t(at), size); }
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
    int made = 0;
    AtCreate counter([&] { ++made; });
    FieldPut(1, Value("changed"));
    DbCommit();
    EXPECT_EQ(c.journalled ? 1 : 0, made) << "record " << c.record << " at " << c.where;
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
  makeTable(10, 800);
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
// The first writer holds its journal's write until another waits for the
// journal lock, and only then are the others let go: they overlap.
TEST_F(RecordJournalTest, CopiesJournallingAtOnceNeverTakeEachOthersJournal) {
  makeTable(10, 800);  // records of 11 bytes from byte 65: 367 crosses 4096, 739 crosses 8192
  constexpr int kWriters = 3, kRounds = 10, kNoOverlap = 4;
  const ino_t table = InodeOf(path("j.dbf"));
  int start[2];
  ASSERT_EQ(0, pipe(start));
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      ::close(start[0 == w ? 0 : 1]);  // the first writer lets the others go
      if (!DbUseArea(true, {}, path("j"), {}, true, false)) _exit(1);
      char byte = 0;
      if (w > 0 && ::read(start[0], &byte, 1) != 1) _exit(3);
      bool overlapped = w > 0;
      // The first writer's first journal: the others start, and one of them comes to wait for it.
      AtWrite first(OfAJournal, [&](const os::DiskChange&) {
        if (overlapped) return;
        overlapped = true;
        const std::string go(kWriters - 1, 'g');
        if (::write(start[1], go.data(), go.size()) != ssize_t(go.size()) ||
            !rt::testing::AwaitTrue([&] { return SomeoneWaitsForTheJournalLock(table); })) {
          _exit(kNoOverlap);
        }
      });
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
  ::close(start[0]);
  ::close(start[1]);
  for (pid_t pid : writers) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << pid << ": " << status;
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

// A copy open when a writer died half-way through its record's write never
// shows the tear, nor commits it: an open that reads the record unlocked, one
// open read-only, and one that locks it read it as it was; a record or file
// lock puts it back on the disk as it is taken, and the holder's change is
// stored over the old image, where a seek of its key finds it.
TEST_F(RecordJournalTest, CopiesOpenWhenAWriterDiedNeitherReadNorCommitTheTear) {
  // Records of 19 bytes from byte 97: 211 runs from 4087 to 4105, its flag and
  // the first 8 bytes of its name on one page, the rest and its QTY on the next.
  constexpr int kWideTorn = 211;
  constexpr int64_t kWideTornAt = 97 + 19 * (kWideTorn - 1);
  struct Case {
    const char* lock;
    bool (*take)();
  };
  const Case cases[] = {{"a record lock", [] { return RLock(); }}, {"the file lock", [] { return FLock(); }}};
  for (const Case& c : cases) {
    makeIndexedTable(400);
    const std::string before = ReadBytes(path("j.dbf"));
    ASSERT_TRUE(DbUseArea(true, {}, path("j"), "B", true, false));
    ASSERT_TRUE(OrdListAdd(path("j")));
    ASSERT_TRUE(DbUseArea(true, {}, path("j"), "C", true, true));
    for (const char* alias : {"B", "C"}) ASSERT_EQ(name(kWideTorn), nameIn(alias, kWideTorn)) << alias << " before";
    ASSERT_EQ(kKilledExit, killWriterOf(kWideTorn, "RENAMEDXYZ")) << c.lock;
    ASSERT_EQ(" RENAMEDX  ", onDisk(kWideTornAt, 11)) << c.lock << ": the first page's part only";

    for (const char* alias : {"B", "C"}) {
      DbSelectArea(Value(alias));
      DbSkip(0);
      EXPECT_EQ(name(kWideTorn), nameIn(alias, kWideTorn)) << c.lock << ": " << alias << " unlocked";
      EXPECT_EQ(kWideTorn, FieldGet(2).num()) << c.lock << ": " << alias << " unlocked";
    }
    DbSelectArea(Value("B"));
    DbGoto(kWideTorn);
    ASSERT_TRUE(c.take()) << c.lock;
    EXPECT_EQ(before.substr(size_t(kWideTornAt), 19), onDisk(kWideTornAt, 19)) << c.lock << ": put back as it is taken";
    EXPECT_FALSE(std::filesystem::exists(journal())) << c.lock;
    EXPECT_EQ(name(kWideTorn), AllTrim(FieldGet(1).text())) << c.lock << ": locked";
    FieldPut(2, Value(FieldGet(2).num() + 1));
    DbCommit();
    DbUnlock();

    std::string expected = before;
    expected.replace(size_t(kWideTornAt) + 11, 8, "     212");
    EXPECT_TRUE(expected.substr(97) == ReadBytes(path("j.dbf")).substr(97)) << c.lock << ": the old image with the change";
    DbSelectArea(Value("B"));
    EXPECT_TRUE(DbSeek(Value(PadR(name(kWideTorn), 10)))) << c.lock;
    EXPECT_EQ(kWideTorn, RecNo()) << c.lock;
    DbSelectArea(Value("C"));
    DbSkip(0);
    DbGoto(kWideTorn);
    EXPECT_EQ(212, FieldGet(2).num()) << c.lock << ": C reads the commit";
    EXPECT_TRUE(errors.empty()) << c.lock << ": " << lastError();
    DbCloseAll();
  }
}

// The put-back of a torn record holds the record's lock and its guard from
// its look at the record to its write: another program that comes to write
// the record in between waits for the lock, and its write, made after, stands.
TEST_F(RecordJournalTest, ATornRecordIsPutBackUnderItsLockSoAnotherProgramsWriteStands) {
  makeTable(10, 800);
  const std::string before = ReadBytes(path("j.dbf")), theirs = " " + PadR("theirs", 10);
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), "STAYS", true, false));
  ASSERT_EQ(kKilledExit, killWriterOf(kTorn, "renamed"));
  const ino_t table = InodeOf(path("j.dbf"));
  bool lockHeld = false, guardHeld = false, standInCame = false;
  pid_t standIn = -1;
  {
    AtWrite putBack(
        [&](const os::DiskChange& c) { return c.path.ends_with("j.dbf") && c.offset == kTornAt && standIn < 0; },
        [&](const os::DiskChange&) {
          {
            os::File other = os::File::Open(path("j.dbf"), true);
            lockHeld = !other.tryLock(kRecordLockBase + kTorn, 1, LockKind::Write);
            guardHeld = !other.tryLock(kRecordGuardBase + kTorn, 1, LockKind::Read);
          }
          standIn = StandInWritesRecord(path("j.dbf"), kTorn, kTornAt, theirs);
          standInCame = rt::testing::AwaitTrue(
              [&] { return SomeoneWaitsForALockAt(table, kRecordLockBase + kTorn) || Ended(standIn); });
        });
    DbGoto(kOther);
    ASSERT_TRUE(RLock());
    FieldPut(1, Value("other"));
    DbCommit();
    DbUnlock();
  }
  ASSERT_GT(standIn, 0) << "the torn record was never put back";
  bool wrote = false;
  EXPECT_TRUE(rt::testing::AwaitTrue([&] { return Ended(standIn, &wrote); })) << "the stand-in never got the lock";
  EXPECT_TRUE(wrote);
  EXPECT_TRUE(standInCame);
  EXPECT_TRUE(lockHeld) << "the record's lock, at the put-back";
  EXPECT_TRUE(guardHeld) << "the record's guard, at the put-back";
  EXPECT_EQ(theirs, onDisk(kTornAt, 11)) << "the other program's write stands";
  EXPECT_FALSE(std::filesystem::exists(journal()));
  EXPECT_EQ("theirs", (DbSkip(0), nameIn("STAYS", kTorn)));
  EXPECT_EQ("other", nameIn("STAYS", kOther));
  EXPECT_TRUE(errors.empty()) << lastError();
}

// A torn record another program holds the lock of is left to it, journal
// and all: until it writes, reads show the record as it was, and a write of
// another record across a page, whose journal would take the name, is
// refused, naming the record, and writes nothing. The program's write makes
// the record whole; the next write drops the journal, while the program still
// holds the record, and goes on.
TEST_F(RecordJournalTest, ATornRecordAnotherProgramHoldsIsLeftForItsWrite) {
  makeTable(10, 800);
  const std::string before = ReadBytes(path("j.dbf")), theirs = " " + PadR("theirs", 10);
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), "STAYS", true, false));
  ASSERT_EQ(kKilledExit, killWriterOf(kTorn, "renamed"));
  const std::string torn = onDisk(kTornAt, 11);
  int locked[2], go[2];
  ASSERT_EQ(0, pipe(locked));
  ASSERT_EQ(0, pipe(go));
  const pid_t other = fork();
  if (other == 0) {
    ::close(locked[0]);
    ::close(go[1]);
    const int fd = ::open(path("j.dbf").c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kRecordLockBase + kTorn;
    lock.l_len = 1;
    char byte = 0;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0 || ::write(locked[1], "l", 1) != 1 || ::read(go[0], &byte, 1) != 1) {
      _exit(1);
    }
    if (::pwrite(fd, theirs.data(), theirs.size(), kTornAt) != ssize_t(theirs.size()) || ::write(locked[1], "w", 1) != 1) {
      _exit(2);
    }
    _exit(::read(go[0], &byte, 1) == 1 ? 0 : 3);  // still holding the lock until then
  }
  ::close(locked[1]);
  ::close(go[0]);
  // Whatever this test meets, the stand-in hears its end and ends too.
  struct Closes {
    int fd;
    ~Closes() { ::close(fd); }
  } closes[] = {{locked[0]}, {go[1]}};
  char byte = 0;
  ASSERT_EQ(1, ::read(locked[0], &byte, 1));

  EXPECT_EQ(name(kTorn), (DbSkip(0), nameIn("STAYS", kTorn))) << "read as it was";
  DbGoto(kOther);
  ASSERT_TRUE(RLock());
  FieldPut(1, Value("mine"));
  DbCommit();
  ASSERT_EQ(1u, errors.size()) << "the write across a page is refused";
  EXPECT_EQ(gen::kLock, errors[0]->genCode);
  EXPECT_NE(std::string::npos, errors[0]->description.find("record 367")) << errors[0]->description;
  EXPECT_EQ(torn, onDisk(kTornAt, 11)) << "left to the holder";
  EXPECT_EQ(before.substr(size_t(kOtherAt), 11), onDisk(kOtherAt, 11)) << "nothing written";
  EXPECT_TRUE(std::filesystem::exists(journal()));

  ASSERT_EQ(1, ::write(go[1], "g", 1));
  ASSERT_EQ(1, ::read(locked[0], &byte, 1)) << "the other program's write";
  errors.clear();
  DbCommit();
  DbUnlock();
  EXPECT_TRUE(errors.empty()) << "while it holds the record it wrote whole: " << lastError();
  ASSERT_EQ(1, ::write(go[1], "g", 1));
  int status = 0;
  waitpid(other, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(theirs, onDisk(kTornAt, 11));
  EXPECT_EQ(" " + PadR("mine", 10), onDisk(kOtherAt, 11));
  EXPECT_FALSE(std::filesystem::exists(journal()));
}

// Runs `call` in a child process: its exit code, 0 when it answered within
// a second, kHung when it had not within the patience.
int AnswersWithinASecond(const std::function<void()>& call) {
  return ExitCodeOfChild([&] {
    const auto began = std::chrono::steady_clock::now();
    call();
    return std::chrono::steady_clock::now() - began < std::chrono::seconds(1) ? 0 : 1;
  });
}

// A copy that locks a record while a dead writer's journal is there and
// another copy holds the journal lock does not wait for it, nor holds the
// torn record unput back: RLock, DbRLock and FLock, which cover it, are
// refused at once as a held lock is, writing nothing; a record the journal
// does not hold is locked, and reads as it is. The holder's next journalled
// write, never refused by the locker, puts the record back, and the lock is
// then taken.
TEST_F(RecordJournalTest, ALockOnATornRecordAnotherCopyMaySettleIsRefusedWithoutWaiting) {
  makeTable(10, 800);
  const std::string before = ReadBytes(path("j.dbf"));
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), "STAYS", true, false));
  ASSERT_EQ(kKilledExit, killWriterOf(kTorn, "renamed"));
  const std::string torn = onDisk(kTornAt, 11);
  // The journal lock taken through this open's own description: its next
  // lock and write go on under it, as a writer's that holds it would.
  const int stays = DescriptorOf(path("j.dbf"));
  ASSERT_GE(stays, 0);
  struct flock journalLock {};
  journalLock.l_type = F_WRLCK;
  journalLock.l_whence = SEEK_SET;
  journalLock.l_start = kRecordJournalLock;
  journalLock.l_len = 1;
  ASSERT_EQ(0, ::fcntl(stays, F_OFD_SETLK, &journalLock));
  const struct {
    const char* call;
    bool (*take)();
  } refused[] = {{"RLock", [] { return (DbGoto(kTorn), RLock()); }},
                 {"DbRLock", [] { return DbRLock(Value(kTorn)); }},
                 {"FLock", [] { return FLock(); }}};
  for (const auto& c : refused) {
    EXPECT_EQ(0, AnswersWithinASecond([&] {
      if (!DbUseArea(true, {}, path("j"), "LOCKER", true, false)) _exit(1);
      if (c.take()) _exit(2);
      if (!os::File::Open(path("j.dbf"), true).tryLock(kRecordLockBase + kTorn, 1, LockKind::Write)) _exit(3);
      DbGoto(kOther);
      if (!RLock() || nameIn("LOCKER", kOther) != name(kOther) || !errors.empty()) _exit(4);
    })) << c.call;
    EXPECT_TRUE(std::filesystem::exists(journal())) << c.call;
    EXPECT_EQ(torn, onDisk(kTornAt, 11)) << c.call;
  }
  DbSelectArea(Value("STAYS"));
  DbGoto(kOther);
  ASSERT_TRUE(RLock());
  FieldPut(1, Value("mine"));
  DbCommit();
  DbUnlock();
  EXPECT_TRUE(errors.empty()) << lastError();
  EXPECT_EQ(before.substr(size_t(kTornAt), 11), onDisk(kTornAt, 11));
  EXPECT_FALSE(std::filesystem::exists(journal()));
  EXPECT_EQ("mine", nameIn("STAYS", kOther));
  journalLock.l_type = F_UNLCK;
  ASSERT_EQ(0, ::fcntl(stays, F_OFD_SETLK, &journalLock));
  for (const auto& c : refused) {
    EXPECT_EQ(0, ExitCodeOfChild([&] {
      if (!DbUseArea(true, {}, path("j"), "LOCKER", true, false)) return 1;
      return c.take() && nameIn("LOCKER", kTorn) == name(kTorn) && errors.empty() ? 0 : 2;
    })) << c.call << ", once put back";
  }
}

// An exclusive open writes its last record with the end mark after it, and
// journals both: a whole journal of such a write, left by a writer killed
// between its pages, is read. A read-only open reads the record as it was;
// the next open that can write puts it back, end mark and all.
TEST_F(RecordJournalTest, AnExclusiveOpensLastRecordTornWithItsEndMarkIsPutBack) {
  makeTable(10, 367);  // records of 11 bytes from byte 65: the last runs from 4092 to 4102, the end mark at 4103
  constexpr int kLast = 367;
  constexpr int64_t kLastAt = 65 + 11 * (kLast - 1);
  const std::string before = ReadBytes(path("j.dbf"));
  ASSERT_EQ(kKilledExit, killWriterOf(kLast, "renamed", false));
  ASSERT_EQ(16u + 2 * (11 + 1) + 4, std::filesystem::file_size(journal())) << "images of the record and its end mark";
  ASSERT_NE(before.substr(size_t(kLastAt), 12), onDisk(kLastAt, 12));

  ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, false, true));
  EXPECT_EQ(name(kLast), nameIn("J", kLast)) << "read-only";
  DbCloseAll();
  EXPECT_TRUE(std::filesystem::exists(journal()));
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, false, false));
  EXPECT_EQ(name(kLast), nameIn("J", kLast)) << "put back";
  DbCloseAll();
  EXPECT_FALSE(std::filesystem::exists(journal()));
  EXPECT_TRUE(before == ReadBytes(path("j.dbf")));
  EXPECT_TRUE(errors.empty()) << lastError();
}

// A writer killed once its write across a page was whole and synced, just
// before its journal went, left nothing torn: every settle after it keeps
// the new bytes, and every read shows them. Among them the last record of an
// exclusive open, whose journal's images hold the end mark after it.
TEST_F(RecordJournalTest, ARecordWrittenWholeIsNeverPutBack) {
  const struct {
    const char* what;
    int count;  // of records in the table
    bool shared;
  } writers[] = {
      {"a shared open's record", 800, true},
      {"an exclusive open's last record", kTorn, false},
  };
  // Each settle runs in an area "J" opened before the writer was killed
  // (shared and writable), or in one of its own it opens after it.
  const struct {
    const char* what;
    bool openedBefore;
    std::function<void()> settle;
  } settles[] = {
      {"a read-only open", false, [this] { ASSERT_TRUE(DbUseArea(true, {}, path("j"), "J", true, true)); }},
      {"a shared open for writing", false, [this] { ASSERT_TRUE(DbUseArea(true, {}, path("j"), "J", true, false)); }},
      {"an exclusive open for writing", false,
       [this] { ASSERT_TRUE(DbUseArea(true, {}, path("j"), "J", false, false)); }},
      {"RLock", true, [] { ASSERT_TRUE((DbGoto(kTorn), RLock())); }},
      {"FLock", true, [] { ASSERT_TRUE(FLock()); }},
  };
  for (const auto& w : writers) {
    for (const auto& s : settles) {
      if (s.openedBefore && !w.shared) continue;
      const std::string what = std::string(w.what) + ", " + s.what;
      makeTable(10, w.count);
      if (s.openedBefore) {
        ASSERT_TRUE(DbUseArea(true, {}, path("j"), "J", true, false));
      }
      ASSERT_EQ(kKilledExit, killWriterOf(kTorn, "renamed", w.shared, Kill::kAsItsJournalGoes)) << what;
      ASSERT_TRUE(std::filesystem::exists(journal())) << what;
      const std::string written = ReadBytes(path("j.dbf"));
      if (s.openedBefore) DbSelectArea(Value("J"));
      s.settle();
      EXPECT_EQ("renamed", nameIn("J", kTorn)) << what;
      EXPECT_TRUE(written == ReadBytes(path("j.dbf"))) << what;
      EXPECT_TRUE(errors.empty()) << what << ": " << lastError();
      DbCloseAll();
      errors.clear();
      std::filesystem::remove(journal());
    }
  }
}

// What has the journal's name but is no regular file is no journal: the
// write that needs the name removes it, never following a link, and goes on,
// as does an open for writing. A link's target stays as it was.
TEST_F(RecordJournalTest, WhatHasTheJournalsNameButIsNoFileIsRemovedUnfollowed) {
  makeTable(10, 800);  // records of 11 bytes from byte 65: 367 crosses 4096
  constexpr int kRecord = 367;
  constexpr int64_t kRecordAt = 65 + 11 * (kRecord - 1);
  const std::string kept = path("kept"), nowhere = path("nowhere");
  WriteBytes(kept, "not to be touched");
  struct Case {
    const char* what;
    std::function<int(const std::string&)> make;
  };
  const Case cases[] = {
      {"a pipe", [](const std::string& at) { return ::mkfifo(at.c_str(), 0644); }},
      {"a link to nothing", [&](const std::string& at) { return ::symlink(nowhere.c_str(), at.c_str()); }},
      {"a link to a file", [&](const std::string& at) { return ::symlink(kept.c_str(), at.c_str()); }},
      {"a folder", [](const std::string& at) { return ::mkdir(at.c_str(), 0755); }},
  };
  const auto there = [&] { return std::filesystem::symlink_status(journal()).type() != std::filesystem::file_type::not_found; };
  for (const Case& c : cases) {
    ASSERT_TRUE(DbUseArea(true, {}, path("j"), "WRITER", true, false));
    DbGoto(kRecord);
    ASSERT_TRUE(RLock());
    ASSERT_EQ(0, c.make(journal())) << c.what;
    FieldPut(1, Value(c.what));
    DbCommit();
    DbUnlock();
    EXPECT_TRUE(errors.empty()) << c.what << ": " << lastError();
    EXPECT_EQ(" " + PadR(c.what, 10).substr(0, 10), onDisk(kRecordAt, 11)) << c.what;
    EXPECT_FALSE(there()) << c.what;

    ASSERT_EQ(0, c.make(journal())) << c.what;
    ASSERT_TRUE(DbUseArea(true, {}, path("j"), "LATER", true, false)) << c.what << ": " << lastError();
    EXPECT_FALSE(there()) << c.what << ", at an open";
    EXPECT_FALSE(std::filesystem::exists(nowhere)) << c.what;
    EXPECT_EQ("not to be touched", ReadBytes(kept)) << c.what;
    DbCloseAll();
    errors.clear();
  }
}

// A regular file at the journal's name that this user cannot read may be a
// dead writer's journal: a write that needs the name, by a copy that held its
// record's lock before the file came, fails, naming the file and what to do,
// and writes nothing; a lock on another record the file may hold (one across
// a page) is refused. The tests run as root, whom no mode keeps from reading,
// so the writer is a child that becomes user nobody.
TEST_F(RecordJournalTest, AJournalThisUserCannotReadFailsTheWriteWithWhatToDo) {
  makeTable(10, 800);  // records of 11 bytes from byte 65: 367 crosses 4096
  constexpr int kRecord = 367;
  constexpr int64_t kRecordAt = 65 + 11 * (kRecord - 1);
  constexpr uid_t kNobody = 65534;
  const std::string before = ReadBytes(path("j.dbf"));
  ASSERT_EQ(0, ::chmod(path("j.dbf").c_str(), 0666));
  ASSERT_EQ(0, ::chmod(path("").c_str(), 0777));
  int locked[2], go[2];
  ASSERT_EQ(0, pipe(locked));
  ASSERT_EQ(0, pipe(go));
  Child writer([&] {
    ::close(locked[0]);
    ::close(go[1]);
    char byte = 0;
    if (::getuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 1;
    if (!DbUseArea(true, {}, path("j"), {}, true, false)) return 3;
    DbGoto(kRecord);
    if (!RLock() || ::write(locked[1], "l", 1) != 1 || ::read(go[0], &byte, 1) != 1) return 4;
    if (::access(journal().c_str(), R_OK) == 0) return 2;
    if (DbRLock(Value(kOther))) return 7;
    FieldPut(1, Value("mine"));
    DbCommit();
    if (errors.size() != 1 || errors[0]->fileName != journal()) return 5;
    const std::string& says = errors[0]->description;
    if (says.find("cannot be read") == std::string::npos || says.find("make it readable") == std::string::npos) {
      return 6;
    }
    return 0;
  });
  ::close(locked[1]);
  ::close(go[0]);
  char byte = 0;
  ASSERT_EQ(1, ::read(locked[0], &byte, 1));
  WriteBytes(journal(), "RECJ, or anything");
  ASSERT_EQ(0, ::chmod(journal().c_str(), 0));
  ASSERT_EQ(1, ::write(go[1], "g", 1));
  EXPECT_EQ(0, writer.exitCode());
  ::close(locked[0]);
  ::close(go[1]);
  EXPECT_EQ(before.substr(size_t(kRecordAt), 11), onDisk(kRecordAt, 11));
  EXPECT_TRUE(std::filesystem::exists(journal()));
}

// A journal has the table's permission bits, whatever the writer's umask:
// whoever may write the table may read a dead writer's journal and put its
// record back.
TEST_F(RecordJournalTest, AJournalHasTheTablesPermissionBits) {
  makeTable(10, 800);  // records of 11 bytes from byte 65: 367 crosses 4096
  for (mode_t mode : {mode_t(0660), mode_t(0664)}) {
    ASSERT_EQ(0, ::chmod(path("j.dbf").c_str(), mode));
    ASSERT_EQ(kKilledExit, rt::testing::ExitCodeInChild([&] {
                ::umask(077);
                _exit(killWriterOf(367, "renamed"));
              }));
    struct stat made {};
    ASSERT_EQ(0, ::stat(journal().c_str(), &made));
    EXPECT_EQ(mode, made.st_mode & 0777);
    ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, true, false));
    EXPECT_EQ(name(367), nameIn("J", 367));
    DbCloseAll();
    EXPECT_FALSE(std::filesystem::exists(journal()));
  }
  EXPECT_TRUE(errors.empty()) << lastError();
}

// Becomes, as the tests run as root, user `uid` of group `group` and of
// `alsoOf` beside it, with the group-sharing umask; false when it cannot.
bool BecomeUser(uid_t uid, gid_t group, gid_t alsoOf) {
  ::umask(002);
  return ::getuid() != 0 ||
         (::setgroups(1, &alsoOf) == 0 && ::setgid(group) == 0 && ::setuid(uid) == 0);
}

// A table shared through its group (files 0660 of group G, its folder 0770
// and not set-group-id) by two users whose own groups are others: the
// journal one leaves as it dies has the table's group, so the other reads the
// torn record as it was, and commits writes across pages after it.
TEST_F(RecordJournalTest, AMemberOfTheTablesGroupReadsAnotherMembersJournal) {
  constexpr gid_t kShared = 64100;
  constexpr uid_t kFirst = 64101, kSecond = 64102;
  makeTable(10, 800);
  ASSERT_EQ(0, ::chown(path("j.dbf").c_str(), 0, kShared));
  ASSERT_EQ(0, ::chmod(path("j.dbf").c_str(), 0660));
  ASSERT_EQ(0, ::chown(path("").c_str(), 0, kShared));
  ASSERT_EQ(0, ::chmod(path("").c_str(), 0770));
  ASSERT_EQ(kKilledExit, rt::testing::ExitCodeInChild([&] {
              if (!BecomeUser(kFirst, kFirst, kShared)) _exit(1);
              _exit(killWriterOf(kTorn, "renamed"));
            }));
  struct stat made {};
  ASSERT_EQ(0, ::stat(journal().c_str(), &made));
  EXPECT_EQ(kShared, made.st_gid);
  EXPECT_EQ(0660u, made.st_mode & 0777);
  EXPECT_EQ(0, rt::testing::ExitCodeInChild([&] {
    if (!BecomeUser(kSecond, kSecond, kShared)) _exit(1);
    if (!DbUseArea(true, {}, path("j"), "READER", true, true)) _exit(2);
    if (nameIn("READER", kTorn) != name(kTorn) || !errors.empty()) _exit(3);
    if (!DbUseArea(true, {}, path("j"), "WRITER", true, false)) _exit(4);
    for (int n : {kTorn, kOther}) {
      DbGoto(n);
      if (!RLock()) _exit(5);
      FieldPut(1, Value("second"));
      DbCommit();
      DbUnlock();
    }
    _exit(errors.empty() ? 0 : 6);
  }));
  EXPECT_EQ(" " + PadR("second", 10), onDisk(kTornAt, 11));
  EXPECT_EQ(" " + PadR("second", 10), onDisk(kOtherAt, 11));
  EXPECT_FALSE(std::filesystem::exists(journal()));
}

// Where the system refuses to give the journal the table's mode or group (a
// share whose files show a fixed owner), the journal stays as it was made
// and the write goes on.
TEST_F(RecordJournalTest, ARefusedModeOrGroupLeavesTheJournalAsMadeAndTheWriteGoesOn) {
  makeTable(10, 800);
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, true, false));
  for (int n : {kTorn, kOther}) {
    os::InjectIoFault(os::IoFault::RefusedOwnership, ".journal", 0, 2);  // its group and its mode
    DbGoto(n);
    ASSERT_TRUE(RLock());
    FieldPut(1, Value("refused"));
    DbCommit();
    DbUnlock();
    EXPECT_FALSE(os::TakeInjectedFault(journal(), os::IoStep::Ownership)) << n << ": the journal's group or mode was never set";
    os::ClearIoFaults();
    EXPECT_TRUE(errors.empty()) << n << ": " << lastError();
    EXPECT_EQ(" " + PadR("refused", 10), onDisk(n == kTorn ? kTornAt : kOtherAt, 11)) << n;
  }
  EXPECT_FALSE(std::filesystem::exists(journal()));
}

// A copy that cannot read the journal a writer left as it died, or cannot
// search the table's folder for it, never shows a torn record as data: a
// read of a record a journal may hold (one across a page) fails as the write
// does, naming what to make readable; a record on one page reads as it is.
// The copy opened the table as root and then became user nobody.
TEST_F(RecordJournalTest, ACopyThatCannotReadTheJournalFailsReadsOfRecordsItMayHold) {
  constexpr uid_t kNobody = 65534;
  constexpr int kOnOnePage = kTorn + 1;
  struct Case {
    const char* what;
    std::function<int()> hide;
    std::string named;  // the file the error names
    const char* says;
  };
  const Case cases[] = {
      {"an unreadable journal", [&] { return ::chmod(journal().c_str(), 0600); }, journal(), "make it readable"},
      {"a folder that cannot be searched", [&] { return ::chmod(path("").c_str(), 0700); },
       std::filesystem::path(path("")).parent_path().string(), "make it searchable"},
  };
  for (const Case& c : cases) {
    makeTableEveryUserMayUse();
    int opened[2], go[2];
    ASSERT_EQ(0, pipe(opened));
    ASSERT_EQ(0, pipe(go));
    Child copy([&] {
      ::close(opened[0]);
      ::close(go[1]);
      char byte = 0;
      if (!DbUseArea(true, {}, path("j"), "READER", true, true) || !DbUseArea(true, {}, path("j"), "WRITER", true, false) ||
          ::write(opened[1], "o", 1) != 1 || ::read(go[0], &byte, 1) != 1 || ::setuid(kNobody) != 0) {
        return 1;
      }
      for (const char* alias : {"READER", "WRITER"}) {
        errors.clear();
        DbSelectArea(Value(alias));
        DbSkip(0);  // what it read before the writer died is read again
        if (nameIn(alias, kOnOnePage) != name(kOnOnePage) || !errors.empty()) return 2;
        nameIn(alias, kTorn);
        if (errors.size() != 1 || errors[0]->genCode != gen::kRead || errors[0]->fileName != c.named ||
            errors[0]->description.find("cannot be read") == std::string::npos ||
            errors[0]->description.find(c.says) == std::string::npos) {
          return 3;
        }
      }
      errors.clear();
      DbGoto(kOther);
      if (!RLock()) return 4;
      FieldPut(1, Value("mine"));
      DbCommit();
      return errors.size() == 1 && errors[0]->fileName == c.named ? 0 : 5;
    });
    ::close(opened[1]);
    ::close(go[0]);
    char byte = 0;
    ASSERT_EQ(1, ::read(opened[0], &byte, 1)) << c.what;
    ASSERT_EQ(kKilledExit, killWriterOf(kTorn, "renamed")) << c.what;
    const std::string torn = onDisk(kTornAt, 11);
    ASSERT_EQ(0, c.hide()) << c.what;
    ASSERT_EQ(1, ::write(go[1], "g", 1));
    EXPECT_EQ(0, copy.exitCode()) << c.what;
    ::close(opened[0]);
    ::close(go[1]);
    ASSERT_EQ(0, ::chmod(path("").c_str(), 0777));
    EXPECT_EQ(torn, onDisk(kTornAt, 11)) << c.what;
    std::filesystem::remove(journal());
  }
}

// A writer whose umask keeps others from reading what it makes has its
// journal readable only once it gave it the table's mode: another user's read
// meanwhile, which meets the journal empty, reads on as if none were there.
TEST_F(RecordJournalTest, AJournalJustMadeThatOthersCannotReadYetFailsNoRead) {
  constexpr uid_t kNobody = 65534;
  makeTableEveryUserMayUse();
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, true, false));
  DbGoto(kTorn);
  ASSERT_TRUE(RLock());
  const mode_t umask = ::umask(077);
  int reader = -1;
  {
    AtCreate made([&] {
      reader = ExitCodeOfChild([&] {
        if (::setuid(kNobody) != 0 || ::access(journal().c_str(), R_OK) == 0) return 1;
        if (!DbUseArea(true, {}, path("j"), "READER", true, true)) return 2;
        return nameIn("READER", kOther) == name(kOther) && errors.empty() ? 0 : 3;
      });
    });
    FieldPut(1, Value("mine"));
    DbCommit();
  }
  ::umask(umask);
  EXPECT_EQ(0, reader);
  EXPECT_TRUE(errors.empty()) << lastError();
}

// An exclusive open that cannot read a dead writer's journal cannot settle
// it at its open: its reads of a record the journal may hold fail as a
// shared open's do, though nobody else writes.
TEST_F(RecordJournalTest, AnExclusiveOpenThatCannotSettleTheJournalFailsReadsOfRecordsItMayHold) {
  constexpr uid_t kNobody = 65534;
  makeTableEveryUserMayUse();
  ASSERT_EQ(kKilledExit, killWriterOf(kTorn, "renamed"));
  ASSERT_EQ(0, ::chmod(journal().c_str(), 0600));
  EXPECT_EQ(0, ExitCodeOfChild([&] {
    if (::setuid(kNobody) != 0 || !DbUseArea(true, {}, path("j"), {}, false, false)) return 1;
    if (nameIn("J", kTorn + 1) != name(kTorn + 1) || !errors.empty()) return 2;
    nameIn("J", kTorn);
    return errors.size() == 1 && errors[0]->genCode == gen::kRead && errors[0]->fileName == journal() ? 0 : 3;
  }));
  EXPECT_TRUE(std::filesystem::exists(journal()));
}

// A lock taken while a dead writer's journal is there, whose settling puts
// the torn record back, stays this open's: another copy cannot take it.
TEST_F(RecordJournalTest, ALockWhoseTakingSettlesTheJournalStaysHeld) {
  const struct {
    const char* lock;
    bool (*take)();
  } cases[] = {{"a record lock", [] { return RLock(); }}, {"the file lock", [] { return FLock(); }}};
  for (const auto& c : cases) {
    makeTable(10, 800);
    ASSERT_TRUE(DbUseArea(true, {}, path("j"), "STAYS", true, false));
    ASSERT_EQ(kKilledExit, killWriterOf(kTorn, "renamed")) << c.lock;
    DbGoto(kTorn);
    ASSERT_TRUE(c.take()) << c.lock;
    EXPECT_FALSE(std::filesystem::exists(journal())) << c.lock << ": settled";
    os::File other = os::File::Open(path("j.dbf"), true);
    EXPECT_FALSE(other.tryLock(kRecordLockBase + kTorn, 1, LockKind::Write)) << c.lock;
    DbCloseAll();
  }
  EXPECT_TRUE(errors.empty()) << lastError();
}


// Lock calls and an open for writing are tries, which a copy stopped in the
// middle of its work keeps from nothing: a writer stopped after journalling
// (holding the journal lock, the record's and its guard), and a read-only copy
// stopped inside its block read beside a dead writer's journal (holding the
// guards the torn record's put-back needs). RLock, DbRLock and FLock of
// another copy, and a writable open, each answer within a second; the torn
// record reads as it was meanwhile, its lock is refused, and it goes back
// once the reader is gone.
TEST_F(RecordJournalTest, LockCallsAndAnOpenAnswerWithinASecondBesideAStoppedCopy) {
  const auto stoppedWriter = [&] { return writerStoppedAfterJournalling(kTorn); };
  const auto stoppedReader = [&] {
    if (killWriterOf(kTorn, "renamed") != kKilledExit) return pid_t(-1);
    const pid_t pid = fork();
    if (pid == 0) {
      // The guards of the records of the block that holds the torn one, as a reader's.
      const int fd = ::open(path("j.dbf").c_str(), O_RDONLY | O_CLOEXEC);
      struct flock guards {};
      guards.l_type = F_RDLCK;
      guards.l_whence = SEEK_SET;
      guards.l_start = kRecordGuardBase + 1;
      guards.l_len = 800;
      if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &guards) != 0) _exit(1);
      ::raise(SIGSTOP);
      _exit(0);
    }
    return pid;
  };
  const struct {
    const char* stopped;
    std::function<pid_t()> stop;
    int locked;  // the record RLock and DbRLock take
  } cases[] = {{"a writer stopped after journalling", stoppedWriter, kOther},
               {"a read-only copy stopped in its block read", stoppedReader, kTorn}};
  for (const auto& c : cases) {
    makeTable(10, 800);
    const pid_t stopped = c.stop();
    ASSERT_GT(stopped, 0) << c.stopped;
    int status = 0;
    ASSERT_TRUE(rt::testing::AwaitTrue([&] { return waitpid(stopped, &status, WNOHANG | WUNTRACED) == stopped; }))
        << c.stopped;
    ASSERT_TRUE(WIFSTOPPED(status)) << c.stopped << ": " << status;
    ASSERT_TRUE(std::filesystem::exists(journal())) << c.stopped;
    const struct {
      const char* call;
      std::function<void()> make;
    } calls[] = {
        {"RLock",
         [&] {
           DbUseArea(true, {}, path("j"), "A", true, false);
           DbGoto(c.locked);
           RLock();
         }},
        {"DbRLock",
         [&] {
           DbUseArea(true, {}, path("j"), "A", true, false);
           DbRLock(Value(c.locked));
         }},
        {"FLock",
         [&] {
           DbUseArea(true, {}, path("j"), "A", true, false);
           FLock();
         }},
        {"a writable open", [&] { DbUseArea(true, {}, path("j"), "A", true, false); }},
    };
    for (const auto& call : calls) {
      EXPECT_EQ(0, AnswersWithinASecond(call.make)) << c.stopped << ": " << call.call;
    }
    if (c.locked == kTorn) {
      ASSERT_TRUE(DbUseArea(true, {}, path("j"), "A", true, false));
      DbGoto(kTorn);
      EXPECT_FALSE(RLock()) << c.stopped << ": the torn record cannot be put back, and is not held";
      EXPECT_EQ(name(kTorn), nameIn("A", kTorn)) << c.stopped << ": read as it was";
      ::kill(stopped, SIGKILL);
      waitpid(stopped, &status, 0);
      DbGoto(kTorn);
      ASSERT_TRUE(RLock()) << c.stopped;
      EXPECT_FALSE(std::filesystem::exists(journal())) << c.stopped << ": put back once the reader is gone";
      DbCloseAll();
    } else {
      ::kill(stopped, SIGKILL);
      waitpid(stopped, &status, 0);
    }
    EXPECT_TRUE(errors.empty()) << c.stopped << ": " << lastError();
  }
}

// A whole journal, beside table `table`, of a write at `at` whose images
// make the bytes there `now` read torn when they cross a page: the old image
// differs on the first page, the new one on the next.
void JournalThatTears(const std::string& table, int64_t at, const std::string& now) {
  const size_t first = size_t(std::min<int64_t>(kPage - at % kPage, int64_t(now.size())));
  const std::string old = std::string(first, 'X') + now.substr(first),
                    fresh = now.substr(0, first) + std::string(now.size() - first, 'Y');
  JournalRecordWrite(table, at, old, fresh);
}

// A link at the journal's name to a whole journal elsewhere is not followed,
// even when it is put there after a look at the name: the open does not
// follow it. A read-only open reads the record as the table holds it, and an
// open that can write removes the link, the journal it names untouched.
TEST_F(RecordJournalTest, ALinkToAWholeJournalIsNeverFollowed) {
  makeTable(10, 800);
  const std::string now = onDisk(kTornAt, 11), elsewhere = path(".elsewhere.dbf.journal");
  JournalThatTears(path("elsewhere.dbf"), kTornAt, now);
  const std::string target = ReadBytes(elsewhere);
  ASSERT_EQ(0, ::symlink(elsewhere.c_str(), journal().c_str()));
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), "READER", true, true));
  EXPECT_EQ(name(kTorn), nameIn("READER", kTorn));
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), "WRITER", true, false));
  EXPECT_FALSE(std::filesystem::is_symlink(journal()));
  EXPECT_EQ(now, onDisk(kTornAt, 11));
  EXPECT_EQ(target, ReadBytes(elsewhere));
  EXPECT_TRUE(errors.empty()) << lastError();
}

// Collects what the engine notes for the error log while it stands.
class NotesTaken {
 public:
  NotesTaken() {
    SetNoteSink([this](const ErrorPtr& note) { notes.push_back(note); });
  }
  ~NotesTaken() { SetNoteSink({}); }
  std::vector<ErrorPtr> notes;
};

// A whole journal whose offset is not a record's start of this table (within
// a record, in the header, or a record whose number passes 2^32 or would
// lock the journal lock's own byte), or whose images are longer or shorter
// than this table's records (and its end mark), can be no writer's of this
// table, though the bytes at its offset read torn: reads never use it, a
// read-only open leaves it, and a writable open, shared or exclusive, sets it
// aside under a name that says what it is, notes that in the error log, and
// writes across pages.
TEST_F(RecordJournalTest, AJournalOfNoRecordOfThisTableIsSetAsideAndNoted) {
  const struct {
    const char* what;
    int64_t at;
    size_t length = 11;  // of each image
  } cases[] = {
      {"within a record", kTornAt + 3},
      {"in the header", 10},
      {"past 2^32 records", kTornAt + (int64_t(11) << 32)},
      {"the record whose lock is the journal lock's byte", 65 + 11 * (kRecordJournalLock - kRecordLockBase - 1)},
      {"of longer records", kTornAt, 40},
      {"of records longer by two", kTornAt, 13},
      {"of shorter records", kTornAt, 6},
  };
  const std::string stale = path(".j.dbf.stale-journal-of-another-table");
  for (const auto& c : cases) {
    for (bool shared : {true, false}) {
      const std::string what = std::string(c.what) + (shared ? ", shared" : ", exclusive");
      makeTable(10, 800);
      const std::string table = ReadBytes(path("j.dbf"));
      JournalThatTears(path("j.dbf"), c.at,
                       table.size() >= size_t(c.at) + c.length ? table.substr(size_t(c.at), c.length)
                                                               : std::string(c.length, 'o'));
      const std::string written = ReadBytes(journal());
      NotesTaken noted;
      ASSERT_TRUE(DbUseArea(true, {}, path("j"), "READER", true, true)) << what;
      for (int n : {kTorn, kOther}) EXPECT_EQ(name(n), nameIn("READER", n)) << what;
      DbCloseArea();
      EXPECT_EQ(written, ReadBytes(journal())) << what << ": left by a read-only open";
      ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, shared, false)) << what;
      EXPECT_FALSE(std::filesystem::exists(journal())) << what;
      EXPECT_EQ(written, ReadBytes(stale)) << what;
      ASSERT_EQ(1u, noted.notes.size()) << what;
      EXPECT_EQ(stale, noted.notes[0]->fileName) << what;
      EXPECT_NE(std::string::npos, noted.notes[0]->description.find("no record of this table")) << what;
      EXPECT_TRUE(table == ReadBytes(path("j.dbf"))) << what;
      DbGoto(kOther);
      ASSERT_TRUE(RLock()) << what;
      FieldPut(1, Value("mine"));
      DbCommit();
      EXPECT_EQ(" " + PadR("mine", 10), onDisk(kOtherAt, 11)) << what;
      EXPECT_TRUE(errors.empty()) << what << ": " << lastError();
      DbCloseAll();
      errors.clear();
      std::filesystem::remove(stale);
    }
  }
}

// A journal of no record of this table that cannot be set aside (the
// folder refuses the rename) stops the write across a page that needs its
// name, saying why; the journal stays where it was, nothing is noted as set
// aside and the record is not written. Once the rename goes, so does the write.
TEST_F(RecordJournalTest, AJournalOfAnotherTableThatCannotBeSetAsideStopsTheWrite) {
  makeTable(10, 800);
  const std::string before = ReadBytes(path("j.dbf")), stale = path(".j.dbf.stale-journal-of-another-table");
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, true, false));
  DbGoto(kOther);
  ASSERT_TRUE(RLock());
  JournalThatTears(path("j.dbf"), kTornAt + 3, onDisk(kTornAt + 3, 11));
  const std::string written = ReadBytes(journal());
  NotesTaken noted;
  os::InjectIoFault(os::IoFault::FailedRename, ".stale-journal-of-another-table");
  FieldPut(1, Value("mine"));
  DbCommit();
  const bool faultMet = !os::TakeInjectedFault(stale, os::IoStep::Rename);
  os::ClearIoFaults();
  ASSERT_TRUE(faultMet);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(gen::kWrite, errors[0]->genCode);
  EXPECT_EQ(journal(), errors[0]->fileName);
  EXPECT_NE(std::string::npos, errors[0]->description.find("cannot be set aside")) << errors[0]->description;
  EXPECT_EQ(written, ReadBytes(journal()));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(noted.notes.empty());
  EXPECT_EQ(before.substr(size_t(kOtherAt), 11), onDisk(kOtherAt, 11));
  errors.clear();
  FieldPut(1, Value("mine"));
  DbCommit();
  EXPECT_EQ(" " + PadR("mine", 10), onDisk(kOtherAt, 11));
  EXPECT_EQ(written, ReadBytes(stale));
  EXPECT_TRUE(errors.empty()) << lastError();
}

// Takes, in this process, a write lock at `start` of `table`: process-owned
// (F_SETLK) as other xBase programs lock, or a description's (F_OFD_SETLK)
// as a copy of this program does; false when it cannot.
bool WriteLockAt(const std::string& table, int64_t start, int command) {
  const int fd = ::open(table.c_str(), O_RDWR | O_CLOEXEC);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = 1;
  return fd >= 0 && ::fcntl(fd, command, &lock) == 0;
}

// A table made anew under the name of one whose writer died half-way through
// a write across a page (a work table made afresh each run, or one of another
// record length) inherits no journal: DbCreate removes it once the new
// table's name is on the disk (the folder synced first, also in a batch that
// would sync it later), and every write across a page and append commits.
TEST_F(RecordJournalTest, ATableMadeAnewUnderTheNameTakesEveryWriteAcrossAPage) {
  makeTable(10, 800);
  ASSERT_EQ(kKilledExit, killWriterOf(kTorn, "renamed"));
  ASSERT_TRUE(std::filesystem::exists(journal()));
  ChangesSeen changes;
  {
    os::SyncBatch batch;
    create("j", {Field("NAME", "C", 12)});  // records of 13 bytes from byte 65
  }
  const size_t renamed = changes.at(os::DiskChange::Kind::kRename, path("j.dbf"));
  const size_t removed = changes.at(os::DiskChange::Kind::kRemove, journal());
  ASSERT_LT(removed, changes.seen.size()) << "the journal is removed";
  EXPECT_LT(renamed, removed);
  EXPECT_TRUE(std::any_of(changes.seen.begin() + ptrdiff_t(renamed), changes.seen.begin() + ptrdiff_t(removed),
                          [](const auto& change) { return change.first == os::DiskChange::Kind::kSyncFolder; }))
      << "the table's new name synced before the journal goes";
  EXPECT_FALSE(std::filesystem::exists(journal()));
  constexpr int kRecords = 700;  // 2 of them cross a page
  int acrossPages = 0;
  for (bool shared : {true, false}) {
    ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, shared, false));
    for (int n = 1; n <= kRecords; ++n) {
      if (shared) {
        ASSERT_TRUE(DbAppend()) << n;
      } else {
        DbGoto(n);
      }
      acrossPages += CrossesPage(65 + 13 * (n - 1), 13);
      FieldPut(1, Value(name(n) + (shared ? "s" : "x")));
      DbCommit();
      DbUnlock();
    }
    DbCloseAll();
  }
  EXPECT_EQ(4, acrossPages);
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, true, true));
  for (int n = 1; n <= kRecords; ++n) ASSERT_EQ(name(n) + "x", nameIn("J", n));
  EXPECT_TRUE(errors.empty()) << lastError();
}

// DbCreate removes the replaced table's journal only under the new table's
// journal lock, taken before the table has its name: a copy that opens the
// new table between its rename and that removal (a folder sync, slow on a
// share) and rewrites a record across a page journals after the removal, so
// that, killed half-way through the write, it leaves its journal to the next
// open, which puts the record back. The copy does its work just as the
// removal comes.
TEST_F(RecordJournalTest, DbCreateNeverRemovesAJournalOfTheNewTable) {
  makeTable(10, 800);
  ASSERT_EQ(kKilledExit, killWriterOf(kTorn, "renamed"));
  ASSERT_TRUE(std::filesystem::exists(journal())) << "the replaced table's";
  constexpr int kAcross = 40;  // in a table of NAME C(100): from byte 4004 to 4104
  int go[2];
  ASSERT_EQ(0, ::pipe(go));
  const pid_t copy = fork();
  if (copy == 0) {
    ::close(go[1]);
    char byte = 0;
    if (::read(go[0], &byte, 1) != 1) _exit(1);
    if (!DbUseArea(true, {}, path("j"), {}, true, false)) _exit(2);
    for (int n = 1; n <= kAcross; ++n) {
      if (!DbAppend()) _exit(3);
      FieldPut(1, Value(name(n)));
      DbUnlock();
    }
    DbGoto(kAcross);
    if (!RLock()) _exit(4);
    AtWrite kill(AcrossPagesOfATable, KillBetweenPages);
    FieldPut(1, Value(std::string(100, 'r')));
    DbCommit();
    _exit(5);
  }
  ::close(go[0]);
  int status = 0;
  bool ended = false;
  const auto endedNow = [&] { return ended || (ended = waitpid(copy, &status, WNOHANG) == copy); };
  {
    AtJournal removal(os::DiskChange::Kind::kRemove, [&] {
      const ino_t created = InodeOf(path("j.dbf"));
      ASSERT_EQ(1, ::write(go[1], "g", 1));
      EXPECT_TRUE(rt::testing::AwaitTrue([&] { return endedNow() || SomeoneWaitsForTheJournalLock(created); }));
    });
    create("j", {Field("NAME", "C", 100)});
  }
  ::close(go[1]);
  ASSERT_TRUE(rt::testing::AwaitTrue(endedNow));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kKilledExit) << status;
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, true, false)) << lastError();
  EXPECT_EQ(name(kAcross), nameIn("J", kAcross)) << "put back";
  EXPECT_FALSE(std::filesystem::exists(journal()));
  EXPECT_TRUE(errors.empty()) << lastError();
}

// A user who cannot read the journal of a live writer (it holds the live
// journal lock over its own journal) reads every record without error while
// it writes: under the guard of what it reads it never meets the writer's
// tear; and it locks a record across a page the writer does not hold,
// read-only or not. Once the writer is gone, the journal may be a dead
// writer's: the read of a record across a page fails, saying so, and the
// lock is refused. The reader opened the table as root and then became user
// nobody.
TEST_F(RecordJournalTest, AnUnreadableJournalFailsReadsOnlyWhenNoWriterHoldsIt) {
  constexpr uid_t kNobody = 65534;
  makeTableEveryUserMayUse();
  const pid_t writer = writerStoppedAfterJournalling(kTorn);
  int status = 0;
  ASSERT_TRUE(rt::testing::AwaitTrue([&] { return waitpid(writer, &status, WNOHANG | WUNTRACED) == writer; }));
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  ASSERT_EQ(0, ::chmod(journal().c_str(), 0600));
  const auto readAsNobody = [&](bool fails) {
    return ExitCodeOfChild([&] {
      // The writer opens as nobody: as root its open would settle the journal.
      if (!DbUseArea(true, {}, path("j"), "READER", true, true) || ::setuid(kNobody) != 0 ||
          !DbUseArea(true, {}, path("j"), "WRITER", true, false)) {
        return 1;
      }
      for (const char* alias : {"READER", "WRITER"}) {
        DbSelectArea(Value(alias));
        if (DbRLock(Value(kOther)) == fails) return 5;
        DbUnlock();
      }
      if (!errors.empty()) return 6;
      DbSelectArea(Value("READER"));
      DbSkip(0);  // what it read as root is read again
      for (int n : {kTorn + 1, kTorn}) {  // on one page, across two
        if (nameIn("READER", n) != name(n) && !(fails && n == kTorn)) return 2;
      }
      if (!fails) return errors.empty() ? 0 : 3;
      return errors.size() == 1 && errors[0]->genCode == gen::kRead && errors[0]->fileName == journal() &&
                     errors[0]->description.find("no copy is writing") != std::string::npos
                 ? 0
                 : 4;
    });
  };
  EXPECT_EQ(0, readAsNobody(false)) << "beside the live writer";
  ::kill(writer, SIGKILL);
  waitpid(writer, &status, 0);
  EXPECT_EQ(0, readAsNobody(true)) << "beside a dead writer's journal";
}

// A copy that cannot read a dead writer's journal is told so, and what to
// do, by every step that needs the file lock to build orders: the open that
// finds its index out of date (a writer killed left it unsynced), the writes
// that first rebuild the index that open could not take, a new index (of a
// read-only open too) and a reindex. Never that the table is locked by another: no copy holds a lock.
// The copy is user nobody.
TEST_F(RecordJournalTest, OrdersThatCannotBeBuiltBesideAJournalItCannotReadSaySo) {
  constexpr uid_t kNobody = 65534;
  makeIndexOutOfDateBesideAnUnreadableJournal();
  if (HasFatalFailure()) return;
  EXPECT_EQ(0, ExitCodeOfChild([&] {
    if (::setuid(kNobody) != 0 || !DbUseArea(true, {}, path("j"), {}, true, false)) return 1;
    const struct {
      const char* what;
      std::function<void()> step;
    } steps[] = {
        {"the open of its index", [&] { OrdListAdd(path("j")); }},
        {"an append", [] { DbAppend(); }},
        {"a replace",
         [] {
           DbGoto(2);
           if (RLock()) FieldPut(1, Value("mine"));
         }},
        {"a new index", [&] { DbCreateIndex(path("k"), "NAME"); }},
        {"a reindex", [] { DbReindex(); }},
        {"a read-only open's new index",
         [&] {
           DbUnlock();  // the replace's record lock, which would refuse the file lock itself
           if (DbUseArea(true, {}, path("j"), "READER", true, true)) DbCreateIndex(path("r"), "NAME");
         }},
    };
    int code = 10;
    for (const auto& step : steps) {
      errors.clear();
      step.step();
      const std::string says = errors.empty() ? "nothing" : errors[0]->description;
      if (errors.size() != 1 || errors[0]->fileName != journal() || says.find("make it readable") == std::string::npos ||
          says.find("locked by another") != std::string::npos) {
        std::fprintf(stderr, "%s: %s\n", step.what, says.c_str());
        return code;
      }
      ++code;
    }
    return 0;
  }));
}

// A lock call refused beside a journal the copy cannot read, then, once
// that journal is settled, one refused by another copy's lock: the second is
// told as another's lock, so that a waiting append tries again, and gets
// through once the other lets go. The copy is user nobody.
TEST_F(RecordJournalTest, ARefusalByAnothersLockAfterOneBesideAnUnreadableJournalIsWaitedOut) {
  constexpr uid_t kNobody = 65534;
  makeIndexOutOfDateBesideAnUnreadableJournal();
  if (HasFatalFailure()) return;
  int toParent[2], toChild[2];
  ASSERT_EQ(0, pipe(toParent));
  ASSERT_EQ(0, pipe(toChild));
  char byte = 0;
  Child copy([&] {
    const auto step = [&] { return ::write(toParent[1], "s", 1) == 1 && ::read(toChild[0], &byte, 1) == 1; };
    if (::setuid(kNobody) != 0 || !DbUseArea(true, {}, path("j"), {}, true, false)) return 1;
    OrdListAdd(path("j"));
    errors.clear();
    if (DbAppend() || errors.size() != 1 || errors[0]->fileName != journal()) return 2;
    if (!step()) return 3;  // the journal settled, a record lock held by another copy
    errors.clear();
    if (DbAppend()) return 4;
    if (errors.size() != 1 || errors[0]->genCode != gen::kAppendLock) {
      std::fprintf(stderr, "told: %s\n", errors.empty() ? "nothing" : errors[0]->description.c_str());
      return 5;
    }
    if (!step()) return 6;  // let go
    errors.clear();
    return DbAppend() && errors.empty() ? 0 : 7;
  });
  ::close(toParent[1]);  // a child that ended early ends the reads below
  ::close(toChild[0]);
  ASSERT_EQ(1, ::read(toParent[0], &byte, 1));
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), "OTHER", true, false));  // settles the dead writer's journal
  EXPECT_FALSE(std::filesystem::exists(journal()));
  DbGoto(1);
  ASSERT_TRUE(RLock());
  ASSERT_EQ(1, ::write(toChild[1], "g", 1));
  ASSERT_EQ(1, ::read(toParent[0], &byte, 1));
  DbUnlock();
  ASSERT_EQ(1, ::write(toChild[1], "g", 1));
  EXPECT_EQ(0, copy.exitCode());
  ::close(toParent[0]);
  ::close(toChild[1]);
}

// A read-only copy's record or file lock refused beside a journal it cannot
// read holds nothing: every other copy may take that record, and the table.
// The copy opened the table as root and then became user nobody.
TEST_F(RecordJournalTest, ALockRefusedBesideAJournalItCannotReadIsLetGo) {
  constexpr uid_t kNobody = 65534;
  makeTableEveryUserMayUse();
  ASSERT_EQ(kKilledExit, killWriterOf(kTorn, "renamed"));
  ASSERT_EQ(0, ::chmod(journal().c_str(), 0600));
  const struct {
    const char* what;
    std::function<bool()> lock;
    int64_t start, length;
  } locks[] = {
      {"a record lock", [] { return DbRLock(Value(kTorn)); }, kRecordLockBase + kTorn, 1},
      {"a file lock", [] { return FLock(); }, kFileLockStart, kFileLockLength},
  };
  for (const auto& l : locks) {
    EXPECT_EQ(0, ExitCodeOfChild([&] {
      if (!DbUseArea(true, {}, path("j"), {}, true, true) || ::setuid(kNobody) != 0) return 1;
      if (l.lock()) return 2;
      if (!errors.empty()) return 3;
      return os::File::Open(path("j.dbf"), false).lockedElsewhere(l.start, l.length) ? 4 : 0;
    })) << l.what;
  }
}

// A copy that cannot read a dead writer's journal reads on only beside a
// live writer's own journal (its writer holds the live journal lock), never
// while another copy holds the journal lock alone to settle the dead
// writer's torn record: meanwhile its reads of that record fail, read
// again too (nothing torn was kept), a record on one page reads, and
// DbRLock and FLock that would cover the torn record are refused, read-only
// or not. The settlers: a writer settling before its own journal, waiting
// for the torn record's guard, which a stopped reader holds; and the journal
// lock held alone, as an open for writing and a lock call hold it while
// they judge and put back. The copy opened the table as root and then
// became user nobody.
TEST_F(RecordJournalTest, ACopyThatCannotReadTheJournalReadsNoTornRecordWhileAnotherSettlesIt) {
  constexpr uid_t kNobody = 65534;
  constexpr int kOnOnePage = kTorn + 1;
  // A reader stopped while it holds the torn record's guard; its pid.
  const auto readerStoppedInItsRead = [&] {
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = ::open(path("j.dbf").c_str(), O_RDONLY | O_CLOEXEC);
      struct flock guard {};
      guard.l_type = F_RDLCK;
      guard.l_whence = SEEK_SET;
      guard.l_start = kRecordGuardBase + kTorn;
      guard.l_len = 1;
      if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &guard) != 0) _exit(1);
      ::raise(SIGSTOP);
      _exit(0);
    }
    int status = 0;
    return rt::testing::AwaitTrue([&] { return waitpid(pid, &status, WNOHANG | WUNTRACED) == pid; }) && WIFSTOPPED(status)
               ? pid
               : pid_t(-1);
  };
  const auto writesAnotherRecord = [&] {
    if (!DbUseArea(true, {}, path("j"), {}, true, false)) return 1;
    DbGoto(kOther);
    if (!RLock()) return 2;
    FieldPut(1, Value("mine"));
    DbCommit();
    return errors.empty() ? 0 : 3;
  };
  for (const bool writerSettles : {true, false}) {
    const char* settler = writerSettles ? "a writer settling" : "the journal lock held alone";
    makeTableEveryUserMayUse();
    const std::string before = ReadBytes(path("j.dbf"));
    ASSERT_EQ(kKilledExit, killWriterOf(kTorn, "renamed")) << settler;
    const std::string torn = onDisk(kTornAt, 11);
    ASSERT_EQ(0, ::chmod(journal().c_str(), 0600));
    std::optional<HeldInChild> journalLock;
    std::optional<Child> writer;
    pid_t stoppedReader = -1;
    if (writerSettles) {
      stoppedReader = readerStoppedInItsRead();
      ASSERT_GT(stoppedReader, 0);
      writer.emplace(writesAnotherRecord);
      ASSERT_TRUE(rt::testing::AwaitTrue(
          [&] { return SomeoneWaitsForALockAt(InodeOf(path("j.dbf")), kRecordGuardBase + kTorn); }));
    } else {
      journalLock.emplace([&] { return WriteLockAt(path("j.dbf"), kRecordJournalLock, F_OFD_SETLK); });
      ASSERT_TRUE(journalLock->took());
    }
    EXPECT_TRUE(os::File::Open(path("j.dbf"), false).lockedElsewhere(kRecordJournalLock, 1)) << settler;
    EXPECT_EQ(0, ExitCodeOfChild([&] {
      // The writer opens as nobody: as root its open would settle the journal.
      if (!DbUseArea(true, {}, path("j"), "READER", true, true) || ::setuid(kNobody) != 0 ||
          !DbUseArea(true, {}, path("j"), "WRITER", true, false)) {
        return 1;
      }
      for (const char* alias : {"READER", "WRITER"}) {
        DbSelectArea(Value(alias));
        DbSkip(0);  // what it read as root is read again
        if (nameIn(alias, kOnOnePage) != name(kOnOnePage) || !errors.empty()) return 2;
        for (int read = 0; read < 2; ++read) {
          errors.clear();
          nameIn(alias, kTorn);
          if (errors.size() != 1 || errors[0]->genCode != gen::kRead || errors[0]->fileName != journal()) return 3;
        }
        errors.clear();
        if (DbRLock(Value(kTorn))) return 4;
        if (FLock()) return 7;
        if (!DbRLock(Value(kOnOnePage)) || !errors.empty()) return 5;
        DbUnlock();
      }
      return 0;
    })) << settler;
    EXPECT_EQ(torn, onDisk(kTornAt, 11)) << settler;
    if (writerSettles) {
      ::kill(stoppedReader, SIGKILL);
      waitpid(stoppedReader, nullptr, 0);
      EXPECT_EQ(0, writer->exitCode()) << settler;
      EXPECT_EQ(before.substr(size_t(kTornAt), 11), onDisk(kTornAt, 11)) << settler << ": put back";
      EXPECT_EQ(" " + PadR("mine", 10), onDisk(kOtherAt, 11)) << settler;
    }
    DbCloseAll();
  }
}

// A read of the journal that fails (EIO, a share reconnecting) beside no
// live writer is tried again: one that then reads judges by it, so a
// read-only copy reads the torn record as it was and takes its lock.
TEST_F(RecordJournalTest, AJournalReadThatFailsIsTriedAgain) {
  makeTable(10, 800);
  ASSERT_EQ(kKilledExit, killWriterOf(kTorn, "renamed"));
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), "READER", true, true));
  const struct {
    const char* what;
    std::function<bool()> act;
  } cases[] = {{"a read", [] { return (DbSkip(0), nameIn("READER", kTorn)) == name(kTorn); }},
               {"a lock", [] { return DbRLock(Value(kTorn)); }}};
  for (const auto& c : cases) {
    os::InjectIoFault(os::IoFault::FailedRead, ".journal");
    EXPECT_TRUE(c.act()) << c.what;
    const bool faultMet = !os::TakeInjectedFault(journal(), os::IoStep::Read);
    os::ClearIoFaults();
    EXPECT_TRUE(faultMet) << c.what;
  }
  EXPECT_TRUE(std::filesystem::exists(journal()));
  EXPECT_TRUE(errors.empty()) << lastError();
}

// A read that fails while a record's tear is judged (a share reconnecting)
// cannot tell: the journal stays, and the lock, the write or the read that
// judged it fails with the error instead of taking the torn record as whole
// (or, read, serving its torn bytes, then from its cache). Once the table
// reads again the record is put back. The count of reads the fault lets by
// is each operation's own, before the judging read.
TEST_F(RecordJournalTest, AReadErrorWhileATearIsJudgedKeepsTheJournalAndFails) {
  const auto nothing = [] {};
  const struct {
    const char* what;
    std::function<void()> prepare, act;
    int readsFirst;
  } cases[] = {
      {"RLock", nothing, [] { EXPECT_FALSE(RLock()); }, 0},
      {"FLock", nothing, [] { EXPECT_FALSE(FLock()); }, 0},
      {"a write across a page",
       [] {
         DbGoto(kOther);
         FieldPut(1, Value("mine"));
       },
       [] { DbCommit(); }, 0},
      {"a read", nothing, [] { DbSkip(0); }, 1},
  };
  for (const auto& c : cases) {
    makeTable(10, 800);
    const std::string before = ReadBytes(path("j.dbf"));
    ASSERT_TRUE(DbUseArea(true, {}, path("j"), "J", true, false));
    DbGoto(kOther);
    ASSERT_TRUE(RLock());
    DbGoto(kTorn);
    ASSERT_EQ(kKilledExit, killWriterOf(kTorn, "renamed")) << c.what;
    const std::string torn = onDisk(kTornAt, 11);
    DbSelectArea(Value("J"));
    c.prepare();
    os::InjectIoFault(os::IoFault::FailedRead, "j.dbf", c.readsFirst);
    c.act();
    const bool faultMet = !os::TakeInjectedFault(path("j.dbf"), os::IoStep::Read);
    os::ClearIoFaults();
    ASSERT_TRUE(faultMet) << c.what;
    ASSERT_EQ(1u, errors.size()) << c.what;
    EXPECT_EQ(gen::kRead, errors[0]->genCode) << c.what;
    EXPECT_NE(std::string::npos, errors[0]->description.find("cannot be told")) << c.what << ": " << errors[0]->description;
    EXPECT_TRUE(std::filesystem::exists(journal())) << c.what;
    EXPECT_EQ(torn, onDisk(kTornAt, 11)) << c.what;
    EXPECT_EQ(before.substr(size_t(kOtherAt), 11), onDisk(kOtherAt, 11)) << c.what;
    errors.clear();
    DbSkip(0);
    EXPECT_EQ(name(kTorn), nameIn("J", kTorn)) << c.what << ": read as it was";
    DbGoto(kTorn);
    ASSERT_TRUE(RLock()) << c.what;
    EXPECT_FALSE(std::filesystem::exists(journal())) << c.what << ": put back";
    EXPECT_EQ(before.substr(size_t(kTornAt), 11), onDisk(kTornAt, 11)) << c.what;
    EXPECT_TRUE(errors.empty()) << c.what << ": " << lastError();
    DbCloseAll();
  }
}

// An exclusive open's last record, torn with the end mark its journal holds
// after it, is still put back after another xBase program appended a record
// over that end mark: the tear is judged on the record's own bytes, and only
// they are shown as they were and put back, the appended record (one marked
// deleted) kept.
TEST_F(RecordJournalTest, ATornLastRecordIsPutBackAfterAnotherProgramAppended) {
  makeTable(10, 367);  // the last record runs from 4091 to 4101, the end mark at 4102
  constexpr int kLast = 367;
  constexpr int64_t kLastAt = 65 + 11 * (kLast - 1);
  const std::string before = ReadBytes(path("j.dbf")), theirs = "*" + PadR("theirs", 10);
  ASSERT_EQ(kKilledExit, killWriterOf(kLast, "renamed", false));
  ASSERT_EQ(standin::kAppended, ExitCodeOfChild([&] { return standin::Append(path("j.dbf"), kOtherProgram, theirs); }));
  ASSERT_EQ(theirs + "\x1A", onDisk(kLastAt + 11, 12));
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), "READER", true, true));
  EXPECT_EQ(name(kLast), nameIn("READER", kLast));
  EXPECT_TRUE((DbGoto(kLast + 1), Deleted())) << "read-only";
  DbCloseArea();
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, true, false));
  EXPECT_FALSE(std::filesystem::exists(journal()));
  EXPECT_EQ(before.substr(size_t(kLastAt), 11) + theirs + "\x1A", onDisk(kLastAt, 23));
  EXPECT_EQ(name(kLast), nameIn("J", kLast));
  EXPECT_EQ("theirs", nameIn("J", kLast + 1));
  EXPECT_TRUE(Deleted());
  EXPECT_TRUE(errors.empty()) << lastError();
}

// A journal of a record wholly past the table's end (cut since by another
// program's pack or zap) holds nothing torn: a writable open drops it, and
// writes across pages go on.
TEST_F(RecordJournalTest, AJournalOfARecordPastTheTablesEndIsDropped) {
  makeTable(10, 800);
  JournalThatTears(path("j.dbf"), 65 + 11 * 900, std::string(11, 'o'));
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, true, false));
  EXPECT_FALSE(std::filesystem::exists(journal()));
  DbGoto(kOther);
  ASSERT_TRUE(RLock());
  FieldPut(1, Value("mine"));
  DbCommit();
  EXPECT_EQ(" " + PadR("mine", 10), onDisk(kOtherAt, 11));
  EXPECT_TRUE(errors.empty()) << lastError();
}

// A journal of a record the table's end cuts short (another program cut the
// table) is judged on the bytes the table holds, which are one image's, and
// never on zeros past the end, which here are the other image's: an open for
// writing drops it and leaves the table as it was, never putting the old
// image back past its end.
TEST_F(RecordJournalTest, ARecordCutShortByTheTablesEndIsJudgedOnItsOwnBytes) {
  makeTable(10, 800);
  const std::string table = ReadBytes(path("j.dbf")).substr(0, size_t(kTornAt) + 8);  // 5 bytes before 4096, 3 after
  WriteBytes(path("j.dbf"), table);
  const std::string held = table.substr(size_t(kTornAt));
  JournalRecordWrite(path("j.dbf"), kTornAt, held + "RRR", "YYYYY" + held.substr(5) + std::string(3, '\0'));
  for (bool shared : {true, false}) {
    ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, shared, false));
    EXPECT_FALSE(std::filesystem::exists(journal()));
    EXPECT_TRUE(table == ReadBytes(path("j.dbf"))) << (shared ? "shared" : "exclusive");
    DbCloseAll();
    JournalRecordWrite(path("j.dbf"), kTornAt, held + "RRR", "YYYYY" + held.substr(5) + std::string(3, '\0'));
  }
  EXPECT_TRUE(errors.empty()) << lastError();
}

// A read that fails while the tear of a journal's record is judged fails
// the read of that record alone, whether it crosses a page or lies on one
// with its end mark on the next (an exclusive open's last record): the
// reads of the records beside it, across a page or not, go on.
TEST_F(RecordJournalTest, AReadErrorWhileATearIsJudgedFailsOnlyThatRecordsRead) {
  const struct {
    const char* what;
    int width, count, journalled;
    std::vector<int> readable;
    bool endMark;
  } cases[] = {
      {"a record across a page", 10, 800, kTorn, {kTorn - 1, kTorn + 1, kOther}, false},
      // Records of 29 bytes from byte 65: the last ends at 4095.
      {"a last record on one page, its end mark on the next", 28, 139, 139, {138}, true},
  };
  for (const auto& c : cases) {
    makeTable(c.width, c.count);
    const int64_t at = 65 + int64_t(c.width + 1) * (c.journalled - 1);
    const std::string now = onDisk(at, size_t(c.width + 1) + (c.endMark ? 1 : 0));
    JournalThatTears(path("j.dbf"), at, now);
    ASSERT_TRUE(DbUseArea(true, {}, path("j"), "J", true, true));
    const auto readFailingTheJudge = [&](int n) {
      DbGoto(n);
      os::InjectIoFault(os::IoFault::FailedRead, "j.dbf", 1);  // the record's, then the judge's
      DbSkip(0);
      const bool faultMet = !os::TakeInjectedFault(path("j.dbf"), os::IoStep::Read);
      os::ClearIoFaults();
      return faultMet;
    };
    ASSERT_TRUE(readFailingTheJudge(c.journalled)) << c.what;
    ASSERT_EQ(1u, errors.size()) << c.what;
    EXPECT_EQ(gen::kRead, errors[0]->genCode) << c.what;
    EXPECT_NE(std::string::npos, errors[0]->description.find("cannot be told")) << c.what;
    errors.clear();
    for (int n : c.readable) {
      ASSERT_TRUE(readFailingTheJudge(n)) << c.what << ", record " << n;
      EXPECT_EQ(name(n), nameIn("J", n)) << c.what;
      EXPECT_TRUE(errors.empty()) << c.what << ", record " << n << ": " << lastError();
      errors.clear();
    }
    DbCloseAll();
    std::filesystem::remove(journal());
  }
}

// A table reached through a symbolic link (to the file from another folder
// or beside it under another name, or to its folder) journals beside its
// real file: a tear a writer killed through the link left is read as it was
// by a copy that opens the real path, and put back by it, and the other way
// round. A write across a page through the link drops its journal, a journal
// of another table is set aside beside the real file, a killed pack's
// temporary file there is removed, and a pack through the link packs the
// real file, the link kept.
TEST_F(RecordJournalTest, CopiesThroughALinkAndByTheRealPathMeetOneJournal) {
  const struct {
    const char* what;
    const char* link;  // what links to the table or its folder
    std::string target, table;  // where it leads, and the table's path through it
  } links[] = {
      {"a link to the table from another folder", "elsewhere/j.dbf", path("j.dbf"), path("elsewhere/j.dbf")},
      {"a link to the table beside it", "alias.dbf", path("j.dbf"), path("alias.dbf")},
      {"a link to its folder", "linked", path(""), path("linked/j.dbf")},
  };
  std::filesystem::create_directory(path("elsewhere"));
  const std::string stale = path(".j.dbf.stale-journal-of-another-table");
  NotesTaken noted;
  for (const auto& l : links) {
    makeTable(10, 800);
    const std::string before = ReadBytes(path("j.dbf"));
    ASSERT_EQ(0, ::symlink(l.target.c_str(), path(l.link).c_str())) << l.what;
    for (bool throughTheLink : {true, false}) {
      const std::string what = std::string(l.what) + (throughTheLink ? ", killed through it" : ", killed by the real path");
      const std::string killedBy = throughTheLink ? l.table : path("j.dbf"), other = throughTheLink ? path("j.dbf") : l.table;
      ASSERT_EQ(kKilledExit, killWriterOf(kTorn, "renamed", true, Kill::kBetweenPages, killedBy)) << what;
      ASSERT_NE(before.substr(size_t(kTornAt), 11), onDisk(kTornAt, 11)) << what;
      EXPECT_TRUE(std::filesystem::exists(journal())) << what << ": beside the real file";
      ASSERT_TRUE(DbUseArea(true, {}, other, "READER", true, true)) << what;
      EXPECT_EQ(name(kTorn), nameIn("READER", kTorn)) << what;
      ASSERT_TRUE(DbUseArea(true, {}, other, "WRITER", true, false)) << what;
      EXPECT_FALSE(std::filesystem::exists(journal())) << what;
      EXPECT_TRUE(before == ReadBytes(path("j.dbf"))) << what << ": put back";
      DbCloseAll();
    }
    ASSERT_TRUE(DbUseArea(true, {}, l.table, {}, true, false)) << l.what;
    DbGoto(kOther);
    ASSERT_TRUE(RLock()) << l.what;
    FieldPut(1, Value("mine"));
    DbCommit();
    EXPECT_EQ(" " + PadR("mine", 10), onDisk(kOtherAt, 11)) << l.what;
    EXPECT_FALSE(std::filesystem::exists(journal())) << l.what << ": a write through the link drops its journal";
    DbCloseAll();
    JournalThatTears(path("j.dbf"), kTornAt + 3, onDisk(kTornAt + 3, 11));
    const std::string leftover = path(".j.dbf.1.1.tmp");  // a killed pack's
    WriteBytes(leftover, "x");
    ASSERT_TRUE(DbUseArea(true, {}, l.table, {}, false, false)) << l.what;
    EXPECT_TRUE(std::filesystem::exists(stale)) << l.what << ": set aside beside the real file";
    EXPECT_FALSE(std::filesystem::exists(leftover)) << l.what;
    DbGoto(1);
    DbDelete();
    ASSERT_TRUE(DbPack()) << l.what << ": " << lastError();
    DbCloseAll();
    EXPECT_TRUE(std::filesystem::is_symlink(path(l.link))) << l.what;
    EXPECT_EQ(before.size() - 11, ReadBytes(path("j.dbf")).size()) << l.what << ": packed";
    EXPECT_TRUE(errors.empty()) << l.what << ": " << lastError();
    errors.clear();
    std::filesystem::remove(path(l.link));
    std::filesystem::remove(stale);
  }
}

// A torn record another program holds the lock of is judged only under its
// guard: a copy stopped inside a write of it holds its write guard, and the
// record may read whole at that moment with that write still to come. An
// open for writing and a lock that settle journals leave the journal then.
// (The torn record lies past the first 64 KB, which the open reads under
// the guards of their records.)
TEST_F(RecordJournalTest, ATornRecordIsJudgedOnlyUnderItsGuard) {
  constexpr int kFar = 6325;  // from 69629 to 69639, across byte 69632
  constexpr int64_t kFarAt = 65 + 11 * (kFar - 1);
  makeTable(10, 8000);
  const std::string before = ReadBytes(path("j.dbf"));
  ASSERT_EQ(kKilledExit, killWriterOf(kFar, "renamed"));
  ASSERT_NE(before.substr(size_t(kFarAt), 11), onDisk(kFarAt, 11));
  // The stopped copy's write so far: the record whole as it was.
  const int fd = ::open(path("j.dbf").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_EQ(11, ::pwrite(fd, before.data() + kFarAt, 11, kFarAt));
  ::close(fd);
  HeldInChild otherProgram([&] { return WriteLockAt(path("j.dbf"), kRecordLockBase + kFar, F_SETLK); });
  ASSERT_TRUE(otherProgram.took());
  HeldInChild stoppedCopy([&] { return WriteLockAt(path("j.dbf"), kRecordGuardBase + kFar, F_OFD_SETLK); });
  ASSERT_TRUE(stoppedCopy.took());
  ASSERT_TRUE(DbUseArea(true, {}, path("j"), {}, true, false));
  EXPECT_TRUE(std::filesystem::exists(journal())) << "an open for writing";
  DbGoto(kOther);
  ASSERT_TRUE(RLock());
  EXPECT_TRUE(std::filesystem::exists(journal())) << "a lock";
  EXPECT_TRUE(errors.empty()) << lastError();
}

}  // namespace
}  // namespace rt::table::test
