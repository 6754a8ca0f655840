// What keeps an index rebuildable and a folder clean without a power loss:
// a stale, unsynced or damaged index is rebuilt by the next open that can
// write (and by DbReindex), an index another live writer marked is not, and
// an exclusive open takes away the temporary files a killed replacement left.

#include <filesystem>
#include <fstream>

#include "runtime/core/text.h"
#include "runtime/table/littleendian.h"
#include "tabletest.h"

namespace rt::table::test {
namespace {

class DurabilityTest : public TableTest {
 protected:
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

}  // namespace
}  // namespace rt::table::test
