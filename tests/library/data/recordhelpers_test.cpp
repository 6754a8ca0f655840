// Record blanking, deletion and value lists; list validation; countdown locks.

#include "library/data/recordhelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "library/data/countdownlocks.h"
#include "library/data/errorsys.h"
#include "library/data/listvalidation.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/data/fakeprompts.h"
#include "tests/library/data/tablemaker.h"
#include "tests/library/testfolder.h"
#include "tests/runtime/os/winapi/childprocess.h"

namespace {

using rt::Value;

// Values are trimmed, so a blank field of any width compares as an empty string.
std::vector<std::string> Texts(const rt::ArrayPtr& values) {
  std::vector<std::string> texts;
  for (const Value& v : values->items) texts.push_back(rt::Trim(v.text()));
  return texts;
}

std::vector<std::string> Texts(const std::vector<Value>& values) { return Texts(rt::NewArray(values)); }

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be read before ErrorSys, which puts the program's handler in its place. With that
    // handler a refused append gets its silent default instead of stopping the test.
    block_ = rt::ErrorBlock();
    ErrorSys();
  }
  // Closes the tables while the folder still exists, since members are destroyed after TearDown,
  // and then gives the thread its former error block.
  void TearDown() override {
    rt::DbCloseAll();
    rt::ErrorBlock(block_);
  }
  // A second copy holding `file` as `mode` says (see table_holder.cpp).
  std::unique_ptr<testing_support::ChildProcess> Hold(const std::string& file, const char* mode) {
    // The child has its hold on the table once "ready" is read. The caller owns it and must keep
    // the pointer as long as the hold is needed. EXPECT is used because ASSERT cannot leave a
    // function that returns a value.
    auto child = std::make_unique<testing_support::ChildProcess>(
        std::vector<std::string>{VH_TABLE_HOLDER, (dir_ / file).string(), mode});
    EXPECT_EQ(child->readLine(), "ready");
    return child;
  }
  libtest::TempFolder dir_{"records"};
  libtest::FakePrompts prompts_;
  Value block_;
};

TEST_F(RecordTest, BlankoutEmptiesEveryFieldType) {
  libtest::MakeTable("all.dbf", {{"C", "C", 5}, {"N", "N", 6, 2}, {"D", "D", 8}, {"L", "L", 1}, {"M", "M", 10}});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "all", {}, Value(false)));
  rt::DbAppend();
  rt::FieldPut(1, Value("ABC"));
  rt::FieldPut(2, Value(12.5));
  rt::FieldPut(3, Value(rt::Date::fromYmd(2008, 10, 1)));
  rt::FieldPut(4, Value(true));
  rt::FieldPut(5, Value("memo text"));
  EXPECT_TRUE(kpBlankout());
  // A character field comes back at its full width, so empty means five blanks here.
  EXPECT_EQ(rt::FieldGet(1).text(), "     ");
  EXPECT_EQ(rt::FieldGet(2).num(), 0);
  EXPECT_TRUE(rt::FieldGet(3).date().isEmpty());
  EXPECT_FALSE(rt::FieldGet(4).logical());
  EXPECT_EQ(rt::Trim(rt::FieldGet(5).text()), "");
}

TEST_F(RecordTest, DelrecEmptiesTheRecordAndMovesOn) {
  std::vector<Value> ten;
  for (int i = 1; i <= 10; ++i) ten.emplace_back("R" + std::to_string(i));
  libtest::MakeTable("ten.dbf", {{"NAME", "C", 5}}, ten);
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "ten", {}, Value(false)));
  struct Case {
    // After a deletion the pointer goes to the next record, 4 to 5. The last record has none after
    // it, so 10 steps back to 9.
    long on, after;
  } cases[] = {{4, 5}, {10, 9}};
  for (const Case& c : cases) {
    rt::DbGoto(c.on);
    EXPECT_TRUE(kpDelrec());
    EXPECT_EQ(rt::RecNo(), c.after);
    // Returns to the record to show that it was emptied in place: it is not marked as deleted, and
    // the table still has ten records.
    rt::DbGoto(c.on);
    EXPECT_EQ(rt::Trim(rt::FieldGet(1).text()), "");
    EXPECT_FALSE(rt::Deleted());
  }
  EXPECT_EQ(rt::LastRec(), 10);
  prompts_.yes = false;
  rt::DbGoto(2);
  EXPECT_FALSE(kpDelrec());
  EXPECT_EQ(rt::RecNo(), 2);
  EXPECT_EQ(rt::Trim(rt::FieldGet(1).text()), "R2");
  EXPECT_EQ(prompts_.asked.back(), "ARE YOU SURE YOU WANT TO DELETE THIS RECORD?");
}

TEST_F(RecordTest, DelrecAsksWhiteOnRedWithTheFocusOnNo) {
  libtest::MakeTable("one.dbf", {{"NAME", "C", 5}}, {Value("ONLY")});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "one", {}, Value(false)));
  prompts_.yes = false;
  // The owner and the two adjustments are handed on to the box unchanged, while the width
  // adjustment of 6 comes from kpDelrec itself.
  EXPECT_FALSE(kpDelrec(Value("owner"), Value(2), Value(-3)));
  ASSERT_EQ(prompts_.looks.size(), 1u);
  const util::BoxLook& look = prompts_.looks.back();
  EXPECT_EQ(look.focus, 2) << "Enter answers No";
  EXPECT_EQ(look.colours.array()->items, (std::vector<Value>{Value(33554431), Value(16777471)}));
  EXPECT_FALSE(look.icon.isNil());
  EXPECT_EQ(look.owner, Value("owner"));
  EXPECT_EQ(look.rowAdj, Value(2));
  EXPECT_EQ(look.colAdj, Value(-3));
  EXPECT_EQ(look.widthAdj, Value(6));
}

TEST_F(RecordTest, DelrecOnTheOnlyRecordGoesToTheTop) {
  libtest::MakeTable("one.dbf", {{"NAME", "C", 5}}, {Value("ONLY")});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "one", {}, Value(false)));
  EXPECT_TRUE(kpDelrec());
  // With no record after or before it, the pointer stays on record 1, now blank.
  EXPECT_EQ(rt::RecNo(), 1);
}

TEST_F(RecordTest, GetArrayLeavesOutEmptyValues) {
  libtest::MakeTable("list.dbf", {{"NAME", "C", 5}}, {Value("B"), Value(""), Value("A"), Value("B")});
  // Sorted unless the third argument is false, which keeps record order. Duplicates stay either
  // way; only the blank value is dropped.
  EXPECT_EQ(Texts(kpGetArray("list", 1)), (std::vector<std::string>{"A", "B", "B"}));
  EXPECT_EQ(Texts(kpGetArray("list", 1, Value(false))), (std::vector<std::string>{"B", "A", "B"}));
  EXPECT_FALSE(rt::Used()) << "a table it opened is closed";
}

TEST_F(RecordTest, GetArrayOnAnOpenTableKeepsItsPlaceAndTheCurrentArea) {
  libtest::MakeTable("list.dbf", {{"NAME", "C", 5}}, {Value("B"), Value("A")});
  libtest::MakeTable("other.dbf", {{"NAME", "C", 5}});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "list", Value("LIST")));
  // Record 2 is neither the top nor the end of a full read, so finding the pointer there later
  // proves that it was put back.
  rt::DbGoto(2);
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "other"));
  EXPECT_EQ(Texts(kpGetArray("", 1, {}, Value(true), "LIST")), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(rt::Alias(), "OTHER");
  rt::DbSelectArea(Value("LIST"));
  EXPECT_EQ(rt::RecNo(), 2);
  // Without an alias the call tells the user and returns an empty array, not a null pointer.
  EXPECT_TRUE(kpGetArray("", 1, {}, Value(true), "")->empty());
  EXPECT_EQ(prompts_.told.back()[0], "Alias must be specified if file is open");
}

// An entry field with a pick list.
class FakeListField : public ListField {
 public:
  std::string buffer;
  rt::ArrayPtr items = rt::NewArray({Value("APPLE"), Value("PEAR")});
  bool opened = false;
  std::string editbuffer() const override { return buffer; }
  rt::ArrayPtr aItems() const override { return items; }
  // Replaces the pointer and leaves the former array alone, so a test has to read `items` again
  // after a value is added.
  void setList(const rt::ArrayPtr& list) override { items = list; }
  void openlist() override { opened = true; }
};

TEST_F(RecordTest, ListValidAcceptsListedAndBlankValuesAsTold) {
  FakeListField field;
  field.buffer = "  PEAR ";
  // The entry is trimmed before it is looked up, so "  PEAR " matches "PEAR".
  EXPECT_TRUE(kpListValid(field, "fruit"));
  field.buffer = "pear";
  // Answering No refuses the value: the pick list opens for another choice and keeps its two
  // items.
  prompts_.yes = false;
  EXPECT_FALSE(kpListValid(field, "fruit")) << "case counts";
  EXPECT_TRUE(field.opened);
  EXPECT_EQ(prompts_.asked.back(), "\"pear\" is not in the list\rAdd it to the list?");
  EXPECT_EQ(field.items->size(), 2u);
  field.buffer = "   ";
  EXPECT_FALSE(kpListValid(field, "fruit"));
  // A blank entry is refused by default; the third argument set to true accepts it.
  EXPECT_TRUE(kpListValid(field, "fruit", Value(true)));
  EXPECT_EQ(prompts_.asked.size(), 1u) << "blank values are not asked about";
}

TEST_F(RecordTest, ListValidAddsToTheListOnly) {
  FakeListField field;
  field.buffer = "BANANA";
  // The fifth argument set to false leaves the table out, so no fruit.dbf is needed. The new item
  // goes to its sorted place between APPLE and PEAR.
  EXPECT_TRUE(kpListValid(field, "fruit", {}, {}, Value(false)));
  EXPECT_EQ(Texts(field.items), (std::vector<std::string>{"APPLE", "BANANA", "PEAR"}));
}

TEST_F(RecordTest, ListValidStoresInTheFirstEmptyRecordOrANewOne) {
  libtest::MakeTable("fruit.dbf", {{"NAME", "C", 10}}, {Value("APPLE"), Value("PEAR"), Value("")});
  FakeListField field;
  field.buffer = "BANANA";
  // BANANA fills the blank third record. CHERRY then finds no blank one and is appended as the
  // fourth.
  EXPECT_TRUE(kpListValid(field, "fruit"));
  field.buffer = "CHERRY";
  EXPECT_TRUE(kpListValid(field, "fruit"));
  EXPECT_EQ(Texts(libtest::FirstFields("fruit.dbf")), (std::vector<std::string>{"APPLE", "PEAR", "BANANA", "CHERRY"}));
  EXPECT_FALSE(rt::Used());
}

TEST_F(RecordTest, ListValidWithAnIndexUsesTheTopRecord) {
  libtest::MakeTable("fruit.dbf", {{"NAME", "C", 10}}, {Value("PEAR"), Value("")});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "fruit"));
  ASSERT_TRUE(rt::DbCreateIndex("fruit", "NAME"));
  rt::DbCloseAll();
  FakeListField field;
  field.buffer = "KIWI";
  // In NAME order the blank value sorts first, so the empty record 2 is at the top of the index
  // and takes KIWI. The check below reads by record number, hence PEAR before KIWI.
  EXPECT_TRUE(kpListValid(field, "fruit", {}, {}, {}, {}, Value("fruit")));
  EXPECT_EQ(Texts(libtest::FirstFields("fruit.dbf")), (std::vector<std::string>{"PEAR", "KIWI"}));
}

// A list table whose index is out of date and cannot be rebuilt while
// another copy holds a record lock takes no item: its empty top record is
// not written, and the item is told as not added.
TEST_F(RecordTest, ListValidAddsNothingWhileTheIndexCannotBeRebuilt) {
  libtest::MakeTable("fruit.dbf", {{"NAME", "C", 10}}, {Value(""), Value("PEAR")});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "fruit"));
  ASSERT_TRUE(rt::DbCreateIndex("fruit", "NAME"));
  rt::DbCloseAll();
  std::string index = rt::MemoRead("fruit.ntx");
  index[1021] = 1;  // unsynced, with no writer left to sync it
  ASSERT_TRUE(rt::MemoWrit("fruit.ntx", index));
  // Answers false to every error, so those raised while the rebuild is refused come back to the
  // caller without a box. TearDown restores the former block.
  rt::ErrorBlock(Value(rt::NewBlock([](rt::ValueList&) { return Value(false); })));
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "fruit", Value("OTHER"), Value(true)));
  rt::DbGoto(2);
  // The lock on record 2 through this second, shared opening is what stands in the way of the
  // rebuild.
  ASSERT_TRUE(rt::RLock());
  FakeListField field;
  field.buffer = "KIWI";
  // True although nothing was stored: the entry itself is accepted, and the failure shows only in
  // the message.
  EXPECT_TRUE(kpListValid(field, "fruit", {}, {}, {}, {}, Value("fruit")));
  ASSERT_FALSE(prompts_.told.empty());
  EXPECT_EQ(prompts_.told.back(), (std::vector<std::string>{"Could not add to DBF file"}));
  rt::DbCloseAll();
  EXPECT_EQ(Texts(libtest::FirstFields("fruit.dbf")), (std::vector<std::string>{"", "PEAR"}));
}

TEST_F(RecordTest, ARefusedAppendWritesNoRecord) {
  libtest::MakeTable("fruit.dbf", {{"NAME", "C", 10}}, {Value("APPLE"), Value("PEAR")});
  // The file lock of another process makes the append fail, while the table can still be opened.
  auto other = Hold("fruit.dbf", "flock");
  libtest::MakeTable("current.dbf", {{"NAME", "C", 10}}, {Value("KEEP")});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "current"));
  FakeListField field;
  field.buffer = "BANANA";
  EXPECT_TRUE(kpListValid(field, "fruit"));
  EXPECT_EQ(prompts_.told.back(), (std::vector<std::string>{"Could not add to DBF file"}));
  EXPECT_EQ(rt::Alias(), "CURRENT");
  // A value written after a refused append could land in whatever table is current, so KEEP must
  // be unchanged.
  EXPECT_EQ(rt::Trim(rt::FieldGet(1).text()), "KEEP");
  // Ends the other process and with it the lock before the table is read again.
  other.reset();
  EXPECT_EQ(Texts(libtest::FirstFields("fruit.dbf")), (std::vector<std::string>{"APPLE", "PEAR"}));
}

// Countdown services on a fake clock.
class FakeCountdown {
 public:
  // Sleeping only moves `clock` on, so a countdown of seconds runs at once and its length can be
  // checked exactly. The former services are kept for the destructor.
  FakeCountdown() {
    previous_ = data::SetCountdownServices({
        .sleep = [this](double seconds) { clock += seconds; },
        .openBoard = [this](const data::BoardSpec& spec) {
          title = spec.title;
          opened = clock;
        },
        .setLine = [this](int line, const std::string& text) { lines[line].push_back(text); },
        .closeBoard = [this] { closed = true; },
    });
  }
  ~FakeCountdown() { data::SetCountdownServices(previous_); }
  double clock = 0;
  // Clock time at which the board opened; -1 means that it never did.
  double opened = -1;
  bool closed = false;
  std::string title;
  // Texts by line number, each list in the order written, so a whole countdown can be compared.
  std::map<int, std::vector<std::string>> lines;

 private:
  data::CountdownServices previous_;
};

TEST_F(RecordTest, CountdownLocks) {
  libtest::MakeTable("fruit.dbf", {{"NAME", "C", 10}}, {Value("APPLE"), Value("PEAR")});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "fruit"));
  {
    FakeCountdown fake;
    EXPECT_TRUE(kpRlock());
    EXPECT_EQ(fake.clock, 0) << "a free record locks at once";
    EXPECT_EQ(fake.opened, -1);
    rt::DbUnlock();
  }
  // Kept until the test ends, so the attempts in the blocks below are all refused.
  auto other = Hold("fruit.dbf", "lock");
  {
    FakeCountdown fake;
    // The limit is 2 seconds and the board would open after 3, so the call gives up first. With no
    // board there is no extra second for reading it, and the clock stops at 2.
    EXPECT_FALSE(kpRlock(Value(2), {}, {}, {}, {}, Value(3)));
    EXPECT_EQ(fake.clock, 2);
    EXPECT_EQ(fake.opened, -1) << "the delay is never reached";
  }
  {
    FakeCountdown fake;
    rt::DbGoto(1);
    EXPECT_FALSE(kpRlock());
    EXPECT_EQ(fake.title, "   Locking Record...");
    EXPECT_EQ(fake.opened, 1);
    // The board opens at 1 second with 4 of the 5 left. Tries come every half second and the rest
    // is shown rounded up: 4 at 1.0 and 3.5 as 4 at 1.5, down to 0 at 5.0.
    EXPECT_EQ(fake.lines[3], (std::vector<std::string>{"4", "4", "3", "3", "2", "2", "1", "1", "0",
                                                       "Sorry, timed out"}));
    EXPECT_EQ(fake.lines[4], (std::vector<std::string>{"Cannot lock record"}));
    EXPECT_EQ(fake.clock, 6) << "five seconds and one to read the time-out";
    EXPECT_TRUE(fake.closed);
  }
  {
    FakeCountdown fake;
    EXPECT_FALSE(kpFlock(Value(1), {}, {}, {}, {}, Value(0.5)));
    EXPECT_EQ(fake.title, "   Locking File...");
    // Limit 1 and delay 0.5: the board opens with half a second left, shown as 1, and the next try
    // shows 0. Both texts stand one line higher than for a record.
    EXPECT_EQ(fake.lines[2], (std::vector<std::string>{"1", "0", "Sorry, timed out"}));
    EXPECT_EQ(fake.lines[3], (std::vector<std::string>{"Cannot lock file"}));
  }
}

}  // namespace
