// Bringing a table to a wanted structure: the change list, the data carried
// over, and a swap that keeps the old table whenever a step fails.

#include "client/structureupgrade.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "runtime/core/array.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"
#include "tests/client/datafolder.h"

namespace client {
namespace {

using rt::Value;

// Gives a field in the {name, type, width, decimals} order that make() and read() rely on: their
// at() counts from 1, so at(2) is the type and at(3) the width.
Value F(const char* name, const char* type, int width, int decimals = 0) {
  return rt::NewArray({name, type, width, decimals});
}

// Flattens each change, a pair of label and field description, into one string. No space is put
// between the two parts, so "Added B" matches only if the label itself ends in a space.
std::vector<std::string> Texts(const rt::Array& changes) {
  std::vector<std::string> texts;
  for (const Value& change : changes.items) {
    const rt::Array& entry = *change.array();
    const Value& field = entry.at(2).array()->at(1);
    texts.push_back(entry.at(1).text() + (field.isText() ? field.text() : std::string()));
  }
  return texts;
}

// Text loses its padding, so a blank field shows as "". Anything else goes through numOr(0) and
// int, which is why a text column turned numeric is expected as "0".
std::string Shown(const Value& v) {
  return v.isText() ? rt::AllTrim(v.text()) : std::to_string(int(v.numOr(0)));
}

// {name width} of every field of the table, and its live records' first field.
struct Table {
  std::vector<std::string> fields;
  std::vector<std::string> firstColumn;
  bool operator==(const Table&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Table& t) {
  for (const auto& f : t.fields) out << f << " ";
  out << "|";
  for (const auto& v : t.firstColumn) out << " " << v;
  return out;
}

// Each test runs on one file, t.dbf: make() writes and closes it, the code under test changes it,
// and read() opens it again from disk, so the comparison sees what was really stored.
class StructureUpgradeTest : public testing::DataFolder {
 protected:
  // Makes t.dbf with `fields` and `records` rows ("r<n>" in a first text
  // field), marking the records numbered in `deleted`.
  void make(const std::vector<Value>& fields, int records, const std::vector<int>& deleted = {}) {
    // The case loop calls make() repeatedly in the same folder, so the table left by the previous
    // case has to go first.
    rt::FErase(path("t.dbf"));
    ASSERT_TRUE(rt::DbCreate(path("t.dbf"), Value(rt::NewArray(fields))));
    ASSERT_TRUE(rt::DbUseArea(true, {}, path("t.dbf"), {}, false, false));
    // Only a text first field gets "r<n>"; rows of a table that begins with another type stay
    // blank.
    const bool text = fields.front().array()->at(2).text() == "C";
    for (int n = 1; n <= records; ++n) {
      ASSERT_TRUE(rt::DbAppend());
      if (text) rt::FieldPut(1, Value("r" + std::to_string(n)));
    }
    // Deleting only marks a record, so the numbers of the later ones do not shift and {3, 7} means
    // the third and seventh rows as appended.
    for (int n : deleted) {
      rt::DbGoto(n);
      rt::DbDelete();
    }
    rt::DbCloseArea();
  }
  Table read() {
    Table t;
    EXPECT_TRUE(rt::DbUseArea(true, {}, path("t.dbf"), {}, true, false));
    rt::ArrayPtr structure = rt::DbStruct();
    for (const Value& f : structure->items)
      t.fields.push_back(f.array()->at(1).text() + std::to_string(int(f.array()->at(3).num())));
    // Marked records are skipped here explicitly, so the result does not depend on the runtime's
    // setting for hiding them.
    for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1))
      if (!rt::Deleted()) t.firstColumn.push_back(Shown(rt::FieldGet(1)));
    rt::DbCloseArea();
    return t;
  }
};

// Besides the direct edits, a field that changes place is reported: with A, B, C stored and A, C
// wanted, B is removed and C goes from third to second, giving "Removed B" and "Moved C". STOCK
// and STOCKS must count as two fields, so the new one starts blank.
TEST_F(StructureUpgradeTest, ChangesAreFoundByExactNameAndTheDataFollows) {
  struct Case {
    const char* what;
    std::vector<Value> stored;
    int records;
    std::vector<int> deleted;
    std::vector<Value> wanted;
    std::vector<std::string> changes;
    Table after;
  };
  const Case cases[] = {
      {"field added", {F("A", "C", 5)}, 2, {}, {F("A", "C", 5), F("B", "N", 3)}, {"Added B"},
       {{"A5", "B3"}, {"r1", "r2"}}},
      {"field removed", {F("A", "C", 5), F("B", "C", 5), F("C", "C", 5)}, 2, {}, {F("A", "C", 5), F("C", "C", 5)},
       {"Removed B", "Moved C"}, {{"A5", "C5"}, {"r1", "r2"}}},
      {"field widened", {F("NOTE", "C", 30)}, 1, {}, {F("NOTE", "C", 45)}, {"Different NOTE"}, {{"NOTE45"}, {"r1"}}},
      {"field renamed: no prefix match keeps the old one", {F("STOCK", "C", 10)}, 1, {}, {F("STOCKS", "C", 10)},
       {"Removed STOCK", "Added STOCKS"}, {{"STOCKS10"}, {""}}},
      {"type changed", {F("QTY", "C", 5)}, 1, {}, {F("QTY", "N", 5)}, {"Different QTY"}, {{"QTY5"}, {"0"}}},
      {"deleted records are dropped, the live count kept", {F("A", "C", 5)}, 10, {3, 7},
       {F("A", "C", 5), F("B", "L", 1)}, {"Added B"},
       {{"A5", "B1"}, {"r1", "r2", "r4", "r5", "r6", "r8", "r9", "r10"}}},
      {"names trimmed and upper-cased before the comparison", {F("TODAY", "D", 8)}, 0, {}, {F("today     ", "D", 8)},
       {}, {{"TODAY8"}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.stored, c.records, c.deleted);
    rt::ArrayPtr wanted = rt::NewArray(c.wanted);
    // The bare name has to reach the file that make() wrote by its full path, since read() looks
    // there afterwards.
    EXPECT_EQ(Texts(*kpCheckDbfStuc("t.dbf", wanted)), c.changes);
    EXPECT_EQ(read(), c.after);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(boxes.empty()) << firstLines().front();
    EXPECT_FALSE(exists("tbOldStr.dbf")) << "the backup goes once the swap is done";
  }
}

// No make() here: the wanted structure alone produces the table, which read() finds with both
// fields and no records.
TEST_F(StructureUpgradeTest, AMissingTableIsCreatedWithEveryFieldAdded) {
  rt::ArrayPtr wanted = rt::NewArray({F("A", "C", 5), F("B", "N", 3)});
  EXPECT_EQ(Texts(*kpCheckDbfStuc(path("t.dbf"), wanted)), (std::vector<std::string>{"Added A", "Added B"}));
  EXPECT_EQ(read(), (Table{{"A5", "B3"}, {}}));
}

TEST_F(StructureUpgradeTest, ATableThatMatchesIsNotWritten) {
  make({F("A", "C", 5)}, 3);
  // Taken after make() has closed the table, so a later time can only come from the check. "a " is
  // given on purpose: a name differing just in case and padding must not cause a rewrite.
  auto before = std::filesystem::last_write_time(path("t.dbf"));
  EXPECT_TRUE(kpCheckDbfStuc("t.dbf", rt::NewArray({F("a ", "C", 5)}))->empty());
  EXPECT_EQ(std::filesystem::last_write_time(path("t.dbf")), before);
  EXPECT_FALSE(exists("tbNewStr.dbf"));
}

// Every rename after the first fails: the copy cannot take the table's name.
int FailAfterFirstRename(std::string_view oldName, std::string_view newName) {
  static int calls = 0;
  // Of every three calls the second fails. In a swap the first moves the old table to its backup
  // name, the second should give the copy the table's name, and the third puts the old table back.
  // The counter is static, so a repeated run starts in step only if each run makes exactly three
  // calls.
  if (++calls % 3 == 2) return -1;
  return rt::FRename(oldName, newName);
}

TEST_F(StructureUpgradeTest, AFailureMidSwapSaysWhatFailedAndKeepsTheOldTable) {
  make({F("A", "C", 5)}, 4);
  RenameFn previous = SetUpgradeRename(FailAfterFirstRename);
  rt::ArrayPtr changes = kpCheckDbfStuc("t.dbf", rt::NewArray({F("A", "C", 5), F("B", "N", 3)}));
  // Restored before the checks, because a failing ASSERT leaves the test at once and would leave
  // the failing rename in place for later tests.
  SetUpgradeRename(previous);
  EXPECT_TRUE(changes->empty()) << "nothing was changed, so nothing is noted";
  EXPECT_EQ(read(), (Table{{"A5"}, {"r1", "r2", "r3", "r4"}}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0][0].starts_with("Couldn't rename ")) << boxes[0][0];
  EXPECT_FALSE(exists("tbOldStr.dbf")) << "the old table went back to its name";
  // The message must also reach the notes file, not just the box shown to the user.
  std::ifstream notes(path("UpateErr.txt"));
  std::string text((std::istreambuf_iterator<char>(notes)), {});
  EXPECT_NE(text.find("Couldn't rename "), std::string::npos) << text;
}

TEST_F(StructureUpgradeTest, ATableHeldElsewhereIsLeftAloneWhenTheUserAborts) {
  // The wanted width of 9 against the stored 5 makes an upgrade necessary, so the table is left
  // alone because of the hold and not because it already matches.
  make({F("A", "C", 5)}, 2);
  ASSERT_TRUE(rt::DbUseArea(true, {}, path("t.dbf"), "HOLDER", false, false));  // held alone
  answer = 2;  // "Abort"
  EXPECT_TRUE(kpCheckDbfStuc("t.dbf", rt::NewArray({F("A", "C", 9)}))->empty());
  EXPECT_EQ(firstLines(), (std::vector<std::string>{"File not available " + path("t.dbf"), "File Update aborted"}));
  // The exclusive hold must end before read() can open the table; the area is selected by alias as
  // the call may have left another one current.
  rt::DbSelectArea(Value("HOLDER"));
  rt::DbCloseArea();
  EXPECT_EQ(read(), (Table{{"A5"}, {"r1", "r2"}}));
}

// Two equal values that are not arrays count as different, while separately built arrays with
// equal contents, even empty ones, count as the same. Nested arrays are compared by content, and a
// shorter array does not match a longer one that starts alike.
TEST(AreArraysSame, ComparesArraysElementByElement) {
  struct Case {
    Value a, b;
    bool same;
  };
  const Case cases[] = {
      {F("A", "C", 10), F("A", "C", 10), true},
      {F("A", "C", 10), F("A", "C", 12), false},
      {Value("A"), Value("A"), false},
      {rt::NewArray(), rt::NewArray(), true},
      {rt::NewArray({rt::NewArray({1})}), rt::NewArray({rt::NewArray({2})}), false},
      {rt::NewArray({1}), rt::NewArray({1, 2}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(AreArraysSame(c.a, c.b), c.same);
}

}  // namespace
}  // namespace client
