// Crashes and failed writes: a writer killed at any write, or a write or sync
// that fails as a full disk would, leaves table, memo and index files that
// agree and hold everything committed before.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "runtime/core/text.h"
#include "runtime/os/errorcodes.h"
#include "runtime/os/file.h"
#include "runtime/table/littleendian.h"
#include "tabletest.h"
#include "tests/support/childprocess.h"

namespace rt::table::test {
namespace {

std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string KeyOf(int i) { return "k" + std::to_string(i * 7919 % 100003); }

class CrashTest : public TableTest {
 protected:
  void TearDown() override {
    os::ClearIoFaults();
    TableTest::TearDown();
  }
  // A table "c" with a memo field and an index on NAME holding `count` records.
  void makeTable(int count) {
    create("c", {Field("NAME", "C", 10), Field("NOTES", "M", 10)});
    ASSERT_TRUE(DbUseArea(true, {}, path("c"), {}, false, false));
    ASSERT_TRUE(DbCreateIndex(path("c"), "NAME"));
    append(0, count);
    DbCloseAll();
  }
  void append(int from, int to) {
    for (int i = from; i < to; ++i) {
      ASSERT_TRUE(DbAppend());
      FieldPut(1, Value(KeyOf(i)));
      DbUnlock();
    }
    DbCommit();
  }
  bool openWithIndex(bool shared) { return DbUseArea(true, {}, path("c"), {}, shared, false) && OrdListAdd(path("c")); }
  // The three files; the index without its update counter and generation,
  // which a change undone may leave moved, and its unsynced mark, set until
  // the open closes.
  std::vector<std::string> files() {
    std::string ntx = ReadBytes(path("c.ntx"));
    if (ntx.size() > 4) ntx[2] = ntx[3] = 0;
    if (ntx.size() > 1021) {
      std::fill(ntx.begin() + 1008, ntx.begin() + 1016, '\0');
      ntx[1021] = 0;
    }
    return {ReadBytes(path("c.dbf")), ReadBytes(path("c.dbt")), ntx};
  }
  // Every key of records 0..count-1 is found on its own record, and the index walks them in order once each.
  void expectKeys(int count) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(DbSeek(Value(KeyOf(i)))) << i << " " << lastError();
      ASSERT_EQ(Value(PadR(KeyOf(i), 10)), FieldGet(1));
    }
    std::vector<std::string> walked;
    for (DbGoTop(); !Eof(); DbSkip(1)) walked.push_back(FieldGet(1).text());
    EXPECT_EQ(size_t(LastRec()), walked.size());
    EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
    EXPECT_TRUE(errors.empty()) << lastError();
  }
};

// A writer killed at each write of one DbCommit's index write-back, after
// many appends in an exclusive open: the index opens and holds every key of
// the last commit before.
TEST_F(CrashTest, KilledDuringACommitTheIndexKeepsTheLastCommit) {
  constexpr int kCommitted = 200, kMore = 400;
  makeTable(kCommitted);
  const std::vector<std::string> before = files();
  int crashedAt = 0;
  for (;; ++crashedAt) {
    os::InjectIoFault(os::IoFault::Crash, ".ntx", crashedAt);
    int code = rt::testing::ExitCodeInChild([&] {
      if (!openWithIndex(false)) _exit(1);
      append(kCommitted, kCommitted + kMore);  // the commit at its end is killed
    });
    if (code == 0) {
      os::ClearIoFaults();
      break;
    }
    os::ClearIoFaults();
    ASSERT_EQ(os::kCrashExit, code) << crashedAt;
    ASSERT_TRUE(openWithIndex(true)) << crashedAt << " " << lastError();
    EXPECT_EQ(kCommitted, LastRec());
    expectKeys(kCommitted);
    DbCloseAll();
    // The next trial kills one write later; the files start from the same state.
    std::ofstream(path("c.dbf"), std::ios::binary | std::ios::trunc) << before[0];
    std::ofstream(path("c.dbt"), std::ios::binary | std::ios::trunc) << before[1];
    std::ofstream(path("c.ntx"), std::ios::binary | std::ios::trunc) << before[2];
  }
  EXPECT_GT(crashedAt, 3) << "the write-back took several writes";
  ASSERT_TRUE(openWithIndex(true));
  expectKeys(kCommitted + kMore);
}

// Each failed or short write, and each failed sync, is reported through the
// error block, and the operation leaves every file as it was.
TEST_F(CrashTest, AFailedWriteReportsAndLeavesTheFilesAsTheyWere) {
  struct Case {
    const char* what;
    os::IoFault fault;
    const char* file;
    bool shared;
    std::function<void()> operation;
  };
  auto changeKey = [] {
    DbGoto(3);
    RLock();
    FieldPut(1, Value("zz"));
    DbCommit();
  };
  auto appendOne = [] {
    if (DbAppend()) FieldPut(1, Value("new"));
    DbCommit();
  };
  auto writeMemo = [] {
    DbGoto(2);
    RLock();
    FieldPut(2, Value(std::string(700, 'm')));
  };
  auto manyKeys = [] {
    for (int i = 0; i < 100; ++i) {
      DbAppend();
      FieldPut(1, Value("n" + std::to_string(i)));
    }
    DbCommit();
  };
  const std::vector<Case> cases = {
      {"append, table write", os::IoFault::FailedWrite, ".dbf", true, appendOne},
      {"append, short table write", os::IoFault::ShortWrite, ".dbf", true, appendOne},
      {"append, index write", os::IoFault::FailedWrite, ".ntx", true, appendOne},
      {"key change, index write", os::IoFault::ShortWrite, ".ntx", true, changeKey},
      {"key change, table write", os::IoFault::ShortWrite, ".dbf", true, changeKey},
      {"memo write", os::IoFault::ShortWrite, ".dbt", true, writeMemo},
      {"exclusive commit, index write-back", os::IoFault::ShortWrite, ".ntx", false, manyKeys},
  };
  for (const Case& c : cases) {
    makeTable(5);
    ASSERT_TRUE(openWithIndex(c.shared));
    const std::vector<std::string> before = files();
    os::InjectIoFault(c.fault, c.file);
    errors.clear();
    c.operation();
    ASSERT_FALSE(errors.empty()) << c.what;
    EXPECT_EQ(gen::kWrite, errors[0]->genCode) << c.what;
    std::vector<std::string> after = files();
    // An exclusive open's records reach the table as they are written; its
    // index on commit, so a failed write-back marks it for a rebuild.
    if (!c.shared) {
      EXPECT_EQ('\x02', after[2].at(1020)) << c.what;
      after[2][1020] = before[2].at(1020);
    }
    for (size_t i = c.shared ? 0 : 2; i < after.size(); ++i) EXPECT_TRUE(before[i] == after[i]) << c.what << ": file " << i;
    os::ClearIoFaults();
    DbCloseAll();
  }
}

// A waiting lock the system refuses (ENOLCK, as a network folder's lock
// service gives when it is down) fails its operation with an error naming the
// file, before anything it guards is read or written.
TEST_F(CrashTest, ARefusedLockReportsAndLeavesTheFilesAsTheyWere) {
  struct Case {
    const char* what;
    const char* file;
    int skip;  // waiting locks of that file granted first
    std::function<void()> prepare, operation;
  };
  auto keyChanged = [] {
    DbGoto(3);
    RLock();
    FieldPut(1, Value("zz"));
  };
  auto recordLocked = [] {
    DbGoto(2);
    RLock();
  };
  auto nothing = [] {};
  auto refresh = [] { DbSkip(0); };  // the next operations check the files
  auto commit = [] { DbCommit(); };
  auto appendOne = [] {
    if (DbAppend()) FieldPut(1, Value("new"));
    DbCommit();
  };
  auto writeMemo = [] { FieldPut(2, Value(std::string(700, 'm'))); };
  auto seek = [] { EXPECT_FALSE(DbSeek(Value(KeyOf(1)))); };
  const std::vector<Case> cases = {
      {"record read, record guard", ".dbf", 0, nothing, refresh},
      {"key change, record guard", ".dbf", 0, keyChanged, commit},
      {"key change, index lock", ".ntx", 0, keyChanged, commit},
      {"key change, index writer lock", ".ntx", 1, keyChanged, commit},
      {"append, index lock", ".ntx", 0, nothing, appendOne},
      {"seek, index lock", ".ntx", 0, refresh, seek},
      {"memo write, memo lock", ".dbt", 0, recordLocked, writeMemo},
  };
  for (const Case& c : cases) {
    makeTable(5);
    ASSERT_TRUE(openWithIndex(true));
    c.prepare();
    const std::vector<std::string> before = files();
    os::InjectIoFault(os::IoFault::FailedLock, c.file, c.skip);
    errors.clear();
    c.operation();
    ASSERT_FALSE(errors.empty()) << c.what;
    EXPECT_EQ(gen::kLock, errors[0]->genCode) << c.what;
    EXPECT_EQ(path(std::string("c") + c.file), errors[0]->fileName) << c.what;
    EXPECT_NE(std::string::npos, errors[0]->description.find("cannot be locked")) << c.what << ": " << errors[0]->description;
    const std::vector<std::string> after = files();
    for (size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(before[i] == after[i]) << c.what << ": file " << i;
    os::ClearIoFaults();
    DbCloseAll();
  }
}

// DbCommit flushes the table and the memo it changed to the disk, shared or
// exclusive, and reports a flush that fails, until one succeeds. It does not sync the index: the
// open's first key change marks the index unsynced on the disk, synced, and a
// failing sync there is reported; the index's pages reach the disk as the
// open closes, before the mark goes, and a failing sync there leaves the
// mark (the next open rebuilds the index).
TEST_F(CrashTest, CommitFlushesTableAndMemoAndTheIndexReachesTheDiskAtItsClose) {
  makeTable(3);
  int keys = 1000;  // each key change a key no earlier one left
  for (bool shared : {true, false}) {
    const std::string how = shared ? ", shared" : ", exclusive";
    for (bool keyChanged : {false, true}) {
      for (const char* file : {".dbf", ".dbt"}) {
        const std::string what = file + how + (keyChanged ? ", key changed" : "");
        ASSERT_TRUE(openWithIndex(shared));
        DbGoto(1);
        RLock();
        FieldPut(2, Value("memo"));
        if (keyChanged) FieldPut(1, Value(KeyOf(++keys)));
        // A commit after one whose flush failed flushes again: the second fails too.
        os::InjectIoFault(os::IoFault::FailedSync, file, 0, 2);
        errors.clear();
        DbCommit();
        DbCommit();
        ASSERT_EQ(2u, errors.size()) << what;
        EXPECT_EQ(gen::kWrite, errors[0]->genCode) << what;
        EXPECT_EQ(gen::kWrite, errors[1]->genCode) << what;
        os::ClearIoFaults();
        errors.clear();
        DbCommit();
        EXPECT_TRUE(errors.empty()) << what << ": " << lastError();
        DbCloseAll();
      }
    }
    struct IndexCase {
      const char* what;
      int keyChanges;  // in the open, the last one in the commit whose index sync fails
      bool reported;
      bool markLeft;  // on the disk after the close
    };
    const IndexCase cases[] = {
        {"no key changed: nothing to sync", 0, false, false},
        {"the open's first key change: its unsynced mark fails", 1, true, false},
        {"a later key change: synced by the close, not by the commit", 2, false, true},
    };
    for (const IndexCase& c : cases) {
      const std::string what = c.what + how;
      ASSERT_TRUE(openWithIndex(shared));
      DbGoto(1);
      RLock();
      for (int k = 1; k < c.keyChanges; ++k) {
        FieldPut(1, Value(KeyOf(++keys)));
        DbCommit();
      }
      FieldPut(2, Value("memo"));
      if (c.keyChanges > 0) FieldPut(1, Value(KeyOf(++keys)));
      os::InjectIoFault(os::IoFault::FailedSync, ".ntx");
      errors.clear();
      DbCommit();
      EXPECT_EQ(c.reported ? 1u : 0u, errors.size()) << what << ": " << lastError();
      DbCloseAll();
      os::ClearIoFaults();
      EXPECT_EQ(c.markLeft ? 1 : 0, ReadBytes(path("c.ntx")).at(1021)) << what;
    }
  }
}

// A rebuild of an exclusive open's index replaces the file in one write of a
// temporary file: killed at any of its writes, it leaves an index that opens
// and finds every key.
TEST_F(CrashTest, KilledDuringARebuildTheIndexStaysWhole) {
  constexpr int kRecords = 300;
  makeTable(kRecords);
  int crashedAt = 0;
  for (;; ++crashedAt) {
    os::InjectIoFault(os::IoFault::Crash, ".ntx", crashedAt);
    int code = rt::testing::ExitCodeInChild([&] {
      if (!openWithIndex(false) || !DbReindex()) _exit(1);
    });
    os::ClearIoFaults();
    if (code == 0) break;
    ASSERT_EQ(os::kCrashExit, code) << crashedAt;
    ASSERT_TRUE(openWithIndex(true)) << crashedAt << " " << lastError();
    expectKeys(kRecords);
    DbCloseAll();
  }
  EXPECT_GE(crashedAt, 1) << "the kill met the rebuild's write";
}

// A pack that stops after the table was rewritten but before its order was
// rebuilt (its folder went away, as a crash would stop it) leaves the order
// marked, and the next open rebuilds it instead of trusting old positions.
TEST_F(CrashTest, AnOrderLeftBehindByAnInterruptedPackIsRebuiltOnOpen) {
  create("p", {Field("NAME", "C", 10)});
  std::filesystem::create_directories(path("ix"));
  ASSERT_TRUE(DbUseArea(true, {}, path("p"), {}, false, false));
  for (const char* name : {"a", "b", "c", "d"}) {
    DbAppend();
    FieldPut(1, Value(name));
  }
  ASSERT_TRUE(DbCreateIndex(path("ix/p"), "NAME"));
  DbGoto(1);
  DbDelete();
  DbGoto(3);
  DbDelete();
  std::filesystem::rename(path("ix"), path("gone"));
  EXPECT_FALSE(DbPack());
  DbCloseAll();
  std::filesystem::rename(path("gone"), path("ix"));

  errors.clear();
  ASSERT_TRUE(DbUseArea(true, {}, path("p"), {}, false, false));
  ASSERT_TRUE(OrdListAdd(path("ix/p"))) << lastError();
  EXPECT_EQ(2, LastRec());
  for (const char* name : {"a", "c"}) EXPECT_FALSE(DbSeek(Value(name))) << name;
  for (const char* name : {"b", "d"}) {
    EXPECT_TRUE(DbSeek(Value(name))) << name;
    EXPECT_EQ(Value(PadR(name, 10)), FieldGet(1));
  }
}

// An index whose header says a write-back was cut short, but whose journal is
// missing or damaged, gives a clear error in a read-only open, which leaves it
// as it is, and is rebuilt by an open that can write.
TEST_F(CrashTest, AHalfWrittenIndexWithoutAGoodJournalIsReportedOrRebuilt) {
  makeTable(3);
  const std::string good = ReadBytes(path("c.ntx"));
  for (uint32_t journalAt : {0u, 1024u, 1u << 30}) {
    std::string bad = good;
    for (int i = 0; i < 4; ++i) bad[1016 + i] = char(journalAt >> (8 * i));
    bad[1020] = 1;
    std::ofstream(path("c.ntx"), std::ios::binary | std::ios::trunc) << bad;
    errors.clear();
    ASSERT_TRUE(DbUseArea(true, {}, path("c"), {}, true, true));
    EXPECT_FALSE(OrdListAdd(path("c"))) << journalAt;
    ASSERT_EQ(1u, errors.size()) << journalAt;
    EXPECT_EQ(gen::kCorruption, errors[0]->genCode) << journalAt;
    DbCloseAll();
    EXPECT_TRUE(bad == ReadBytes(path("c.ntx"))) << journalAt;
    errors.clear();
    ASSERT_TRUE(openWithIndex(true)) << journalAt << " " << lastError();
    expectKeys(3);
    DbCloseAll();
  }
}

// A full disk in the middle of an exclusive batch of appends, still full as
// the table closes: the table's count is the records it holds, and every
// order reaches each of them once (marked and rebuilt when its pages could
// not be written).
TEST_F(CrashTest, AFullDiskDuringAnExclusiveBatchLeavesTableAndOrdersAgreeing) {
  // The whole disk full after three more records, or only the index's writes failing.
  for (auto [file, skip] : {std::pair{"", 3}, std::pair{".ntx", 0}}) {
    makeTable(5);
    ASSERT_TRUE(openWithIndex(false));
    os::InjectIoFault(os::IoFault::FullDisk, file, skip, 1'000'000);
    errors.clear();
    for (int i = 5; i < 55; ++i) {
      if (DbAppend()) FieldPut(1, Value(KeyOf(i)));
    }
    DbCommit();
    DbCloseAll();
    EXPECT_FALSE(errors.empty()) << file;
    os::ClearIoFaults();
    const std::string dbf = ReadBytes(path("c.dbf"));
    const auto* h = reinterpret_cast<const unsigned char*>(dbf.data());
    EXPECT_EQ(U32(h + 4), (dbf.size() - U16(h + 8)) / U16(h + 10)) << file << ": the header counts the records there";
    errors.clear();
    ASSERT_TRUE(openWithIndex(false)) << lastError();
    EXPECT_GE(LastRec(), 8) << file;
    for (long r = 1; r <= LastRec(); ++r) {
      DbGoto(r);
      ASSERT_TRUE(DbSeek(FieldGet(1))) << file << " " << r;
      EXPECT_EQ(r, RecNo()) << file;
    }
    std::set<long> walked;
    for (DbGoTop(); !Eof(); DbSkip(1)) walked.insert(RecNo());
    EXPECT_EQ(size_t(LastRec()), walked.size()) << file;
    EXPECT_TRUE(errors.empty()) << file << ": " << lastError();
    DbCloseAll();
  }
}

// A pack or zap the open's mode refuses changes no file, its orders included.
TEST_F(CrashTest, ARefusedPackOrZapTouchesNothing) {
  makeTable(3);
  const std::vector<std::string> before = files();
  for (bool shared : {true, false}) {
    ASSERT_TRUE(DbUseArea(true, {}, path("c"), {}, shared, !shared) && OrdListAdd(path("c")));
    errors.clear();
    EXPECT_FALSE(DbPack());
    EXPECT_FALSE(DbZap());
    EXPECT_EQ(2u, errors.size()) << shared;
    DbCloseAll();
    EXPECT_TRUE(before == files()) << shared;
  }
}

// A failed sync of an index is reported as such, once; the files stay sound
// and the next operations go on.
TEST_F(CrashTest, AFailedIndexSyncIsReportedAsSuchAndTheFilesStaySound) {
  for (bool shared : {false, true}) {
    for (int skip = 0; skip < 3; ++skip) {
      makeTable(5);
      ASSERT_TRUE(openWithIndex(shared));
      os::InjectIoFault(os::IoFault::FailedSync, ".ntx", skip);
      errors.clear();
      // Pages split: the write-back is journalled. A shared append whose index
      // could not be marked on the disk is refused and tried again.
      for (int i = 5; i < 120; ++i) {
        if (!DbAppend()) {
          ASSERT_TRUE(DbAppend());
        }
        FieldPut(1, Value(KeyOf(i)));
        DbUnlock();
      }
      DbCommit();
      const std::string where = (shared ? "shared, sync " : "exclusive, sync ") + std::to_string(skip);
      ASSERT_LE(errors.size(), 1u) << where << ": " << lastError();
      if (!errors.empty()) {
        EXPECT_EQ(gen::kWrite, errors[0]->genCode) << where;
        EXPECT_EQ(os::winerr::kDiskFull, errors[0]->osCode) << where;
        EXPECT_EQ(std::string::npos, errors[0]->description.find("half-written")) << where;
      }
      os::ClearIoFaults();
      errors.clear();
      DbCommit();
      expectKeys(120);
      DbCloseAll();
      ASSERT_TRUE(openWithIndex(shared)) << where << ": " << lastError();
      expectKeys(120);
      DbCloseAll();
    }
  }
}

// Pack, zap, reindex and a new index of an exclusive open write whole files
// through a temporary file: a write, sync or rename that fails is reported
// with the full disk's code and leaves the old file whole and no temporary
// file behind.
TEST_F(CrashTest, AWholeFileReplacementThatFailsKeepsTheOldFile) {
  struct Operation {
    const char* what;
    const char* file;
    std::function<bool()> run;
  };
  const std::vector<Operation> operations = {
      {"reindex", ".ntx", [] { return DbReindex(); }},
      {"create index", ".ntx", [this] { return DbCreateIndex(path("c"), "NAME"); }},
      {"pack", ".dbf", [] { return DbPack(); }},
      {"zap", ".dbf", [] { return DbZap(); }},
  };
  for (const Operation& op : operations) {
    for (os::IoFault fault : {os::IoFault::FailedWrite, os::IoFault::ShortWrite, os::IoFault::FullDisk,
                              os::IoFault::FailedSync, os::IoFault::FailedRename}) {
      const std::string where = std::string(op.what) + ", fault " + std::to_string(int(fault));
      makeTable(5);
      ASSERT_TRUE(openWithIndex(false));
      DbGoto(2);
      DbDelete();
      DbCommit();
      std::vector<std::string> before = files();
      os::InjectIoFault(fault, op.file);
      errors.clear();
      EXPECT_FALSE(op.run()) << where;
      ASSERT_EQ(1u, errors.size()) << where;
      EXPECT_EQ(os::winerr::kDiskFull, errors[0]->osCode) << where << ": " << lastError();
      os::ClearIoFaults();
      std::vector<std::string> after = files();
      if (std::string(op.file) == ".dbf") before[2] = after[2];  // its orders were marked for a rebuild first
      EXPECT_TRUE(before == after) << where;
      size_t entries = 0;
      for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path(""))) ++entries;
      EXPECT_EQ(3u, entries) << where << ": a temporary file stayed";
      DbCloseAll();
      errors.clear();
      ASSERT_TRUE(openWithIndex(false)) << where << ": " << lastError();
      EXPECT_EQ(5, LastRec()) << where;
      expectKeys(5);
      DbCloseAll();
    }
  }
}

// Found tells whether the record reached has the key sought, whatever the index entry says.
TEST_F(CrashTest, FoundComesFromTheRecordsOwnKey) {
  create("f", {Field("NAME", "C", 5)});
  ASSERT_TRUE(DbUseArea(true, {}, path("f"), {}, false, false));
  for (const char* name : {"a", "b"}) {
    DbAppend();
    FieldPut(1, Value(name));
  }
  ASSERT_TRUE(DbCreateIndex(path("f"), "NAME"));
  OrdListClear();  // the change below leaves the index behind
  DbGoto(1);
  FieldPut(1, Value("z"));
  ASSERT_TRUE(OrdListAdd(path("f")));
  EXPECT_FALSE(DbSeek(Value("a")));
  EXPECT_TRUE(Eof());
  EXPECT_TRUE(DbSeek(Value("b")));
}

}  // namespace
}  // namespace rt::table::test
