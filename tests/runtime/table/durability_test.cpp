// What keeps an index rebuildable and a folder clean without a power loss:
// a stale, unsynced or damaged index is rebuilt by the next open that can
// write (and by DbReindex), an index another live writer marked is not, and
// an exclusive open takes away the temporary files a killed replacement left,
// a record a power loss tore across a page is put back by the next open, and
// a new record that cannot be written is taken back.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "runtime/core/text.h"
#include "runtime/core/thread.h"
#include "runtime/os/file.h"
#include "runtime/os/filereplacer.h"
#include "runtime/table/littleendian.h"
#include "runtime/table/lockrange.h"
#include "runtime/table/recordjournal.h"
#include "runtime/table/tablefault.h"
#include "tabletest.h"
#include "xbasestandin.h"

namespace rt::table::test {
namespace {

class DurabilityTest : public TableTest {
 protected:
  void TearDown() override {
    os::ClearIoFaults();
    TableTest::TearDown();
  }
  // Table "d" of NAME C(10) with `count` records and an index on NAME.
  void makeTable(int count) {
    create("d", {Field("NAME", "C", 10)});
    ASSERT_TRUE(DbUseArea(true, {}, path("d"), {}, false, false));
    for (int i = 0; i < count; ++i) {
      DbAppend();
      FieldPut(1, Value(name(i)));
    }
    ASSERT_TRUE(DbCreateIndex(path("d"), "NAME"));
    DbCloseAll();
  }
  static std::string name(int i) { return "n" + std::to_string(i * 37 % 101); }
  void expectIndexAgrees(int count, const std::string& where) {
    for (int i = 0; i < count; ++i) {
      EXPECT_TRUE(DbSeek(Value(name(i)))) << where << ": " << name(i);
      EXPECT_EQ(Value(PadR(name(i), 10)), FieldGet(1)) << where;
    }
    int walked = 0;
    std::string last;
    for (DbGoTop(); !Eof(); DbSkip(1), ++walked) {
      EXPECT_LE(last, FieldGet(1).text()) << where;
      last = FieldGet(1).text();
    }
    EXPECT_EQ(count, walked) << where;
  }
};

// Each way an index is left unfit for use: opened by a writable open, shared
// or exclusive, it is rebuilt and agrees with its table; a read-only open
// reports it.
TEST_F(DurabilityTest, AStaleUnsyncedOrDamagedIndexIsRebuiltByTheNextOpen) {
  constexpr int kCount = 300;  // a tree of more than one level
  makeTable(kCount);
  const std::string good = ReadBytes(path("d.ntx"));
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const Case cases[] = {
      {"marked stale", [](std::string& b) { b[1020] = 2; }},
      {"left unsynced by a writer that is gone", [](std::string& b) { b[1021] = 1; }},
      {"unsynced, its journal torn", [](std::string& b) { b[1021] = 1, b[1020] = 1, PutU32(reinterpret_cast<unsigned char*>(&b[1016]), 4096); }},
      {"root page past the end", [](std::string& b) { PutU32(reinterpret_cast<unsigned char*>(&b[4]), 1u << 30); }},
      {"root page 0", [](std::string& b) { PutU32(reinterpret_cast<unsigned char*>(&b[4]), 0); }},
      {"root page off a page", [](std::string& b) { PutU32(reinterpret_cast<unsigned char*>(&b[4]), 1025); }},
      {"free page past the end", [](std::string& b) { PutU32(reinterpret_cast<unsigned char*>(&b[8]), 1u << 30); }},
  };
  for (const Case& c : cases) {
    for (bool shared : {true, false}) {
      const std::string where = std::string(c.what) + (shared ? ", shared" : ", exclusive");
      std::string bad = good;
      c.damage(bad);
      WriteBytes(path("d.ntx"), bad);
      errors.clear();
      ASSERT_TRUE(DbUseArea(true, {}, path("d"), {}, true, true));
      EXPECT_FALSE(OrdListAdd(path("d"))) << where;
      EXPECT_FALSE(errors.empty()) << where;
      DbCloseAll();
      errors.clear();
      ASSERT_TRUE(DbUseArea(true, {}, path("d"), {}, shared, false));
      ASSERT_TRUE(OrdListAdd(path("d"))) << where << ": " << lastError();
      expectIndexAgrees(kCount, where);
      DbCloseAll();
      EXPECT_EQ(0, ReadBytes(path("d.ntx"))[1021]) << where << ": the mark stays after a clean close";
    }
  }
}

// DbReindex rebuilds an order that went bad while it was open.
TEST_F(DurabilityTest, DbReindexRebuildsAnIndexWhosePagesWereDamaged) {
  makeTable(300);
  ASSERT_TRUE(DbUseArea(true, {}, path("d"), {}, false, false));
  ASSERT_TRUE(OrdListAdd(path("d")));
  {
    std::string bytes = ReadBytes(path("d.ntx"));
    std::fill(bytes.begin() + 1024, bytes.end(), '\xff');
    std::fstream out(path("d.ntx"), std::ios::binary | std::ios::in | std::ios::out);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  errors.clear();
  ASSERT_TRUE(DbReindex()) << lastError();
  expectIndexAgrees(300, "after DbReindex");
}

// A copy that writes marks the index; another copy opening it meanwhile uses
// it as it is, without waiting for a rebuild it could not make.
TEST_F(DurabilityTest, AnIndexMarkedByALiveWriterIsNotRebuilt) {
  makeTable(20);
  ASSERT_TRUE(DbUseArea(true, {}, path("d"), "W", true, false));
  ASSERT_TRUE(OrdListAdd(path("d")));
  ASSERT_TRUE(DbAppend());  // holds the new record's lock, and has written to the index
  FieldPut(1, Value("zz"));
  DbCommit();
  EXPECT_EQ(1, ReadBytes(path("d.ntx"))[1021]);
  ASSERT_TRUE(DbUseArea(true, {}, path("d"), "R", true, false));
  ASSERT_TRUE(OrdListAdd(path("d"))) << lastError();
  EXPECT_TRUE(DbSeek(Value("zz")));
  EXPECT_TRUE(errors.empty()) << lastError();
  DbCloseAll();
  EXPECT_EQ(0, ReadBytes(path("d.ntx"))[1021]);
}

// An index a writer that is gone left unsynced is rebuilt by the next open
// under the file lock. While another copy, or another xBase program, holds a
// record lock, that open cannot rebuild it and does not take it: it writes
// nothing then, no append, replace or deletion, so that the other copy's
// seeks, through the index it goes on using, find every record. Once the
// holder lets go the next write rebuilds the index and goes through, kept in it.
TEST_F(DurabilityTest, AnOpenThatCannotRebuildAnIndexWritesNothingUntilItCan) {
  constexpr int kCount = 300;
  struct Holder {
    const char* what;
    std::function<void()> take;
    std::function<void()> letGo;
  };
  std::optional<HeldInChild> program;
  const Holder holders[] = {
      {"another copy",
       [] {
         DbSelectArea(Value("USER"));
         DbGoto(1);
         ASSERT_TRUE(RLock());
       },
       [] {
         DbSelectArea(Value("USER"));
         DbUnlock();
       }},
      {"another xBase program",
       [&] {
         program.emplace([&] { return standin::RecordLock(path("d.dbf"), 1); });
         ASSERT_TRUE(program->took());
       },
       [&] { program.reset(); }},
  };
  const std::string kept = PadR("kept", 10);
  for (const Holder& holder : holders) {
    const std::string who = holder.what;
    makeTable(kCount);
    // The copy that goes on using the index opened it while it was sound.
    ASSERT_TRUE(DbUseArea(true, {}, path("d"), "USER", true, false));
    ASSERT_TRUE(OrdListAdd(path("d")));
    holder.take();
    std::string marked = ReadBytes(path("d.ntx"));
    marked[1021] = 1;  // as a writer killed after its first write leaves it
    WriteBytes(path("d.ntx"), marked);
    const std::string table = ReadBytes(path("d.dbf"));

    errors.clear();
    ASSERT_TRUE(DbUseArea(true, {}, path("d"), "OPENED", true, false));
    EXPECT_FALSE(OrdListAdd(path("d"))) << who;
    ASSERT_EQ(1u, errors.size()) << who;
    EXPECT_EQ(gen::kLock, errors[0]->genCode) << who;
    EXPECT_NE(std::string::npos, errors[0]->description.find("out of date")) << who << ": " << lastError();
    EXPECT_EQ(0, IndexOrd()) << who;
    const struct {
      const char* what;
      std::function<void()> write;
      int genCode;
      const char* says;
    } writes[] = {
        // Refused as while another holds the append lock, so that AddRec waits.
        {"an append", [] { EXPECT_FALSE(DbAppend()); }, gen::kAppendLock, "locked by another"},
        {"a replace", [&] { FieldPut(1, Value(kept)); }, gen::kLock, "d.ntx is out of date"},
        {"a deletion", [] { DbDelete(); }, gen::kLock, "d.ntx is out of date"},
    };
    for (const auto& w : writes) {
      DbSelectArea(Value("OPENED"));
      DbGoto(2);
      ASSERT_TRUE(RLock()) << who;
      errors.clear();
      w.write();
      DbUnlock();
      DbCommit();
      EXPECT_TRUE(table == ReadBytes(path("d.dbf"))) << who << ": " << w.what << " went through";
      ASSERT_EQ(1u, errors.size()) << who << ": " << w.what;
      EXPECT_EQ(w.genCode, errors[0]->genCode) << who << ": " << w.what;
      EXPECT_NE(std::string::npos, lastError().find(w.says)) << who << ": " << w.what << ": " << lastError();
    }
    DbSelectArea(Value("USER"));
    DbSkip(0);
    EXPECT_EQ(kCount, LastRec()) << who;
    expectIndexAgrees(kCount, who + ", the other copy's seeks");

    holder.letGo();
    DbSelectArea(Value("OPENED"));
    errors.clear();
    ASSERT_TRUE(DbAppend()) << who << ": " << lastError();
    FieldPut(1, Value(kept));
    DbUnlock();
    // Kept, but not leading: the caller's order was natural order.
    EXPECT_EQ(0, IndexOrd()) << who;
    ASSERT_TRUE(DbSetOrder(1)) << who << ": the index rebuilt is taken";
    EXPECT_TRUE(DbSeek(Value(kept))) << who;
    DbSelectArea(Value("USER"));
    DbSkip(0);
    EXPECT_TRUE(DbSeek(Value(kept))) << who << ": the other copy's seek";
    EXPECT_EQ(kCount + 1, RecNo()) << who;
    EXPECT_TRUE(errors.empty()) << who << ": " << lastError();
    DbCloseAll();
  }
}

// Temporary files of the table's own replacements are removed by an exclusive
// open; a shared open, which other writers may stand beside, leaves them, as
// it leaves everything that only looks alike.
TEST_F(DurabilityTest, AnExclusiveOpenRemovesTheTablesLeftoverTemporaryFiles) {
  makeTable(3);
  const std::vector<std::string> leftovers = {".d.dbf.4242.0.tmp", ".d.dbf.1.17.tmp", ".d.ntx.99.3.tmp"};
  const std::vector<std::string> others = {".d.dbf.x.0.tmp", ".e.dbf.1.0.tmp", ".d.dbf.1.0.tmp.keep", "d.dbf.1.0.tmp"};
  for (const auto& list : {leftovers, others})
    for (const std::string& f : list) WriteBytes(path(f), "x");
  ASSERT_TRUE(DbUseArea(true, {}, path("d"), {}, true, false));
  ASSERT_TRUE(OrdListAdd(path("d")));
  DbCloseAll();
  for (const std::string& f : leftovers) EXPECT_TRUE(std::filesystem::exists(path(f))) << f;
  ASSERT_TRUE(DbUseArea(true, {}, path("d"), {}, false, false));
  ASSERT_TRUE(OrdListAdd(path("d")));
  for (const std::string& f : leftovers) EXPECT_FALSE(std::filesystem::exists(path(f))) << f;
  for (const std::string& f : others) EXPECT_TRUE(std::filesystem::exists(path(f))) << f;
}

// A record rewritten across a 4 KB page leaves its journal beside the table
// until the table is synced. The next open that can write puts the old image
// back when the record holds some pages of each image, and only then: a write
// that finished, one that never began, a journal cut short and a record
// another program changed since stay as they are. The journal goes, unless a
// live writer holds it or the open cannot write: such an open reads a torn
// record as it was, and leaves it torn on the disk, until another program
// writes it.
TEST_F(DurabilityTest, ARecordAPowerLossToreAcrossAPageIsPutBackByTheNextOpen) {
  makeTable(400);
  constexpr int64_t kAt = 65 + 366 * 11;  // record 367: its name runs from 4092 to 4101
  const std::string old = " " + PadR(name(366), 10), fresh = " renamed367", other = " changed367";
  const auto mix = [&](const std::string& first, const std::string& second) {
    return first.substr(0, 5) + second.substr(5);  // the part before 4096, then the one after
  };
  const std::string journal = "." + std::filesystem::path(path("d.dbf")).filename().string() + ".journal";
  struct Case {
    const char* what;
    std::string onDisk;
    std::string expected;
    bool cutShort = false;   // the journal lost its end
    bool liveWriter = false;  // another open holds the journal lock
    bool readOnly = false;
  };
  const std::vector<Case> cases = {
      {"new page after 4096 kept", mix(old, fresh), old},
      {"new page before 4096 kept", mix(fresh, old), old},
      {"the write finished", fresh, fresh},
      {"the write never began", old, old},
      {"another program changed it since", mix(old, other), mix(old, other)},
      {"the journal cut short", mix(old, fresh), mix(old, fresh), true},
      {"a live writer holds the journal lock", mix(old, fresh), old, false, true},
      {"a read-only open", mix(old, fresh), old, false, false, true},
      {"a read-only open, the write finished", fresh, fresh, false, false, true},
      {"a read-only open, another program changed it since", mix(old, other), mix(old, other), false, false, true},
      {"a read-only open, a live writer holds the journal lock", mix(old, fresh), old, false, true, true},
  };
  for (const Case& c : cases) {
    JournalRecordWrite(path("d.dbf"), kAt, old, fresh);
    if (c.cutShort) std::filesystem::resize_file(path(journal), std::filesystem::file_size(path(journal)) - 1);
    std::string table = ReadBytes(path("d.dbf"));
    table.replace(size_t(kAt), c.onDisk.size(), c.onDisk);
    WriteBytes(path("d.dbf"), table);
    os::File writer = os::File::Open(path("d.dbf"), true);
    if (c.liveWriter) {
      ASSERT_TRUE(writer.tryLock(kRecordJournalLock, 1, LockKind::Write));
    }
    ASSERT_TRUE(DbUseArea(true, {}, path("d"), {}, true, c.readOnly)) << c.what << ": " << lastError();
    DbGoto(367);
    EXPECT_EQ(c.expected.substr(1), FieldGet(1).text()) << c.what;
    EXPECT_EQ(c.liveWriter || c.readOnly, std::filesystem::exists(path(journal))) << c.what;
    if (c.readOnly) {
      ASSERT_TRUE(writer.writeAt(other.data(), other.size(), kAt));
      DbSkip(0);
      DbGoto(367);
      EXPECT_EQ(other.substr(1), FieldGet(1).text()) << c.what << ", then another program writes it";
    }
    DbCloseAll();
    writer.close();
    std::filesystem::remove(path(journal));
    table.replace(size_t(kAt), old.size(), old);
    WriteBytes(path("d.dbf"), table);
  }
  EXPECT_TRUE(errors.empty()) << lastError();
}

// A pack or zap whose table was replaced but whose index could not be rebuilt
// says that the table changed; the index, still marked, is rebuilt on the
// next open.
TEST_F(DurabilityTest, APackOrZapThatCannotRebuildItsIndexSaysTheTableChanged) {
  struct Case {
    const char* what;
    std::function<bool()> run;
    const char* said;
    int left;
  };
  const Case cases[] = {{"pack", [] { return DbPack(); }, "Table was packed", 9},
                        {"zap", [] { return DbZap(); }, "Table was emptied", 0}};
  for (const Case& c : cases) {
    makeTable(10);
    ASSERT_TRUE(DbUseArea(true, {}, path("d"), {}, false, false));
    ASSERT_TRUE(OrdListAdd(path("d")));
    DbGoto(4);
    DbDelete();
    errors.clear();
    os::InjectIoFault(os::IoFault::FullDisk, ".ntx");  // the rebuild's journal; the stale mark is written in place
    EXPECT_FALSE(c.run()) << c.what;
    os::ClearIoFaults();
    ASSERT_EQ(1u, errors.size()) << c.what;
    EXPECT_EQ(0u, errors[0]->description.rfind(c.said, 0)) << errors[0]->description;
    EXPECT_EQ(c.left, LastRec()) << c.what;
    DbCloseAll();
    errors.clear();
    ASSERT_TRUE(DbUseArea(true, {}, path("d"), {}, false, false));
    ASSERT_TRUE(OrdListAdd(path("d"))) << c.what << ": " << lastError();
    EXPECT_EQ(c.left, LastRec());
    int walked = 0;
    for (DbGoTop(); !Eof(); DbSkip(1)) ++walked;
    EXPECT_EQ(c.left, walked) << c.what;
    DbCloseAll();
  }
}

// A zap whose new memo file cannot take the old one's name has still emptied
// the table, which goes on taking memos.
TEST_F(DurabilityTest, AZapWhoseMemoFileCannotBeReplacedLeavesAUsableTable) {
  create("m", {Field("NAME", "C", 10), Field("NOTES", "M", 10)});
  ASSERT_TRUE(DbUseArea(true, {}, path("m"), {}, false, false));
  DbAppend();
  FieldPut(2, Value("old memo"));
  os::InjectIoFault(os::IoFault::FailedRename, ".dbt");
  EXPECT_TRUE(DbZap()) << lastError();
  os::ClearIoFaults();
  EXPECT_EQ(0, LastRec());
  ASSERT_TRUE(DbAppend());
  FieldPut(2, Value("new memo"));
  DbCommit();
  EXPECT_EQ(Value("new memo"), FieldGet(2));
  EXPECT_TRUE(errors.empty()) << lastError();
}

// DbCreate makes a memo file where none is before the table, and replaces
// one that is there after it, so that no table names a memo file that is not
// there and no power loss leaves a table's records without their memos: a
// new memo file that cannot take its name makes no table; one that cannot
// replace another leaves the table made anew usable, taking memos into the
// old file, whose blocks no record names, as after a zap.
TEST_F(DurabilityTest, AMemoFileThatCannotTakeItsNameAtDbCreate) {
  for (bool over : {false, true}) {
    const char* what = over ? "over a table" : "where none is";
    std::filesystem::remove(path("m.dbf"));
    std::filesystem::remove(path("m.dbt"));
    if (over) create("m", {Field("NAME", "C", 10), Field("NOTES", "M", 10)});
    std::vector<ErrorPtr> notes;
    SetNoteSink([&notes](const ErrorPtr& note) { notes.push_back(note); });
    os::InjectIoFault(os::IoFault::FailedRename, ".dbt");
    const bool made = DbCreate(path("m"), Value(NewArray({Field("NAME", "C", 12), Field("NOTES", "M", 10)})));
    os::ClearIoFaults();
    SetNoteSink({});
    EXPECT_EQ(over, made) << what << ": " << lastError();
    // The memo file kept, its old blocks named by no record, is told in the error log.
    ASSERT_EQ(over ? 1u : 0u, notes.size()) << what;
    if (over) {
      EXPECT_EQ(path("m.dbt"), notes[0]->fileName) << what;
    }
    EXPECT_EQ(over, std::filesystem::exists(path("m.dbf"))) << what;
    EXPECT_EQ(over ? 0u : 1u, errors.size()) << what;
    errors.clear();
    if (!over) continue;
    ASSERT_TRUE(DbUseArea(true, {}, path("m"), {}, false, false)) << lastError();
    EXPECT_EQ(0, LastRec());
    ASSERT_TRUE(DbAppend());
    FieldPut(2, Value("new memo"));
    DbCommit();
    EXPECT_EQ(Value("new memo"), FieldGet(2));
    EXPECT_EQ(12, DbStruct()->items[0].array()->get(3).intOr(0)) << "the new table";
    DbCloseAll();
    EXPECT_TRUE(errors.empty()) << lastError();
  }
}

// A new record whose first write fails (its record or its index entry; a
// full disk) is taken back: no blank record stays counted, the file ends
// where it ended, the index holds no entry for it, and the next append,
// from another open too, takes its number.
TEST_F(DurabilityTest, ANewRecordThatCannotBeWrittenIsCutBack) {
  struct Case {
    const char* name;
    bool shared;
    os::IoFault fault;
    const char* file;
  };
  const Case cases[] = {
      {"shared, record write", true, os::IoFault::FailedWrite, ".dbf"},
      {"shared, index write", true, os::IoFault::FailedWrite, ".ntx"},
      {"exclusive, full disk", false, os::IoFault::FullDisk, ".dbf"},
      {"exclusive, record write", false, os::IoFault::FailedWrite, ".dbf"},
  };
  for (const Case& c : cases) {
    makeTable(5);
    const std::string table = ReadBytes(path("d.dbf"));
    ASSERT_TRUE(DbUseArea(true, {}, path("d"), Value("A"), c.shared, false));
    ASSERT_TRUE(OrdListAdd(path("d")));
    ASSERT_TRUE(DbAppend()) << c.name;
    FieldPut(1, Value("new"));
    os::InjectIoFault(c.fault, c.file);
    errors.clear();
    DbCommit();
    os::ClearIoFaults();
    EXPECT_EQ(1u, errors.size()) << c.name;
    EXPECT_EQ(5, LastRec()) << c.name;
    EXPECT_TRUE(Eof()) << c.name;
    DbSkip(0);  // nothing left to write
    if (c.shared) {
      ASSERT_TRUE(DbUseArea(true, {}, path("d"), Value("B"), true, false));
      ASSERT_TRUE(OrdListAdd(path("d")));
      ASSERT_TRUE(DbAppend()) << c.name << ": the new record's lock is still held";
      EXPECT_EQ(6, RecNo()) << c.name;
      FieldPut(1, Value(name(5)));
      DbCloseArea();
      DbSelectArea(Value("A"));
    }
    DbCloseAll();
    const int count = c.shared ? 6 : 5;
    if (!c.shared) {
      EXPECT_EQ(table, ReadBytes(path("d.dbf"))) << c.name;
    }
    EXPECT_EQ(32 + 32 + 1 + size_t(count) * 11 + 1, std::filesystem::file_size(path("d.dbf"))) << c.name;
    ASSERT_TRUE(DbUseArea(true, {}, path("d"), {}, true, false));
    ASSERT_TRUE(OrdListAdd(path("d")));
    expectIndexAgrees(count, c.name);
    DbCloseAll();
    EXPECT_TRUE(errors.size() == 1) << c.name << ": " << lastError();
    std::filesystem::remove(path("d.dbf"));
    std::filesystem::remove(path("d.ntx"));
  }
}

// One that others appended after stays, marked deleted.
TEST_F(DurabilityTest, ANewRecordThatCannotBeWrittenBehindOthersIsMarkedDeleted) {
  makeTable(5);
  ASSERT_TRUE(DbUseArea(true, {}, path("d"), Value("A"), true, false));
  ASSERT_TRUE(DbAppend());
  FieldPut(1, Value("failed"));
  ASSERT_TRUE(DbUseArea(true, {}, path("d"), Value("B"), true, false));
  ASSERT_TRUE(DbAppend());
  EXPECT_EQ(7, RecNo());
  FieldPut(1, Value("later"));
  DbUnlock();
  DbSelectArea(Value("A"));
  os::InjectIoFault(os::IoFault::FailedWrite, ".dbf");
  errors.clear();
  DbCommit();
  os::ClearIoFaults();
  EXPECT_EQ(1u, errors.size());
  EXPECT_EQ(7, LastRec());
  DbGoto(6);
  EXPECT_TRUE(Deleted());
  EXPECT_EQ(Value(std::string(10, ' ')), FieldGet(1));
  DbGoto(7);
  EXPECT_EQ(Value(PadR("later", 10)), FieldGet(1));
}

// A change a runtime thread leaves pending as it ends is written as its areas
// close; a write that fails then reaches the thread's error block (here the
// test's, which it inherits), as any failed write does, instead of going
// unseen with the area.
TEST_F(DurabilityTest, AWriteThatFailsAsAThreadEndsReachesItsErrorBlock) {
  makeTable(5);
  {
    Thread thread;
    ASSERT_TRUE(thread.start([&] {
      if (!DbUseArea(true, {}, path("d"), {}, true, false)) return;
      DbGoto(2);
      if (!RLock()) return;
      FieldPut(1, Value("pending"));
      os::InjectIoFault(os::IoFault::FailedWrite, ".dbf");
    }));
  }
  os::ClearIoFaults();
  ASSERT_EQ(1u, errors.size()) << lastError();
  EXPECT_EQ(gen::kWrite, errors[0]->genCode);
  EXPECT_EQ(path("d.dbf"), errors[0]->fileName);
}

// Damage that gets past a careless reader: a numeric field with more decimals
// than digits is refused at open, naming the file; a memo field holding no
// block number is reported when read, naming the record, and the other
// records still read.
TEST_F(DurabilityTest, DamagedHeadersAndMemoFieldsAreReported) {
  create("h", {Field("QTY", "N", 6, 2)});
  std::string bytes = ReadBytes(path("h.dbf"));
  bytes[32 + 17] = char(255);
  WriteBytes(path("h.dbf"), bytes);
  EXPECT_FALSE(DbUseArea(true, {}, path("h"), {}, true, false));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(gen::kCorruption, errors.back()->genCode);
  EXPECT_EQ(path("h.dbf"), errors.back()->fileName);

  create("m", {Field("NOTES", "M", 10)});
  ASSERT_TRUE(DbUseArea(true, {}, path("m"), {}, false, false));
  for (const char* memo : {"first", "second"}) {
    DbAppend();
    FieldPut(1, Value(memo));
  }
  DbCloseAll();
  bytes = ReadBytes(path("m.dbf"));
  const size_t firstRecord = bytes.size() - 1 - 2 * 11;
  bytes.replace(firstRecord + 1, 10, "  garbage!");
  WriteBytes(path("m.dbf"), bytes);
  errors.clear();
  ASSERT_TRUE(DbUseArea(true, {}, path("m"), {}, true, false));
  DbGoto(1);
  FieldGet(1);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(gen::kCorruption, errors[0]->genCode);
  EXPECT_NE(std::string::npos, errors[0]->description.find("Record 1")) << errors[0]->description;
  EXPECT_EQ(path("m.dbf"), errors[0]->fileName);
  DbGoto(2);
  EXPECT_EQ(Value("second"), FieldGet(1));
}

// Each failure says what failed, on which file, and why: an index key that
// does not compile names its index; a failed write gives the system's
// reason; a failed sync of a batch names the kind of file it is.
TEST_F(DurabilityTest, MessagesNameTheFileAndTheReason) {
  makeTable(3);
  std::string ntx = ReadBytes(path("d.ntx"));
  std::memcpy(&ntx[22], "NAME +\0", 7);
  WriteBytes(path("e.ntx"), ntx);
  ASSERT_TRUE(DbUseArea(true, {}, path("d"), {}, true, false));
  errors.clear();
  EXPECT_FALSE(OrdListAdd(path("e")));
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(path("e.ntx"), errors[0]->fileName);

  ASSERT_TRUE(OrdListAdd(path("d")));
  DbGoto(2);
  ASSERT_TRUE(RLock());
  FieldPut(1, Value("changed"));
  os::InjectIoFault(os::IoFault::FailedWrite, ".dbf");
  errors.clear();
  DbCommit();
  os::ClearIoFaults();
  ASSERT_EQ(1u, errors.size());
  EXPECT_NE(std::string::npos, errors[0]->description.find(std::strerror(ENOSPC))) << errors[0]->description;
  EXPECT_EQ(path("d.dbf"), errors[0]->fileName);
  DbCloseAll();

  ASSERT_TRUE(DbUseArea(true, {}, path("d"), {}, false, false));
  {
    os::SyncBatch batch;
    ASSERT_TRUE(DbCreateIndex(path("f"), "NAME"));
    os::InjectIoFault(os::IoFault::FailedSync, ".ntx");
    errors.clear();
    DbCommitAll();
    os::ClearIoFaults();
  }
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(0u, errors[0]->description.rfind("Index cannot be written to the disk", 0)) << errors[0]->description;
  EXPECT_EQ(path("f.ntx"), errors[0]->fileName);
}

}  // namespace
}  // namespace rt::table::test
