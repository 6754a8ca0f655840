/*
 * Drives table indexes through the work-area calls: a test creates a table, opens it, fills it,
 * builds or attaches an index, then compares walks and seeks with an order worked out by hand or
 * kept in a model. The calls act on the selected area, so the order of open, select and close
 * decides which table a step touches. Later tests damage the index file, let it fall behind its
 * table, or build it while a second process appends. Engine errors gather in the fixture's errors
 * list, which tests clear before a step whose error they look at.
 */
#include <sys/mman.h>

#include <atomic>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "runtime/core/date.h"
#include "runtime/core/text.h"
#include "tabletest.h"
#include "tests/support/await.h"
#include "xbasestandin.h"

namespace rt::table::test {
namespace {

// Byte-wise complement, which orders texts the other way round.
std::string Descend(std::string text) {
  // The complement is taken as an int and cut back to 8 bits: 'A' (0x41) becomes 0xBE and 'B'
  // (0x42) becomes 0xBD, so B now sorts first. The reversal holds for texts of equal length; a
  // text that is a prefix of another would still sort before it.
  for (char& ch : text) ch = char(~static_cast<unsigned char>(ch));
  return text;
}

class IndexTest : public TableTest {
 protected:
  // Record numbers in the controlling order, from the top.
  static std::vector<long> Walk() {
    std::vector<long> order;
    // Ends past the last key, so the area is left at end of file and a caller that needs a record
    // must go to it again.
    for (DbGoTop(); !Eof(); DbSkip(1)) order.push_back(RecNo());
    return order;
  }
  static std::vector<long> WalkBack() {
    std::vector<long> order;
    // Inserting at the front turns the backward walk into top-to-bottom order, so the result
    // compares directly with that of Walk.
    for (DbGoBottom(); !Bof(); DbSkip(-1)) order.insert(order.begin(), RecNo());
    return order;
  }
  // Appends one record per name, numbered on from the last record present. A failed assertion here
  // returns from this helper alone; the calling test carries on.
  void fill(const std::vector<std::string>& names) {
    for (const auto& n : names) {
      ASSERT_TRUE(DbAppend());
      FieldPut(1, Value(n));
    }
    DbCommit();
  }
};

// Random appends and key changes against a model of (key, record) pairs; a
// long key gives pages of 8 keys, so the tree splits and shrinks often.
TEST_F(IndexTest, StaysInOrderUnderRandomChanges) {
  for (int width : {6, 100}) {
    for (bool shared : {false, true}) {
      create("r", {Field("K", "C", width)});
      ASSERT_TRUE(DbUseArea(true, {}, path("r"), {}, shared, false));
      ASSERT_TRUE(DbCreateIndex(path("r"), "K", Value(NewBlock([](ValueList&) { return FieldGet(1); }))));
      // Seeding with the width makes each run repeat, and gives the exclusive and the shared round
      // of one width the same changes.
      std::mt19937 rng(width);
      // Pairs sort by key and then by record number, which is the order the index must give to
      // equal keys.
      std::set<std::pair<std::string, long>> model;
      // About a third of the 3,000 steps append, so some 1,000 records share 500 possible keys and
      // duplicates are common. Padding to the field width makes the model's text equal what
      // FieldGet returns, which the erase below depends on.
      auto randomKey = [&] { return PadR(std::to_string(rng() % 500), size_t(width)); };
      for (int op = 0; op < 3000; ++op) {
        // The empty check comes first so that the first step appends; otherwise the modulo by
        // LastRec() below would divide by zero.
        if (model.empty() || rng() % 3 == 0) {
          std::string k = randomKey();
          ASSERT_TRUE(DbAppend());
          FieldPut(1, Value(k));
          model.insert({k, RecNo()});
        } else {
          long r = long(rng() % LastRec()) + 1;
          DbGoto(r);
          ASSERT_TRUE(RLock()) << lastError() << " shared " << shared << " op " << op;
          // The old key has to be read before FieldPut replaces it, since the model finds its pair
          // by that key.
          std::string old = FieldGet(1).text(), k = randomKey();
          FieldPut(1, Value(k));
          DbUnlock();
          // Erase before insert: when the random key equals the old one, the reverse order would
          // drop the record from the model.
          model.erase({old, r});
          model.insert({k, r});
        }
      }
      std::vector<long> expected;
      for (const auto& [k, r] : model) expected.push_back(r);
      EXPECT_EQ(expected, Walk()) << width;
      EXPECT_EQ(expected, WalkBack()) << width;
      DbCloseArea();
      // The same order read from the file by a new open.
      ASSERT_TRUE(DbUseArea(true, {}, path("r"), {}, true, false));
      ASSERT_TRUE(OrdListAdd(path("r")));
      EXPECT_EQ(expected, Walk()) << width;
      DbCloseArea();
      EXPECT_TRUE(errors.empty()) << lastError();
    }
  }
}

TEST_F(IndexTest, KeyBlockRunsOncePerRecordWithRecNoReadable) {
  create("p", {Field("NAME", "C", 10)});
  ASSERT_TRUE(DbUseArea(true, {}, path("p"), {}, false, false));
  fill({"c", "a", "b"});
  std::vector<std::pair<long, long>> progress;
  Value key = Value(NewBlock([&](ValueList&) -> Value {
    // Noting LastRec() beside RecNo() tells the blank record, number 4 of 3, from the real ones.
    progress.push_back({RecNo(), LastRec()});
    return Value(Upper(FieldGet(1).text()));
  }));
  ASSERT_TRUE(DbCreateIndex(path("p"), "UPPER(NAME)", key));
  // One run on the blank record for the key's size, then one per record.
  EXPECT_EQ((std::vector<std::pair<long, long>>{{4, 3}, {1, 3}, {2, 3}, {3, 3}}), progress);
  EXPECT_EQ("UPPER(NAME)", IndexKey());
  EXPECT_EQ(1, IndexOrd());
  EXPECT_EQ((std::vector<long>{2, 3, 1}), Walk());
  // Later changes keep the order through the key text, without the block.
  fill({"B"});
  EXPECT_EQ(4u, progress.size());
  // The new "B" has the same upper-case key as record 3's "b", so record 4 follows it by record
  // number.
  EXPECT_EQ((std::vector<long>{2, 3, 4, 1}), Walk());
}

TEST_F(IndexTest, SeekFindsPrefixesAndSoftSeekStopsAtTheNextKey) {
  create("s", {Field("NAME", "C", 8)});
  ASSERT_TRUE(DbUseArea(true, {}, path("s"), {}, true, false));
  // In key order the records are alpha 2, alpha 4, charlie 3, delta 1, echo 5. The end record is
  // 6, one past the last.
  fill({"delta", "alpha", "charlie", "alpha", "echo"});
  ASSERT_TRUE(DbCreateIndex(path("s"), "NAME"));
  struct Case {
    const char* key;
    bool soft;
    bool found;
    long recno;
    bool eof;
  };
  const std::vector<Case> cases = {
      {"alpha", false, true, 2, false},    // equal keys: the lowest record first
      {"char", false, true, 3, false},     // a prefix matches
      {"bravo", false, false, 6, true},    // missing: the end record
      {"bravo", true, false, 3, false},    // soft: the next key
      {"zulu", true, false, 6, true},      // soft past the last key
      {"", false, true, 2, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.found, DbSeek(Value(c.key), Value(c.soft))) << c.key;
    EXPECT_EQ(c.found, Found()) << c.key;
    EXPECT_EQ(c.recno, RecNo()) << c.key;
    EXPECT_EQ(c.eof, Eof()) << c.key;
  }
  Set(set::kSoftSeek, Value(true));
  // With no second argument the seek takes its softness from the setting: it stops at charlie,
  // record 3, yet still returns false because the key itself is missing.
  EXPECT_FALSE(DbSeek(Value("bravo")));
  EXPECT_EQ(3, RecNo());
  // Deleted records are passed over while SET DELETED is on.
  DbGoto(2);
  ASSERT_TRUE(RLock());
  DbDelete();
  DbUnlock();
  Set(set::kDeleted, Value(true));
  EXPECT_TRUE(DbSeek(Value("alpha")));
  EXPECT_EQ(4, RecNo());
}

// A build over many keys that share their first bytes and repeat: ascending,
// descending and unique, with keys shorter and longer than 8 bytes.
TEST_F(IndexTest, BuildOrdersKeysLikeAModel) {
  struct Case {
    int width;
    bool descending, unique;
  };
  const std::vector<Case> cases = {{3, false, false}, {3, true, true}, {12, false, false},
                                   {12, true, false}, {12, false, true}, {12, true, true}};
  for (const Case& c : cases) {
    create("b", {Field("K", "C", c.width)});
    ASSERT_TRUE(DbUseArea(true, {}, path("b"), {}, false, false));
    std::mt19937 rng(uint32_t(c.width));
    std::vector<std::pair<std::string, long>> model;
    for (long r = 1; r <= 2000; ++r) {
      std::string k = std::string(size_t(c.width), 'A');
      // Three positions vary over four letters, giving at most 64 keys for 2,000 records. For
      // width 12 they are 11, 7 and 3, so keys may agree in their first 8 bytes and differ only in
      // the last; for width 3 the modulo gives 2, 1 and 0.
      for (int i = 0; i < 3; ++i) k[size_t(c.width - 1 - i * 4 % c.width)] = char('A' + rng() % 4);
      ASSERT_TRUE(DbAppend());
      FieldPut(1, Value(k));
      // Complementing just the key lets one ascending sort serve both directions, while equal keys
      // keep their record numbers ascending even in a descending index.
      model.push_back({c.descending ? Descend(k) : k, r});
    }
    std::sort(model.begin(), model.end());
    if (c.unique) {
      // std::unique keeps the first pair of each run, so this needs the sort above and leaves the
      // lowest record number of each key.
      model.erase(std::unique(model.begin(), model.end(), [](auto& a, auto& b) { return a.first == b.first; }),
                  model.end());
    }
    std::vector<long> expected;
    for (const auto& [k, r] : model) expected.push_back(r);
    ASSERT_TRUE(DbCreateIndex(path("b"), "K", {}, Value(c.unique), Value(c.descending))) << lastError();
    EXPECT_EQ(expected, Walk()) << c.width << c.descending << c.unique;
    DbCloseArea();
  }
}

TEST_F(IndexTest, NumberDateAndDescendingKeysOrderAsValues) {
  create("n", {Field("AMOUNT", "N", 8, 2), Field("DAY", "D", 8)});
  ASSERT_TRUE(DbUseArea(true, {}, path("n"), {}, false, false));
  const std::vector<double> amounts = {5, -10.5, 0, 1200.25, -0.75, 3};
  for (size_t i = 0; i < amounts.size(); ++i) {
    DbAppend();
    FieldPut(1, Value::number(amounts[i], 2));
    // Years cycle while months fall, from December 2020 for record 1 and November 2021 for record
    // 2 to July 2022 for record 6, so the date order matches neither the record order nor the
    // amounts.
    FieldPut(2, Value(Date::fromYmd(2020 + int(i % 3), 12 - int(i), 1)));
  }
  ASSERT_TRUE(DbCreateIndex(path("amount"), "AMOUNT", Value(NewBlock([](ValueList&) { return FieldGet(1); }))));
  EXPECT_EQ((std::vector<long>{2, 5, 3, 6, 1, 4}), Walk());
  EXPECT_TRUE(DbSeek(Value::number(-0.75, 2)));
  EXPECT_EQ(5, RecNo());
  // No amount is 1, so the soft seek stops at the next higher one, 3 in record 6.
  EXPECT_FALSE(DbSeek(Value(1), Value(true)));
  EXPECT_EQ(6, RecNo());

  ASSERT_TRUE(DbCreateIndex(path("day"), "DAY", Value(NewBlock([](ValueList&) { return FieldGet(2); }))));
  EXPECT_EQ((std::vector<long>{4, 1, 5, 2, 6, 3}), Walk());
  EXPECT_TRUE(DbSeek(Value(Date::fromYmd(2021, 11, 1))));
  EXPECT_EQ(2, RecNo());

  ASSERT_TRUE(DbCreateIndex(path("down"), "AMOUNT", Value(NewBlock([](ValueList&) { return FieldGet(1); })), {},
                            Value(true)));
  EXPECT_TRUE(DbDescend());
  EXPECT_EQ((std::vector<long>{4, 1, 6, 3, 5, 2}), Walk());
  EXPECT_FALSE(DbSeek(Value(4), Value(true)));  // soft seek goes on downwards
  EXPECT_EQ(6, RecNo());
  // The new amount 7 belongs between 1200.25 and 5, so in the descending order record 7 comes
  // second.
  DbAppend();
  FieldPut(1, Value(7));
  DbCommit();
  EXPECT_EQ((std::vector<long>{4, 7, 1, 6, 3, 5, 2}), Walk());
}

TEST_F(IndexTest, UniqueIndexKeepsTheFirstRecordOfAKey) {
  create("u", {Field("NAME", "C", 5)});
  ASSERT_TRUE(DbUseArea(true, {}, path("u"), {}, false, false));
  fill({"b", "a", "b", "a", "c"});
  ASSERT_TRUE(DbCreateIndex(path("u"), "NAME", {}, Value(true)));
  EXPECT_EQ((std::vector<long>{2, 1, 5}), Walk());
  // Record 6 repeats the key "c" that record 5 holds and stays out of the index; record 7 brings a
  // new key and goes in.
  fill({"c", "d"});
  EXPECT_EQ((std::vector<long>{2, 1, 5, 7}), Walk());
}

TEST_F(IndexTest, TextKeysCompileAndACopiedIndexRebuilds) {
  create("mv", {Field("MV_ORDER", "C", 3), Field("MV_FILENAM", "C", 8)});
  ASSERT_TRUE(DbUseArea(true, {}, path("mv"), {}, true, false));
  const std::vector<std::pair<std::string, std::string>> rows = {{"002", "b"}, {"001", "z"}, {"002", "a"}};
  for (const auto& [o, f] : rows) {
    DbAppend();
    FieldPut(1, Value(o));
    FieldPut(2, Value(f));
  }
  ASSERT_TRUE(DbCreateIndex(path("mv"), "mv_order+mv_filenam")) << lastError();
  EXPECT_EQ((std::vector<long>{2, 3, 1}), Walk());
  DbCloseArea();

  std::filesystem::copy_file(path("mv.ntx"), path("copy.ntx"));
  ASSERT_TRUE(DbUseArea(true, {}, path("mv"), {}, false, false));
  // The name is given in another case and without its extension, and must still reach copy.ntx.
  ASSERT_TRUE(OrdListAdd(path("COPY")));
  EXPECT_EQ("mv_order+mv_filenam", IndexKey(1));
  // Record 1's key goes from "002b" to "000b", so after the rebuild it leads, where the copied
  // order had it last.
  DbGoto(1);
  FieldPut(1, Value("000"));
  ASSERT_TRUE(DbReindex());
  EXPECT_EQ((std::vector<long>{1, 2, 3}), Walk());
  EXPECT_TRUE(DbSeek(Value("002a")));
  EXPECT_EQ(3, RecNo());
  EXPECT_TRUE(errors.empty()) << lastError();
}

TEST_F(IndexTest, ChangesInOneAreaShowInAnotherAreasIndex) {
  create("sh", {Field("NAME", "C", 10)});
  ASSERT_TRUE(DbUseArea(true, {}, path("sh"), Value("A"), true, false));
  fill({"m"});
  ASSERT_TRUE(DbCreateIndex(path("sh"), "NAME"));
  ASSERT_TRUE(DbUseArea(true, {}, path("sh"), Value("B"), true, false));
  ASSERT_TRUE(OrdListAdd(path("sh")));
  EXPECT_FALSE(DbSeek(Value("k")));  // B caches the pages now

  DbSelectArea(Value("A"));
  fill({"k", "z"});
  DbGoto(1);
  ASSERT_TRUE(RLock());
  FieldPut(1, Value("a"));
  DbUnlock();

  DbSelectArea(Value("B"));
  EXPECT_TRUE(DbSeek(Value("k")));
  EXPECT_EQ(2, RecNo());
  // Record 1 was the only "m" and is now "a", so its old key must be gone from what B reads.
  EXPECT_FALSE(DbSeek(Value("m")));
  EXPECT_EQ((std::vector<long>{1, 2, 3}), Walk());

  // A rebuild in one area goes into the file the other area has open.
  ASSERT_TRUE(DbReindex());
  DbSelectArea(Value("A"));
  // A still has the index open from before B's rebuild. If the rebuild had made a separate file,
  // A's new key would land in the old one and B's seek below would miss it.
  fill({"b"});
  DbSelectArea(Value("B"));
  EXPECT_TRUE(DbSeek(Value("b")));
  EXPECT_EQ(4, RecNo());
}

// (A bad root page leaves the key description: such an index is rebuilt, see durability_test.cpp.)
TEST_F(IndexTest, CorruptIndexFilesGiveAnError) {
  create("c", {Field("NAME", "C", 10)});
  ASSERT_TRUE(DbUseArea(true, {}, path("c"), {}, false, false));
  fill({"a", "b"});
  ASSERT_TRUE(DbCreateIndex(path("c"), "NAME"));
  DbCloseArea();
  std::ifstream in(path("c.ntx"), std::ios::binary);
  std::string good((std::istreambuf_iterator<char>(in)), {});
  auto patched = [&](size_t at, std::string bytes) { return good.substr(0, at) + bytes + good.substr(at + bytes.size()); };
  // The explicit length of 2 keeps the zero bytes. A bare literal ends at its first zero, so the
  // key size patch would be empty and leave the file as it was.
  const std::vector<std::string> bad = {
      good.substr(0, 600),            // truncated
      patched(0, std::string("\x07\x00", 2)),  // signature
      patched(14, std::string("\x00\x01", 2)),  // key size
      patched(1024, std::string("\x63\x00", 2)),  // key count above the page's room
  };
  for (const auto& bytes : bad) {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the table and index are opened.
    std::ofstream(path("c.ntx"), std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_TRUE(DbUseArea(true, {}, path("c"), {}, true, false));
    errors.clear();
    bool added = OrdListAdd(path("c"));
    // Damage in a page may show only when the page is read, so an index that attaches is also sent
    // to its top.
    if (added) DbGoTop();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(gen::kCorruption, errors[0]->genCode) << errors[0]->description;
    DbCloseArea();
  }
}

}  // namespace
}  // namespace rt::table::test

namespace rt::table::test {
namespace {

TEST_F(IndexTest, WalkEndsWhenRecordsNoLongerMatchTheirKeys) {
  create("st", {Field("NAME", "C", 5)});
  ASSERT_TRUE(DbUseArea(true, {}, path("st"), {}, false, false));
  fill({"a", "b", "c", "d"});
  ASSERT_TRUE(DbCreateIndex(path("st"), "NAME"));
  OrdListClear();  // changes made now leave the index behind
  DbGoto(1);
  FieldPut(1, Value("z"));
  DbGoto(4);
  FieldPut(1, Value("0"));
  ASSERT_TRUE(OrdListAdd(path("st")));
  // The file still holds the keys a, b, c, d, while record 1 now reads "z" and record 4 "0". Both
  // walks must follow the stored keys and come to an end; the rebuild below then gives 0, b, c, z.
  EXPECT_EQ((std::vector<long>{1, 2, 3, 4}), Walk());
  EXPECT_EQ((std::vector<long>{1, 2, 3, 4}), WalkBack());
  ASSERT_TRUE(DbReindex());
  EXPECT_EQ((std::vector<long>{4, 2, 3, 1}), Walk());
}

}  // namespace
}  // namespace rt::table::test

namespace rt::table::test {
namespace {

TEST_F(IndexTest, WideNumericFieldsKeyInTheirOwnWidth) {
  create("w", {Field("BIG", "N", 14)});
  ASSERT_TRUE(DbUseArea(true, {}, path("w"), {}, false, false));
  // The negative value takes 13 characters and the field has 14, so a key cut to a narrower number
  // format would lose digits and misplace these records.
  for (double v : {123456789012.0, 5.0, -123456789012.0, 99999999999.0}) {
    DbAppend();
    FieldPut(1, Value(v));
  }
  ASSERT_TRUE(DbCreateIndex(path("w"), "BIG"));
  EXPECT_EQ((std::vector<long>{3, 2, 4, 1}), Walk());
  EXPECT_TRUE(DbSeek(Value(123456789012.0)));
  EXPECT_EQ(1, RecNo());
}

// A copy of this program, or another program, appends to a table the whole
// time an index of it is built in a shared open: the build is refused,
// leaving the table's orders as they were, or the new order holds every
// record, those appended around it included. The key block holds the build
// at its first record until the appender has tried three times, and at its
// thousandth until the appender has stopped.
TEST_F(IndexTest, ASharedBuildBesideAnAppenderIndexesEveryRecordOrIsRefused) {
  // Signals between the building process and the appending one. The key block sets building and
  // stop; the appender sets stopped and counts its tries.
  struct Appending {
    std::atomic<bool> building, stop, stopped;
    std::atomic<int> triesWhileBuilding;
  };
  // A shared anonymous mapping stays common to both processes after a fork, whereas ordinary
  // memory would become a separate copy in each.
  auto* shared = static_cast<Appending*>(
      mmap(nullptr, sizeof(Appending), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(MAP_FAILED, static_cast<void*>(shared));
  constexpr int kRecords = 2000;
  for (const bool ours : {true, false}) {
    const std::string who = ours ? "a copy of ours appending" : "another program appending";
    const std::string table = path(ours ? "ours" : "theirs");
    create(ours ? "ours" : "theirs", {Field("NAME", "C", 10)});
    ASSERT_TRUE(DbUseArea(true, {}, table, {}, false, false));
    for (int n = 1; n <= kRecords; ++n) {
      ASSERT_TRUE(DbAppend());
      FieldPut(1, Value("r" + std::to_string(n)));
    }
    ASSERT_TRUE(DbCreateIndex(path("old"), "NAME"));
    DbCloseAll();
    // Resets the signals for each round, and has to come before the child starts, or the appender
    // could see the last round's stop.
    new (shared) Appending{};
    Child appender([&] {
      if (ours && !DbUseArea(true, {}, table, {}, true, false)) return 2;
      for (int n = 1; !shared->stop; ++n) {
        // Read before the append, so that a try counts only if it began after the build had
        // reached its first record.
        const bool building = shared->building;
        const std::string name = (ours ? "c" : "t") + std::to_string(n);
        if (ours && DbAppend()) {
          FieldPut(1, Value(name));
          DbUnlock();
        } else if (!ours) {
          // The leading space is the record's deletion flag, meaning not deleted; the ten bytes
          // after it are the NAME field.
          standin::Append(table + ".dbf", kOtherProgram, " " + PadR(name, 10));
        }
        // A refused append counts too: what matters is that the appender tried during the build,
        // not that it got through.
        if (building) ++shared->triesWhileBuilding;
        std::this_thread::sleep_for(std::chrono::microseconds(500));  // room for the file lock between appends
      }
      shared->stopped = true;
      return 0;
    });
    ASSERT_TRUE(DbUseArea(true, {}, table, {}, true, false));
    ASSERT_TRUE(OrdListAdd(path("old")));
    const Value key(NewBlock([&](ValueList&) -> Value {
      // The sizing run on the blank record has a higher number and passes straight through. After
      // a refusal past the thousandth record the signals stay set, so the next build waits for
      // nothing and meets no appender.
      if (RecNo() == 1) {
        shared->building = true;
        rt::testing::AwaitTrue([&] { return shared->triesWhileBuilding >= 3; });
      }
      if (RecNo() == kRecords / 2) {
        shared->stop = true;
        rt::testing::AwaitTrue([&] { return bool(shared->stopped); });
      }
      return FieldGet(1);
    }));
    int refused = 0;
    // Repeats the build until one succeeds or the patience runs out, and checks after each refusal
    // that nothing was left behind.
    const bool built = rt::testing::AwaitTrue([&] {
      errors.clear();
      if (DbCreateIndex(path("new"), "NAME", key)) return true;
      ++refused;
      EXPECT_TRUE(!errors.empty() && errors.back()->genCode == gen::kLock) << who << ": " << lastError();
      EXPECT_EQ("NAME", IndexKey(1)) << who << ": the order open before stays";
      EXPECT_FALSE(std::filesystem::exists(path("new.ntx"))) << who;
      return false;
    }, rt::testing::kPatience, std::chrono::milliseconds(1));
    ASSERT_TRUE(built) << who << ": every build was refused (" << refused << ")";
    ASSERT_GE(shared->triesWhileBuilding, 3) << who << ": the appender did not try while the index was built";
    ASSERT_TRUE(shared->stopped) << who;
    EXPECT_EQ(0, appender.exitCode()) << who;
    DbSkip(0);  // the appender's records counted
    long missed = 0;
    for (long n = 1; n <= LastRec(); ++n) {
      DbGoto(n);
      // The field text comes padded to its full ten characters, so seeking "r1" cannot match "r10"
      // as a prefix. Names are distinct, so the seek must land on the very record the name was
      // read from.
      const Value name = FieldGet(1);
      if (!DbSeek(name) || RecNo() != n) ++missed;
    }
    EXPECT_EQ(0, missed) << who << ": of " << LastRec() << " records, not found by seek";
    DbCloseAll();
    // The next round expects new.ntx to be absent after a refused build, so this round's file must
    // go.
    std::filesystem::remove(path("new.ntx"));
  }
  munmap(shared, sizeof(Appending));
}

}  // namespace
}  // namespace rt::table::test
