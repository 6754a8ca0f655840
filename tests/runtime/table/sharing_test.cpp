#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>

#include "runtime/core/text.h"
#include "runtime/os/file.h"
#include "runtime/os/files.h"
#include "runtime/table/ntxindex.h"
#include "tabletest.h"
#include "tests/runtime/os/fulldisk.h"

namespace rt::table::test {
namespace {

class SharingTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    create("s", {Field("NAME", "C", 10), Field("QTY", "N", 6)});
  }
  bool open(const char* alias, bool shared) { return DbUseArea(true, {}, path("s"), Value(alias), shared, false); }

  // Runs `body` in a child process; true when it exited with 0.
  static pid_t Spawn(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
  }
  // Checks a table a writer was killed on: the header count matches the
  // file's length (the counted records, perhaps one uncounted record, the
  // end mark), and the index reaches every counted record once.
  void expectConsistentAfterKill(const std::string& where) {
    constexpr size_t kRecordLength = 17, kHeaderLength = 32 + 2 * 32 + 1;
    std::ifstream in(path("s.dbf"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(bytes.size(), kHeaderLength + 1) << where;
    uint32_t count = uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8 | uint8_t(bytes[6]) << 16 | uint32_t(uint8_t(bytes[7])) << 24;
    size_t counted = kHeaderLength + count * kRecordLength;
    ASSERT_TRUE(bytes.size() == counted + 1 || bytes.size() == counted + kRecordLength + 1)
        << where << ": " << bytes.size() << " bytes for " << count << " records";
    EXPECT_EQ('\x1A', bytes.back()) << where;

    ASSERT_TRUE(DbUseArea(true, {}, path("s"), {}, true, false));
    ASSERT_TRUE(OrdListAdd(path("s"))) << where;
    ASSERT_EQ(long(count), LastRec()) << where;
    std::set<long> reached;
    for (DbGoTop(); !Eof(); DbSkip(1)) {
      EXPECT_TRUE(reached.insert(RecNo()).second) << where << ": record " << RecNo() << " twice";
      std::string name = Trim(FieldGet(1).text());
      // A record killed between its append and its fields stays blank, in its order too.
      if (!name.empty()) {
        EXPECT_EQ("rec" + std::to_string(RecNo()), name) << where;
      }
    }
    EXPECT_EQ(size_t(count), reached.size()) << where << ": every counted record in the index";
    DbCloseArea();
  }
  static bool Succeeded(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST_F(SharingTest, RefusedOpenRaises71WithOsCode32AndSetsNetErr) {
  ASSERT_TRUE(open("A", true));
  struct Case {
    bool shared;
    bool opens;
  };
  for (Case c : {Case{false, false}, Case{true, true}}) {
    errors.clear();
    EXPECT_EQ(c.opens, open("B", c.shared));
    EXPECT_EQ(!c.opens, NetErr());
    if (!c.opens) {
      ASSERT_EQ(1u, errors.size());
      EXPECT_EQ(gen::kSharedOpen, errors[0]->genCode);
      EXPECT_EQ(32, errors[0]->osCode);
      EXPECT_TRUE(errors[0]->canDefault);
      EXPECT_FALSE(Used());
    }
    DbCloseArea();
  }
  DbCloseAll();
  ASSERT_TRUE(open("A", false));
  EXPECT_FALSE(open("B", true)) << "an exclusive open keeps shared ones out";
}

TEST_F(SharingTest, AnOpenTableCannotBeErasedRenamedOrCreatedAgain) {
  for (bool shared : {true, false}) {
    ASSERT_TRUE(open("A", shared));
    EXPECT_EQ(-1, FErase(path("s.dbf")));
    EXPECT_EQ(32, FError());
    EXPECT_EQ(-1, FRename(path("s.dbf"), path("t.dbf")));
    // A new table in its place would leave the open one writing to a file nobody sees.
    ASSERT_TRUE(DbAppend());
    DbCommit();
    errors.clear();
    EXPECT_FALSE(DbCreate(path("s"), Value(NewArray({Field("OTHER", "C", 3)}))));
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(32, errors[0]->osCode);
    EXPECT_EQ(1, LastRec());
    EXPECT_EQ(2, FCount());
    DbCloseAll();
    ASSERT_TRUE(open("A", true));
    EXPECT_EQ(1, LastRec());
    EXPECT_EQ(2, FCount());
    DbCloseAll();
    ASSERT_TRUE(DbCreate(path("s"), Value(NewArray({Field("NAME", "C", 10), Field("QTY", "N", 6)}))));
  }
  EXPECT_EQ(0, FRename(path("s.dbf"), path("t.dbf")));
  EXPECT_EQ(0, FErase(path("t.dbf")));
}

// In a read-only place (a read-only mount, or files without write permission)
// a table opens for reading in either mode; what cannot be done there says why.
TEST_F(SharingTest, AReadOnlyPlaceOpensForReadingAndSaysWhatItRefuses) {
  std::string result = rt::testing::OnReadOnlyFolder(
      [this](const std::string& folder) {
        ASSERT_TRUE(DbCreate(folder + "/r", Value(NewArray({Field("NAME", "C", 5)}))));
        ASSERT_TRUE(DbUseArea(true, {}, folder + "/r", {}, false, false));
        for (const char* name : {"b", "a"}) {
          DbAppend();
          FieldPut(1, Value(name));
        }
        ASSERT_TRUE(DbCreateIndex(folder + "/r", "NAME"));
        DbCloseAll();
      },
      [this](const std::string& folder) {
        std::string out;
        for (bool shared : {false, true}) {
          errors.clear();
          bool opened = DbUseArea(true, {}, folder + "/r", {}, shared, true) && OrdListAdd(folder + "/r");
          out += (shared ? "shared: " : "exclusive: ") + std::string(opened ? "opened" : "refused: " + lastError());
          if (opened) out += DbSeek(Value("b")) && RecNo() == 1 ? ", found" : ", not found";
          errors.clear();
          out += DbReindex() ? ", reindexed" : ", reindex refused: " + lastError();
          DbCloseAll();
          out += "\n";
        }
        return out;
      });
  const std::string refusal = geteuid() == 0 ? "Read-only file system" : "Permission denied";
  EXPECT_EQ("exclusive: opened, found, reindex refused: Index cannot be created: " + refusal + "\n" +
                "shared: opened, found, reindex refused: Index cannot be created: " + refusal + "\n",
            result);
}

TEST_F(SharingTest, HandlerMayRetryARefusedOpen) {
  ASSERT_TRUE(open("A", false));
  int calls = 0;
  ErrorBlock(Value(NewBlock([&](ValueList& args) -> Value {
    ++calls;
    EXPECT_TRUE(args[0].as<Error>()->canRetry);
    if (calls == 2) {
      DbSelectArea(Value("A"));
      DbCloseArea();
      DbSelectArea(Value(2));
    }
    return Value(true);
  })));
  EXPECT_TRUE(open("B", true));
  EXPECT_EQ(2, calls);
  EXPECT_FALSE(NetErr());
}

TEST_F(SharingTest, LocksExcludeOtherAreasUntilUnlockOrClose) {
  ASSERT_TRUE(open("A", true));
  ASSERT_TRUE(DbAppend());  // the new record is locked
  FieldPut(1, Value("first"));
  ASSERT_TRUE(DbAppend());  // releases record 1
  ASSERT_TRUE(open("B", true));
  DbGoto(2);
  EXPECT_FALSE(RLock());
  DbGoto(1);
  EXPECT_TRUE(RLock());
  EXPECT_EQ(Value("first     "), FieldGet(1)) << "B sees what A committed";
  EXPECT_FALSE(FLock());

  DbSelectArea(Value("A"));
  DbUnlock();
  DbGoto(1);
  EXPECT_FALSE(RLock()) << "B holds record 1";
  DbSelectArea(Value("B"));
  DbGoto(2);
  EXPECT_TRUE(RLock()) << "A's unlock released record 2";
  DbCloseArea();

  DbSelectArea(Value("A"));
  EXPECT_TRUE(DbRLock(Value(1))) << "closing B released its locks";
  EXPECT_TRUE(DbRLock(Value(2)));
  DbUnlock(Value(1));
  ASSERT_TRUE(open("C", true));
  DbGoto(1);
  EXPECT_TRUE(RLock());
  DbGoto(2);
  EXPECT_FALSE(DbRLock(Value(2)));
}

TEST_F(SharingTest, ALockOnTheFirstRecordLeavesAppendsFree) {
  ASSERT_TRUE(open("A", true));
  ASSERT_TRUE(DbAppend());  // holds record 1
  ASSERT_TRUE(open("B", true));
  errors.clear();
  EXPECT_TRUE(DbAppend()) << lastError();
  EXPECT_EQ(2, RecNo());
  DbGoto(1);
  EXPECT_FALSE(RLock());
  DbSelectArea(Value("A"));
  EXPECT_TRUE(DbAppend()) << "B's record 2 lock leaves the append lock free too";
  EXPECT_EQ(3, RecNo());
}

TEST_F(SharingTest, FileLockRefusesAppendsWith78) {
  ASSERT_TRUE(open("A", true));
  ASSERT_TRUE(FLock());
  ASSERT_TRUE(DbAppend()) << "the holder of the file lock may append";
  FieldPut(1, Value("x"));
  ASSERT_TRUE(open("B", true));
  errors.clear();
  EXPECT_FALSE(DbAppend());
  EXPECT_TRUE(NetErr());
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(gen::kAppendLock, errors[0]->genCode);
  EXPECT_EQ(1, LastRec());
  EXPECT_FALSE(RLock());

  DbSelectArea(Value("A"));
  DbUnlock();
  DbSelectArea(Value("B"));
  EXPECT_TRUE(DbAppend());
  EXPECT_FALSE(NetErr());
  EXPECT_EQ(2, RecNo());
}

TEST_F(SharingTest, UnlockedRecordsCannotBeChangedInASharedOpen) {
  ASSERT_TRUE(open("A", true));
  ASSERT_TRUE(DbAppend());
  DbUnlock();
  errors.clear();
  FieldPut(1, Value("nolock"));
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(gen::kLock, errors[0]->genCode);
  EXPECT_EQ(Value(std::string(10, ' ')), FieldGet(1));
}

TEST_F(SharingTest, ProcessesExcludeEachOther) {
  ASSERT_TRUE(open("A", true));
  ASSERT_TRUE(DbAppend());
  ASSERT_TRUE(DbAppend());  // record 2 locked here
  DbCommit();
  int toChild[2], toParent[2];
  ASSERT_EQ(0, pipe(toChild));
  ASSERT_EQ(0, pipe(toParent));
  auto say = [](int fd, char c) { return write(fd, &c, 1) == 1; };
  auto hear = [](int fd) {
    char c = 0;
    return read(fd, &c, 1) == 1 ? c : '?';
  };
  pid_t child = Spawn([&] {
    DbCloseAll();  // let go of the copies of the parent's descriptors
    int bad = 0;
    if (DbUseArea(true, {}, path("s"), {}, false, false)) bad |= 1;  // exclusive refused
    if (!DbUseArea(true, {}, path("s"), {}, true, false)) bad |= 2;
    DbGoto(2);
    if (RLock()) bad |= 4;  // held by the parent
    say(toParent[1], 'a');
    hear(toChild[0]);  // parent unlocked
    if (!RLock()) bad |= 8;
    DbUnlock();
    say(toParent[1], 'b');
    hear(toChild[0]);  // parent locked again and closed
    if (!RLock()) bad |= 16;
    return bad;
  });
  EXPECT_EQ('a', hear(toParent[0]));
  DbUnlock();
  say(toChild[1], 'u');
  EXPECT_EQ('b', hear(toParent[0]));
  DbGoto(2);
  EXPECT_TRUE(RLock());
  DbCloseArea();
  say(toChild[1], 'c');
  EXPECT_TRUE(Succeeded(child));
}

// Four processes append and change records through one index at once.
TEST_F(SharingTest, ConcurrentAppendsThroughOneIndexLoseNothing) {
  constexpr int kProcesses = 4, kEach = 5000;
  ASSERT_TRUE(open("A", false));
  ASSERT_TRUE(DbCreateIndex(path("s"), "NAME"));
  DbCloseArea();
  auto keyOf = [](int p, int j, char prefix) { return std::string(1, prefix) + std::to_string(p) + "-" + std::to_string(j); };
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(Spawn([&, p] {
      if (!DbUseArea(true, {}, path("s"), {}, true, false) || !OrdListAdd(path("s"))) return 1;
      std::vector<long> mine;
      for (int j = 0; j < kEach; ++j) {
        while (!DbAppend()) {
        }
        FieldPut(1, Value(keyOf(p, j, 'k')));
        FieldPut(2, Value(p));
        mine.push_back(RecNo());
        if (j % 5 == 4) {  // change an earlier record of this process
          DbGoto(mine[size_t(j / 2)]);
          while (!RLock()) {
          }
          FieldPut(1, Value(keyOf(p, j / 2, 'x')));
        }
        DbUnlock();
      }
      DbCloseAll();
      return 0;
    }));
  }
  for (pid_t c : children) EXPECT_TRUE(Succeeded(c));

  ASSERT_TRUE(open("A", true));
  ASSERT_TRUE(OrdListAdd(path("s")));
  EXPECT_EQ(kProcesses * kEach, LastRec());
  std::vector<std::string> walked;
  for (DbGoTop(); !Eof(); DbSkip(1)) walked.push_back(FieldGet(1).text());
  ASSERT_EQ(size_t(kProcesses * kEach), walked.size());
  EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
  for (const auto& name : walked) {
    ASSERT_TRUE(DbSeek(Value(name))) << name;
    ASSERT_EQ(Value(name), FieldGet(1));
  }
}

// The index's update counter has 16 bits: another program's 65,536
// write-backs bring it back to where this copy last saw it, with the root
// where it was and the generation bytes as it found them (other runtimes
// move only the counter), so this copy keeps what it knew of the tree. The
// pages the other program added meanwhile are in the file all the same: a
// page this copy adds goes past them, and every key of both stays.
TEST_F(SharingTest, NewIndexPagesOfTwoCopiesNeverMeetWhenTheCounterCameRound) {
  constexpr int kEarlier = 1500, kTheirs = 100, kOurs = 40;  // the earlier keys make a tree of three levels
  auto key = [](char prefix, int i) {
    std::string digits = std::to_string(10000 + i);
    return prefix + digits.substr(1);
  };
  ASSERT_TRUE(open("A", false));
  ASSERT_TRUE(DbCreateIndex(path("s"), "NAME"));
  for (int i = 0; i < kEarlier; ++i) {
    DbAppend();
    FieldPut(1, Value(key('b', i)));
  }
  DbCloseArea();
  int counterFile = ::open(path("s.ntx").c_str(), O_RDONLY);
  ASSERT_GE(counterFile, 0);
  auto counter = [&] {
    unsigned char bytes[2] = {};
    return pread(counterFile, bytes, 2, 2) == 2 ? bytes[0] | bytes[1] << 8 : -1;
  };
  constexpr off_t kGenerationAt = 1008;  // bytes other runtimes leave alone
  ASSERT_TRUE(open("A", true));
  ASSERT_TRUE(OrdListAdd(path("s")));
  const int seen = counter();
  unsigned char generation[8];
  ASSERT_EQ(pread(counterFile, generation, sizeof generation, kGenerationAt), ssize_t(sizeof generation));

  // The other copy adds keys at the right end, then changes one key to and
  // fro until the counter came round.
  pid_t other = Spawn([&] {
    DbCloseAll();
    if (!DbUseArea(true, {}, path("s"), {}, true, false) || !OrdListAdd(path("s"))) return 1;
    for (int i = 0; i < kTheirs; ++i) {
      if (!DbAppend()) return 2;
      FieldPut(1, Value(key('z', i)));
      DbUnlock();
    }
    for (int change = 0; counter() != seen; ++change) {
      if (change > 70000 || !RLock()) return 3;
      FieldPut(1, Value(key('z', kTheirs - 1) + (change % 2 == 0 ? "+" : "")));
      DbUnlock();
    }
    DbCloseAll();
    // As another runtime leaves them: as they were.
    const int file = ::open(path("s.ntx").c_str(), O_WRONLY);
    const bool restored = pwrite(file, generation, sizeof generation, kGenerationAt) == ssize_t(sizeof generation);
    ::close(file);
    return restored ? 0 : 4;
  });
  ASSERT_TRUE(Succeeded(other));
  ::close(counterFile);
  for (int i = 0; i < kOurs; ++i) {
    ASSERT_TRUE(DbAppend());
    FieldPut(1, Value(key('a', i)));
    DbUnlock();
  }
  DbCloseAll();

  ASSERT_TRUE(open("A", true));
  ASSERT_TRUE(OrdListAdd(path("s")));
  std::vector<std::string> missing;
  auto find = [&](const std::string& k) {
    if (!DbSeek(Value(k))) missing.push_back(k);
  };
  for (int i = 0; i < kEarlier; ++i) find(key('b', i));
  for (int i = 0; i < kTheirs - 1; ++i) find(key('z', i));
  for (int i = 0; i < kOurs; ++i) find(key('a', i));
  EXPECT_TRUE(missing.empty()) << missing.size() << " keys missing, the first " << missing.front();
  long walked = 0;
  for (DbGoTop(); !Eof(); DbSkip(1)) ++walked;
  EXPECT_EQ(LastRec(), walked);
}

// Writers whose waiting locks the system refuses now and then (one in fifty
// or so, as a network folder's lock service that comes and goes): each
// refusal fails its operation with an error, and no record is left with
// another's memo, no order with an entry that is not its record's key.
TEST_F(SharingTest, RefusedWaitingLocksFailTheirOperationsAndMixNothing) {
  constexpr int kWriters = 3, kRecords = 30, kRounds = 12;
  create("w", {Field("NAME", "C", 10), Field("NOTES", "M", 10)});
  ASSERT_TRUE(DbUseArea(true, {}, path("w"), {}, false, false));
  ASSERT_TRUE(DbCreateIndex(path("w"), "NAME"));
  for (int n = 1; n <= kRecords; ++n) {
    ASSERT_TRUE(DbAppend());
    FieldPut(1, Value("r" + std::to_string(n)));
  }
  DbCloseAll();
  // Texts of one to three blocks, so that memos of the writers interleave in the file.
  auto memoOf = [](long n, int round) { return "n=" + std::to_string(n) + " " + std::string(size_t(300 + 97 * round), '.'); };
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(Spawn([&, w] {
      if (!DbUseArea(true, {}, path("w"), {}, true, false) || !OrdListAdd(path("w"))) return 1;
      std::mt19937 rng(unsigned(w + 1));
      errors.clear();
      for (int round = 0; round < kRounds; ++round) {
        for (long n = w + 1; n <= kRecords; n += kWriters) {
          if (rng() % 10 == 0) os::InjectIoFault(os::IoFault::FailedLock, "", int(rng() % 30));
          DbGoto(n);
          if (!RLock()) continue;
          FieldPut(2, Value(memoOf(n, round)));
          FieldPut(1, Value((round % 2 ? "s" : "r") + std::to_string(n)));
          DbCommit();
          DbUnlock();
        }
      }
      os::ClearIoFaults();
      DbCloseAll();
      int refused = 0;
      for (const auto& e : errors) {
        if (e->genCode != gen::kLock) return 2;
        ++refused;
      }
      return refused > 0 ? 0 : 3;
    }));
  }
  for (pid_t w : writers) EXPECT_TRUE(Succeeded(w)) << "a writer met another error, or no refusal";

  ASSERT_TRUE(DbUseArea(true, {}, path("w"), {}, true, false));
  ASSERT_TRUE(OrdListAdd(path("w")));
  std::map<std::string, long> names;
  for (long n = 1; n <= kRecords; ++n) {
    DbGoto(n);
    const std::string memo = FieldGet(2).text();
    EXPECT_TRUE(memo.empty() || memo.rfind("n=" + std::to_string(n) + " ", 0) == 0) << "record " << n << ": " << memo.substr(0, 12);
    names[FieldGet(1).text()] = n;
  }
  DbCloseAll();
  auto index = NtxIndex::Open(path("w.ntx"), false);
  size_t entries = 0;
  for (auto e = index->first(); e; e = index->next(*e), ++entries) {
    ASSERT_TRUE(names.count(e->key)) << "an entry of no record's key: " << e->key;
    EXPECT_EQ(names[e->key], long(e->recno)) << e->key;
  }
  EXPECT_EQ(size_t(kRecords), entries);
  EXPECT_TRUE(errors.empty()) << lastError();
}

// A writer killed at many points leaves a consistent table, shared and
// exclusive: at each of its first table writes (as a kill would stop it
// there), and at timed moments after it signalled its first append.
TEST_F(SharingTest, KilledWriterLeavesAConsistentTable) {
  for (bool shared : {true, false}) {
    for (int trial = 0; trial < 40; ++trial) {
      create("s", {Field("NAME", "C", 10), Field("QTY", "N", 6)});
      ASSERT_TRUE(open("A", false));
      ASSERT_TRUE(DbCreateIndex(path("s"), "NAME"));
      DbCloseArea();
      const bool injected = trial < 16;  // the others are killed after a delay
      if (injected) os::InjectIoFault(os::IoFault::Crash, ".dbf", trial);
      int ready[2];
      ASSERT_EQ(0, pipe(ready));
      pid_t child = Spawn([&] {
        if (!DbUseArea(true, {}, path("s"), {}, shared, false) || !OrdListAdd(path("s"))) return 1;
        for (int j = 0;; ++j) {
          if (!DbAppend()) continue;
          usleep(50);  // a program's work between the append and its fields
          FieldPut(1, Value("rec" + std::to_string(RecNo())));
          FieldPut(2, Value(j));
          DbUnlock();
          DbCommit();
          if (j == 0 && write(ready[1], "a", 1) != 1) return 2;
        }
      });
      os::ClearIoFaults();
      close(ready[1]);
      char c = 0;
      if (!injected) {
        ASSERT_EQ(1, read(ready[0], &c, 1)) << "the writer appended";
        usleep(useconds_t((trial - 16) * 97));
        kill(child, SIGKILL);
      }
      close(ready[0]);
      int status = 0;
      waitpid(child, &status, 0);
      if (injected) {
        ASSERT_EQ(os::kCrashExit, WEXITSTATUS(status));
      }
      expectConsistentAfterKill(std::string(shared ? "shared" : "exclusive") + " trial " + std::to_string(trial));
      if (HasFatalFailure()) return;
    }
  }
}

// A pack swaps in a new file that is locked before it takes the table's
// name: no other copy opens the table in between, and the holder's appends
// afterwards land in the table everyone sees.
TEST_F(SharingTest, ExclusiveUseHoldsAcrossThePackSwap) {
  ASSERT_TRUE(open("A", false));
  for (int i = 0; i < 20; ++i) {
    DbAppend();
    FieldPut(1, Value("r" + std::to_string(i)));
  }
  int stop[2];
  ASSERT_EQ(0, pipe(stop));
  pid_t prober = Spawn([&] {
    DbCloseAll();
    close(stop[1]);
    fcntl(stop[0], F_SETFL, O_NONBLOCK);
    int opened = 0;
    char c;
    while (read(stop[0], &c, 1) != 0) {
      if (DbUseArea(true, {}, path("s"), {}, true, true)) {
        ++opened;
        DbCloseArea();
      }
    }
    return opened;
  });
  close(stop[0]);
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(DbPack()) << i << " " << lastError();
  }
  close(stop[1]);
  int status = 0;
  waitpid(prober, &status, 0);
  EXPECT_EQ(0, WEXITSTATUS(status)) << "opens that got in during a pack";
  DbAppend();
  FieldPut(1, Value("after"));
  DbCommit();
  DbCloseArea();
  ASSERT_TRUE(open("A", true));
  EXPECT_EQ(21, LastRec());
  DbGoBottom();
  EXPECT_EQ(Value(PadR("after", 10)), FieldGet(1));
}

// FLock reads the record again, so a change under the file lock starts from
// what another copy last wrote: its change stays and the index keeps one entry.
TEST_F(SharingTest, FileLockReloadsTheRecord) {
  ASSERT_TRUE(open("A", true));
  ASSERT_TRUE(DbAppend());
  FieldPut(1, Value("a"));
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(path("s"), "NAME"));
  ASSERT_TRUE(open("B", true));
  ASSERT_TRUE(OrdListAdd(path("s")));
  DbSelectArea(Value("A"));
  DbGoto(1);  // A holds record 1 as "a"
  DbSelectArea(Value("B"));
  DbGoto(1);
  ASSERT_TRUE(RLock());
  FieldPut(1, Value("b"));
  DbUnlock();
  DbSelectArea(Value("A"));
  ASSERT_TRUE(FLock());
  FieldPut(2, Value(5));
  DbUnlock();
  EXPECT_EQ(Value(PadR("b", 10)), FieldGet(1));
  EXPECT_TRUE(DbSeek(Value("b")));
  EXPECT_FALSE(DbSeek(Value("a")));
  long entries = 0;
  for (DbGoTop(); !Eof(); DbSkip(1)) ++entries;
  EXPECT_EQ(1, entries);
}

// A shared reindex sees the table still: it is refused while another copy
// holds a lock, and builds under the file lock otherwise.
TEST_F(SharingTest, SharedReindexWaitsForAStillTable) {
  ASSERT_TRUE(open("A", true));
  for (const char* name : {"x", "y"}) {
    ASSERT_TRUE(DbAppend());
    FieldPut(1, Value(name));
  }
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(path("s"), "NAME"));
  ASSERT_TRUE(open("B", true));
  ASSERT_TRUE(OrdListAdd(path("s")));
  DbSelectArea(Value("A"));
  DbGoto(2);
  ASSERT_TRUE(RLock());
  FieldPut(1, Value("a"));  // not written before A lets go
  DbSelectArea(Value("B"));
  errors.clear();
  EXPECT_FALSE(DbReindex());
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(gen::kLock, errors[0]->genCode);
  DbSelectArea(Value("A"));
  DbUnlock();
  DbSelectArea(Value("B"));
  errors.clear();
  EXPECT_TRUE(DbReindex()) << lastError();
  EXPECT_TRUE(DbSeek(Value("a")));
  EXPECT_EQ(2, RecNo());
  EXPECT_TRUE(RLock()) << "the reindex let go of the file lock";
}

// A copy that locked the record an append would make keeps it: the append
// writes nothing and fails.
TEST_F(SharingTest, AnAppendDoesNotTakeARecordLockedAheadOfIt) {
  ASSERT_TRUE(open("A", true));
  ASSERT_TRUE(DbAppend());
  DbUnlock();
  ASSERT_TRUE(DbRLock(Value(double(LastRec() + 1))));
  ASSERT_TRUE(open("B", true));
  EXPECT_FALSE(DbAppend());
  EXPECT_TRUE(NetErr());
  EXPECT_EQ(1, LastRec());
  DbSelectArea(Value("A"));
  DbUnlock();
  DbSelectArea(Value("B"));
  EXPECT_TRUE(DbAppend());
  EXPECT_EQ(2, RecNo());
}

}  // namespace
}  // namespace rt::table::test
