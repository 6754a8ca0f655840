// Record snapshots: changes, roll-back and the stack.

#include "library/data/snapshot.h"

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/text.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/data/fakeprompts.h"
#include "tests/library/data/tablemaker.h"
#include "tests/library/testfolder.h"

namespace {

using rt::Value;

// Drives MyTransaction through its command words on a two-record table with a text, a number and a
// memo field. "Begin" takes a snapshot of the current record, the tests then change fields through
// FieldPut, and "HasChanged", "IsSameData", "ListChanges" or "RollBack" compares with the snapshot
// or restores it. SetUp leaves record 1 current, its memo filled and no snapshot standing.
class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    libtest::MakeTable("stock.dbf", {{"STOCK", "C", 10}, {"ACE", "N", 10}, {"NOTE", "M", 10}},
                       {Value("PAU"), Value("SNA")});
    ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "stock", {}, Value(false)));
    rt::DbGoto(1);
    rt::FieldPut(3, Value("a long memo"));
    // Snapshots and their stack live behind MyTransaction and not in the fixture, so what an
    // earlier test left is dropped here.
    MyTransaction(Value("ClearAll"));
  }
  void TearDown() override { rt::DbCloseAll(); }
  libtest::TempFolder dir_{"snapshot"};
  libtest::FakePrompts prompts_;
};

TEST_F(SnapshotTest, AShortenedMemoIsAChange) {
  MyTransaction(Value("Begin"));
  EXPECT_FALSE(MyTransaction(Value("HasChanged")).logical());
  // The new memo is the beginning of the old one, so a comparison that stops at the shorter text's
  // end would call them equal.
  rt::FieldPut(3, Value("a long"));
  EXPECT_TRUE(MyTransaction(Value("HasChanged")).logical());
  rt::FieldPut(3, Value(""));
  EXPECT_TRUE(MyTransaction(Value("HasChanged")).logical()) << "an emptied memo too";
  EXPECT_FALSE(MyTransaction(Value("IsSameData")).logical());
}

TEST_F(SnapshotTest, ExceptedFieldsAndTheListOfChanges) {
  MyTransaction(Value("Begin"));
  rt::FieldPut(2, Value(5));
  Value except(rt::NewArray({Value(" ace ")}));
  EXPECT_FALSE(MyTransaction(Value("HasChanged"), except).logical());
  EXPECT_EQ(except.array()->at(1).text(), "ACE") << "the caller's list is normalised";
  EXPECT_TRUE(MyTransaction(Value("ListChanges"), Value(" ace ")).array()->empty());
  rt::FieldPut(1, Value("HOK"));
  rt::ArrayPtr changes = MyTransaction(Value("ListChanges")).array();
  ASSERT_EQ(changes->size(), 2u);
  // An entry of the list is {field name, value now, value in the snapshot}; the texts come padded
  // to the field's width, hence the Trim.
  EXPECT_EQ(changes->at(1).array()->at(1).text(), "STOCK");
  EXPECT_EQ(rt::Trim(changes->at(1).array()->at(2).text()), "HOK");
  EXPECT_EQ(rt::Trim(changes->at(1).array()->at(3).text()), "PAU");
  EXPECT_EQ(changes->at(2).array()->at(1).text(), "ACE");
}

TEST_F(SnapshotTest, PushBeginPopRollBack) {
  rt::DbGoto(1);
  MyTransaction(Value("Begin"));
  // Push saves record 1's snapshot, the second Begin replaces the current one with record 2's, and
  // Pop brings record 1's back.
  MyTransaction(Value("Push"));
  rt::DbGoto(2);
  MyTransaction(Value("Begin"));
  MyTransaction(Value("Pop"));
  rt::DbGoto(1);
  rt::FieldPut(1, Value("CHANGED"));
  rt::DbGoto(2);
  MyTransaction(Value("RollBack"));
  EXPECT_EQ(rt::RecNo(), 2) << "the current record stays";
  rt::DbGoto(1);
  EXPECT_EQ(rt::Trim(rt::FieldGet(1).text()), "PAU");
}

TEST_F(SnapshotTest, ClearAllAlsoClearsAndBadWordsAreTold) {
  MyTransaction(Value("Begin"));
  MyTransaction(Value("Push"));
  MyTransaction(Value("ClearAll"));
  EXPECT_FALSE(MyTransaction(Value("IsSameData")).logical()) << "no snapshot";
  MyTransaction(Value("Pop"));
  // Nothing was written since Begin, so a snapshot surviving on the stack would make this true.
  EXPECT_FALSE(MyTransaction(Value("IsSameData")).logical()) << "the stack was emptied";
  EXPECT_FALSE(MyTransaction(Value("begin")).logical());
  ASSERT_EQ(prompts_.told.size(), 1u);
  EXPECT_EQ(prompts_.told[0], (std::vector<std::string>{"MyTransaction() - invalid command", "begin"}));
  // Capitals matter in a command word, but text after it does not.
  MyTransaction(Value("Begin and more"));
  EXPECT_TRUE(MyTransaction(Value("IsSameData")).logical());
}

}  // namespace
