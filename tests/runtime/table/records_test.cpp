/*
 * Exercises a table engine through its work-area calls, with each test building small tables and
 * checking what the engine reports and what a later read finds. The calls act on the current area,
 * so a table must be opened before records are added, and an index is created or added before a
 * seek. Failures show up as a false result and as entries in the shared `errors` list, which tests
 * clear before counting again.
 */
#include "runtime/core/text.h"
#include "tabletest.h"

namespace rt::table::test {
namespace {

using RecordsTest = TableTest;

TEST_F(RecordsTest, PackRemovesDeletedRecordsAndZapEmptiesTheTable) {
  create("p", {Field("NAME", "C", 5), Field("NOTES", "M", 10)});
  ASSERT_TRUE(DbUseArea(true, {}, path("p"), {}, false, false));
  for (const char* n : {"e", "d", "c", "b", "a"}) {
    DbAppend();
    FieldPut(1, Value(n));
    FieldPut(2, Value(std::string("memo ") + n));
  }
  ASSERT_TRUE(DbCreateIndex(path("p"), "NAME"));
  // Records are numbered in append order, e=1 to a=5, so this deletes d and b. Pack renumbers the
  // rest to e=1, c=2, a=3, while the walk follows the index: a, c, e.
  for (long r : {2, 4}) {
    DbGoto(r);
    DbDelete();
  }
  // A record deleted and then recalled must survive the pack.
  DbGoto(3);
  DbDelete();
  DbRecall();
  EXPECT_FALSE(Deleted());
  ASSERT_TRUE(DbPack());
  EXPECT_EQ(3, LastRec());
  std::vector<std::string> seen;
  for (DbGoTop(); !Eof(); DbSkip(1)) seen.push_back(Trim(FieldGet(1).text()) + "/" + FieldGet(2).text());
  EXPECT_EQ((std::vector<std::string>{"a/memo a", "c/memo c", "e/memo e"}), seen);
  EXPECT_TRUE(DbSeek(Value("c")));
  EXPECT_EQ(2, RecNo());

  ASSERT_TRUE(DbZap());
  EXPECT_EQ(0, LastRec());
  EXPECT_TRUE(Eof());
  EXPECT_FALSE(DbSeek(Value("a")));
  // The index stays attached through the zap, so the new record's key must reach it.
  DbAppend();
  FieldPut(1, Value("new"));
  EXPECT_TRUE(DbSeek(Value("new")));
}

// A change whose key cannot be stored is reported, even when the area is
// closed, and leaves record and index as they were.
TEST_F(RecordsTest, ChangeThatCannotBeKeyedIsReportedAndNotWritten) {
  for (bool shared : {false, true}) {
    create("k", {Field("NAME", "C", 5), Field("QTY", "N", 3)});
    ASSERT_TRUE(DbUseArea(true, {}, path("k"), {}, shared, false));
    ASSERT_TRUE(DbAppend());
    FieldPut(1, Value("a"));
    FieldPut(2, Value(1));
    // With QTY 1 the key is the number 1; with QTY 6 it becomes the text in NAME, a type the index
    // cannot hold.
    ASSERT_TRUE(DbCreateIndex(path("k"), "IIF(QTY > 5, NAME, QTY)")) << lastError();
    DbGoto(1);
    ASSERT_TRUE(RLock());
    FieldPut(2, Value(6));
    DbCloseArea();
    ASSERT_EQ(1u, errors.size()) << shared;
    EXPECT_NE(std::string::npos, lastError().find("changed its type")) << lastError();
    errors.clear();
    ASSERT_TRUE(DbUseArea(true, {}, path("k"), {}, shared, false));
    ASSERT_TRUE(OrdListAdd(path("k")));
    EXPECT_EQ(1, FieldGet(2).num());
    // The old key still leads to the record, so the index was not half updated.
    EXPECT_TRUE(DbSeek(Value(1)));
    DbCloseArea();
    EXPECT_TRUE(errors.empty()) << lastError();
  }
}

TEST_F(RecordsTest, ZapAndPackNeedAnExclusiveOpen) {
  create("p", {Field("NAME", "C", 5)});
  ASSERT_TRUE(DbUseArea(true, {}, path("p"), {}, true, false));
  DbAppend();
  DbDelete();
  // Lets go of the append's record lock, so the refusals below come from the shared open alone.
  DbUnlock();
  for (auto op : {&DbZap, &DbPack}) {
    errors.clear();
    EXPECT_FALSE(op());
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(1, LastRec());
  }
}

TEST_F(RecordsTest, AppendFromMatchesFieldsByNameAndSkipsDeleted) {
  create("src", {Field("NAME", "C", 8), Field("QTY", "N", 5), Field("DROPPED", "C", 3), Field("DAY", "C", 8)});
  ASSERT_TRUE(DbUseArea(true, {}, path("src"), {}, false, false));
  const std::vector<std::pair<std::string, int>> rows = {{"one", 1}, {"two", 2}, {"three", 3}, {"four", 4}};
  for (const auto& [n, q] : rows) {
    DbAppend();
    FieldPut(1, Value(n));
    FieldPut(2, Value(q));
    FieldPut(3, Value("xxx"));
    FieldPut(4, Value("20240101"));
  }
  DbGoto(2);
  DbDelete();
  DbCloseArea();

  create("dst", {Field("QTY", "N", 5), Field("NAME", "C", 4), Field("EXTRA", "L", 1), Field("DAY", "D", 8)});
  ASSERT_TRUE(DbUseArea(true, {}, path("dst"), {}, true, false));
  // Field 2 is QTY in the source but NAME in the target, so the block works only if it is
  // evaluated with the source current.
  Value notFour = Value(NewBlock([](ValueList&) { return Value(FieldGet(2).num() != 4); }));
  ASSERT_TRUE(AppendFrom(path("src"), notFour)) << lastError();
  // Of four rows, "two" is deleted and "four" fails the condition.
  EXPECT_EQ(2, LastRec());
  EXPECT_EQ("DST", Alias()) << "the current area stays current";
  DbGoto(2);
  EXPECT_EQ(Value("thre"), FieldGet(2));
  EXPECT_EQ(3, FieldGet(1).num());
  EXPECT_EQ(Value(false), FieldGet(3));
  EXPECT_TRUE(FieldGet(4).date().isEmpty()) << "a field of another type stays blank";
  // The source's temporary area is closed again.
  EXPECT_EQ(0, Select(Value("src")));
  ASSERT_TRUE(AppendFrom(path("src")));
  // Without a condition "four" comes too: 2 + 3 = 5.
  EXPECT_EQ(5, LastRec());
  // From the table itself, shared: the records it had, once each, not the ones it gains.
  DbCloseArea();
  ASSERT_TRUE(DbUseArea(true, {}, path("dst"), {}, true, false));
  ASSERT_TRUE(AppendFrom(path("dst"))) << lastError();
  EXPECT_EQ(10, LastRec());
}

TEST_F(RecordsTest, DriverIsBuiltFromItsEngines) {
  EXPECT_TRUE(DbeLoad("DBFDBE", true));
  EXPECT_FALSE(DbeLoad("NOSUCHDBE", true));
  EXPECT_FALSE(DbeBuild("DBFNTX", "DBFDBE", "NOSUCHDBE"));
  EXPECT_TRUE(DbeLoad("NTXDBE", true));
  EXPECT_TRUE(DbeBuild("DBFNTX", "DBFDBE", "NTXDBE"));
  // Both engines are loaded and were just accepted, so the refusal is due to the name.
  EXPECT_FALSE(DbeBuild("OTHER", "DBFDBE", "NTXDBE"));
  EXPECT_EQ("DBFNTX", DbeSetDefault());
  // An unknown name returns the current default and leaves it in place.
  EXPECT_EQ("DBFNTX", DbeSetDefault("NOSUCH"));
  EXPECT_EQ("DBFNTX", DbeSetDefault());
  EXPECT_EQ(".ntx", OrdBagExt());
  create("d", {Field("NAME", "C", 5)});
  EXPECT_FALSE(DbUseArea(true, Value("FOXCDX"), path("d")));
  EXPECT_TRUE(NetErr());
  EXPECT_TRUE(DbUseArea(true, Value("dbfntx"), path("d")));
}

}  // namespace
}  // namespace rt::table::test
