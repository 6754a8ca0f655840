// A shared reader reuses the records it read, and its orders their cached
// trees, until something can have changed them: another work area of this
// process writing, a lock taken or let go, a refresh (DbSkip(0)), the
// header's count moving, or the reuse time passing; and it never takes a
// record half written. "Outside" writes below go to the
// file's bytes directly, as another program's would.

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "runtime/core/text.h"
#include "runtime/table/recordcache.h"
#include "tabletest.h"
#include "tests/support/await.h"

namespace rt::table::test {
namespace {

constexpr off_t kHeaderLength = 32 + 2 * 32 + 1, kRecordLength = 17;

class SharedReadsTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    create("s", {Field("NAME", "C", 10), Field("QTY", "N", 6)});
    ASSERT_TRUE(DbUseArea(true, {}, path("s"), Value("W"), false, false));
    for (int i = 1; i <= kRecords; ++i) {
      DbAppend();
      FieldPut(1, Value("r" + std::to_string(i)));
    }
    DbCloseArea();
    ASSERT_TRUE(DbUseArea(true, {}, path("s"), Value("A"), true, false));
  }
  // Writes `bytes` at `offset` of the table, past the engine.
  void writeOutside(off_t offset, const std::string& bytes) {
    int fd = ::open(path("s.dbf").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ssize_t(bytes.size()), ::pwrite(fd, bytes.data(), bytes.size(), offset));
    ::close(fd);
  }
  void renameOutside(int recno, const std::string& name) {
    writeOutside(kHeaderLength + (recno - 1) * kRecordLength + 1, PadR(name, 10));
  }
  static std::string name() { return Trim(FieldGet(1).text()); }
  static void outlastReuse() { std::this_thread::sleep_for(RecordCache::kSharedReuse + std::chrono::milliseconds(20)); }
  // Whether a byte came through the pipe `fd` within the tests' patience.
  static bool Heard(int fd) {
    pollfd ready{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&ready, 1, int(std::chrono::milliseconds(rt::testing::kPatience).count())) == 1 &&
           ::read(fd, &byte, 1) == 1;
  }

  static constexpr int kRecords = 10000;  // several blocks of records read at once
};

// Whether the record came with a block read on or with the pages around a
// record read out of order.
TEST_F(SharedReadsTest, AnotherProgramsChangeIsReadOnceTheRecordIsLockedOrRefreshedOrTheReuseTimePassed) {
  enum class Then { kRecordLock, kFileLock, kRefresh, kReuseTimePassed };
  const struct {
    Then then;
    int recno;
    const char* name;
  } cases[] = {{Then::kRecordLock, 2500, "after the record lock"},
               {Then::kFileLock, 2550, "after the file lock"},
               {Then::kRefresh, 2575, "after DbSkip(0)"},
               {Then::kReuseTimePassed, 2600, "after the reuse time"}};
  for (bool outOfOrder : {false, true}) {
    for (const auto& c : cases) {
      const int recno = c.recno + (outOfOrder ? 1000 : 0);
      if (outOfOrder) {
        DbGoto(recno + 3);  // the pages read around it hold the record now
      } else {
        DbGoTop();
        while (RecNo() < recno - 1) DbSkip(1);  // the block read on holds the record now
      }
      const auto toRecord = [&] { outOfOrder ? DbGoto(recno) : DbSkip(1); };
      renameOutside(recno, "changed");
      switch (c.then) {
        case Then::kRecordLock:
          toRecord();
          ASSERT_TRUE(RLock());
          break;
        case Then::kFileLock:
          ASSERT_TRUE(FLock());
          toRecord();
          break;
        case Then::kRefresh:
          toRecord();
          DbSkip(0);
          break;
        case Then::kReuseTimePassed:
          outlastReuse();
          toRecord();
          break;
      }
      EXPECT_EQ("changed", name()) << c.name << (outOfOrder ? ", read out of order" : ", read on");
      DbUnlock();
    }
  }
}

TEST_F(SharedReadsTest, ChangesOfOtherAreasOfThisProgramAreReadAtOnce) {
  ASSERT_TRUE(DbUseArea(true, {}, path("s"), Value("B"), true, false));
  DbSelectArea(Value("A"));
  for (DbGoTop(); RecNo() < 10;) DbSkip(1);  // the block read on holds record 11 now
  ASSERT_EQ("r10", name());
  DbSelectArea(Value("B"));
  DbGoto(11);
  ASSERT_TRUE(RLock());
  FieldPut(1, Value("fromB"));
  DbUnlock();
  DbSelectArea(Value("A"));
  DbSkip(1);
  EXPECT_EQ("fromB", name());
  DbSelectArea(Value("B"));
  ASSERT_TRUE(DbAppend());
  FieldPut(1, Value("newB"));
  DbUnlock();
  DbSelectArea(Value("A"));
  EXPECT_EQ(kRecords + 1, LastRec());
  DbGoBottom();
  EXPECT_EQ("newB", name());
}

TEST_F(SharedReadsTest, AppendsOfAnotherProgramAreCountedOnceTheReuseTimePassed) {
  ASSERT_EQ(kRecords, LastRec());
  // Another program's append: the record and the end mark, then the count.
  writeOutside(kHeaderLength + kRecords * kRecordLength, " " + PadR("outside", 10) + PadL("7", 6) + "\x1A");
  const uint32_t count = kRecords + 1;
  writeOutside(4, std::string{char(count & 0xFF), char(count >> 8 & 0xFF), 0, 0});
  outlastReuse();
  EXPECT_EQ(kRecords + 1, LastRec());
  DbGoBottom();
  EXPECT_EQ("outside", name());
  long seen = 0;
  for (DbGoTop(); !Eof(); DbSkip(1)) ++seen;
  EXPECT_EQ(kRecords + 1, seen);
  for (DbGoBottom(); !Bof(); DbSkip(-1)) --seen;
  EXPECT_EQ(0, seen) << "walked back as many as on";
}

// Another copy appends a key and lets go of its lock; this one, whose cached
// tree is fresh, takes or lets go of a lock (its record's, or one more
// record's beside it), or refreshes, and seeks that key: it is there, as the
// other copy's records are (a "seek, and add when not found" under the lock
// would otherwise add it twice).
TEST_F(SharedReadsTest, AnotherCopysKeyIsFoundOnceALockIsTakenOrLetGoOrTheAreaRefreshed) {
  DbCloseAll();
  ASSERT_TRUE(DbUseArea(true, {}, path("s"), {}, false, false));
  ASSERT_TRUE(DbCreateIndex(path("s"), "NAME"));
  DbCloseAll();
  ASSERT_TRUE(DbUseArea(true, {}, path("s"), Value("A"), true, false));
  ASSERT_TRUE(OrdListAdd(path("s")));
  enum class Then { kRecordLock, kAddedRecordLock, kFileLock, kUnlock, kRefresh };
  const struct {
    Then then;
    const char* what;
  } cases[] = {{Then::kRecordLock, "record lock"}, {Then::kAddedRecordLock, "lock of one more record"},
               {Then::kFileLock, "file lock"}, {Then::kUnlock, "unlock"}, {Then::kRefresh, "DbSkip(0)"}};
  int added = 0;
  for (const auto& c : cases) {
    // The other copy's change must land while this one trusts its tree: tried
    // again when a loaded machine let the reuse time pass first.
    bool reached = false;
    for (int attempt = 0; attempt < 5 && !reached; ++attempt) {
      const std::string key = "new" + std::to_string(++added);
      int go[2], done[2];
      ASSERT_EQ(0, pipe(go));
      ASSERT_EQ(0, pipe(done));
      const pid_t other = fork();
      if (other == 0) {
        ::close(go[1]);
        ::close(done[0]);
        if (!DbUseArea(true, {}, path("s"), Value("OTHER"), true, false) || !OrdListAdd(path("s"))) _exit(2);
        if (::write(done[1], "r", 1) != 1 || !Heard(go[0])) _exit(3);
        if (!DbAppend()) _exit(4);
        FieldPut(1, Value(key));
        DbCommit();
        DbUnlock();
        _exit(::write(done[1], "d", 1) == 1 ? 0 : 5);
      }
      ::close(go[0]);
      ::close(done[1]);
      ASSERT_TRUE(Heard(done[0])) << "the other copy did not open the table";
      if (c.then == Then::kUnlock) {
        ASSERT_TRUE(RLock());
      }
      outlastReuse();
      DbSeek(Value("n"));  // the tree is read now, the first leaf cached
      const auto cached = std::chrono::steady_clock::now();
      ASSERT_EQ(1, ::write(go[1], "g", 1));
      ASSERT_TRUE(Heard(done[0])) << "the other copy did not append";
      switch (c.then) {
        case Then::kRecordLock: ASSERT_TRUE(RLock()); break;
        case Then::kAddedRecordLock: ASSERT_TRUE(DbRLock(Value(kRecords))); break;
        case Then::kFileLock: ASSERT_TRUE(FLock()); break;
        case Then::kUnlock: DbUnlock(); break;
        case Then::kRefresh: DbSkip(0); break;
      }
      reached = std::chrono::steady_clock::now() - cached < RecordCache::kSharedReuse;
      DbSeek(Value(key));
      EXPECT_TRUE(Found()) << key << " after the " << c.what;
      DbUnlock();
      int status = 0;
      waitpid(other, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
      ::close(go[1]);
      ::close(done[0]);
    }
    EXPECT_TRUE(reached) << "after the " << c.what << ": in none of five attempts did the other copy's key land "
                         << "within the reuse time, so the case was not tested";
  }
}

// The spans a shared reader keeps of a table far larger than they may be
// take at most their bound of memory, records that cross a span's end
// included (44-byte records: nearly every span has one).
using SharedReadMemoryTest = TableTest;

TEST_F(SharedReadMemoryTest, RandomReadsGrowTheHeapWithinTheSpansBound) {
  constexpr uint32_t kCount = 1000000;
  constexpr size_t kLength = 44;
  create("big", {Field("TEXT", "C", int(kLength - 1))});
  std::string bytes = ReadBytes(path("big.dbf"));
  bytes.pop_back();  // the end mark
  for (int b = 0; b < 4; ++b) bytes[4 + b] = char(kCount >> (8 * b));
  bytes.reserve(bytes.size() + kCount * kLength + 1);
  for (uint32_t n = 1; n <= kCount; ++n) bytes += " " + PadR(std::to_string(n), kLength - 1);
  WriteBytes(path("big.dbf"), bytes + "\x1A");
  ASSERT_TRUE(DbUseArea(true, {}, path("big"), {}, true, true));
  const auto inUse = [] {
    const auto m = mallinfo2();
    return m.uordblks + m.hblkhd;  // blocks of 128 KB and more are mapped on their own
  };
  const size_t before = inUse();
  std::mt19937 rng(3);
  for (int i = 0; i < 1000000; ++i) {
    const long n = long(rng() % kCount) + 1;
    DbGoto(n);
    ASSERT_EQ(std::to_string(n), Trim(FieldGet(1).text()));
  }
  const size_t grown = inUse() - before;
  EXPECT_LE(grown, RecordCache::kSpanBytesLimit + (size_t(1) << 20));
  EXPECT_GT(grown, RecordCache::kSpanBytesLimit / 10 * 9);
}

// Records written whole again and again by another process: a reader without
// their lock sees each as one write or another left it, never the first part
// of one and the rest of another, whether the record lies within a 4 KB page
// or crosses one (the system orders neither against a read), and whether it
// is read alone or in a block of records read on.
using TornReadsTest = TableTest;

TEST_F(TornReadsTest, AnUnlockedReaderSeesEveryRecordWhole) {
  const std::string table = path("t");
  create("t", {Field("TEXT", "C", 250)});
  constexpr long kWithinAPage = 3;  // bytes 65 + 2 * 251 = 567 to 817
  constexpr long kCrossing = 17;    // bytes 65 + 16 * 251 = 4081 to 4331
  ASSERT_TRUE(DbUseArea(true, {}, table, {}, false, false));
  for (int i = 0; i < 40; ++i) {
    DbAppend();
    FieldPut(1, Value(std::string(250, 'a')));
  }
  DbCloseAll();

  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
  const pid_t writer = fork();
  if (writer == 0) {
    if (!DbUseArea(true, {}, table, {}, true, false)) _exit(2);
    if (!DbRLock(Value(kWithinAPage)) || !DbRLock(Value(kCrossing))) _exit(3);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
      DbGoto(i % 4 < 2 ? kWithinAPage : kCrossing);
      FieldPut(1, Value(std::string(250, i % 2 ? 'B' : 'A')));
      DbSkip(0);  // writes the record back, with no sync to wait for
    }
    _exit(0);
  }
  ASSERT_TRUE(DbUseArea(true, {}, table, {}, true, false));
  long reads = 0, torn = 0;
  std::string seen;
  while (std::chrono::steady_clock::now() < until) {
    const long recno = reads % 4 < 2 ? kWithinAPage : kCrossing;
    // A lock on another record makes the next read go to the file.
    DbRLock(Value(1));
    if (reads % 2) {
      DbGoto(recno);
    } else {
      DbGoto(recno - 1);
      DbSkip(1);  // reads a block from the record on
    }
    DbUnlock(Value(1));
    const std::string text = FieldGet(1).text();
    if (text.find_first_not_of(text[0]) != std::string::npos && torn++ == 0) {
      seen = "record " + std::to_string(recno) + ": " + text;
    }
    ++reads;
  }
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(0, torn) << "of " << reads << " reads, e.g. " << seen;
  EXPECT_GT(reads, 100);
}

}  // namespace
}  // namespace rt::table::test
