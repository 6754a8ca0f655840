/*
 * Checks the comparison operators, whose text results depend on the process-wide SET EXACT switch,
 * and the separate order used for sorting. Tests that depend on the switch set it through a scoped
 * guard. Operands of types that cannot be compared go to the installed error block, whose answer
 * becomes the result of the comparison.
 */
#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/compare.h"
#include "runtime/core/error.h"
#include "runtime/core/sets.h"

namespace rt {
namespace {

// Holds SET EXACT at a given value for one scope. Set returns the value it replaces, and the
// destructor puts that back, so nested or successive guards unwind correctly even when a test
// leaves early.
class ExactSwitch {
 public:
  explicit ExactSwitch(bool on) : previous_(Set(set::kExact, on)) {}
  ~ExactSwitch() { Set(set::kExact, previous_); }

 private:
  Value previous_;
};

TEST(Compare, TextEqualityUnderExact) {
  struct Case {
    const char* left;
    const char* right;
    bool inexact;  // "=" with SET EXACT off
    bool exactOn;  // "=" with SET EXACT on
    bool exact;    // "=="
  } cases[] = {
      {"EXCLUSIVE", "EXCL", true, false, false},
      {"EXCL", "EXCLUSIVE", false, false, false},
      {"abc", "", true, false, false},
      {"", "", true, true, true},
      {"abc  ", "abc", true, true, false},
      {"abc", "abc  ", false, true, false},
      {"Abc", "abc", false, false, false},
      {"\xE9t\xE9", "\xE9t", true, false, false},
  };
  for (const Case& c : cases) {
    {
      ExactSwitch off(false);
      EXPECT_EQ(Equal(c.left, c.right), c.inexact) << c.left << "=" << c.right;
      EXPECT_EQ(NotEqual(c.left, c.right), !c.inexact);
      EXPECT_EQ(ExactEqual(c.left, c.right), c.exact) << c.left << "==" << c.right;
    }
    // The inner block has ended, so the first guard has already restored the switch before this
    // one sets it.
    ExactSwitch on(true);
    EXPECT_EQ(Equal(c.left, c.right), c.exactOn) << c.left << "=" << c.right << " exact";
    EXPECT_EQ(ExactEqual(c.left, c.right), c.exact);
  }
}

TEST(Compare, OrderingOfOneType) {
  ExactSwitch off(false);
  Date d1 = Date::fromYmd(2008, 10, 1), d2 = Date::fromYmd(2009, 9, 30);
  struct Case {
    Value a, b;
    // With SET EXACT off, 0 also covers a left text that starts with the right one: "abc" against
    // "ab" is neither less nor greater, while "ab" against "abc" is less.
    int order;  // -1 a < b, 0 neither, 1 a > b
  } cases[] = {
      {1, 2, -1},          {Value(2.50), 2.5, 0},  {-1, -2, 1},
      {Value(0.1 + 0.2), 0.3, 0},                   {"a", "b", -1},
      {"\xE9", "z", 1},    {"abc", "ab", 0},       {"ab", "abc", -1},
      {d1, d2, -1},        {Date(), d1, -1},       {false, true, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Less(c.a, c.b), c.order < 0);
    EXPECT_EQ(Greater(c.a, c.b), c.order > 0);
    EXPECT_EQ(LessEqual(c.a, c.b), c.order <= 0);
    EXPECT_EQ(GreaterEqual(c.a, c.b), c.order >= 0);
  }
}

TEST(Compare, NilAndReferences) {
  Value array = NewArray({1});
  EXPECT_TRUE(Equal(Value(), Value()));
  EXPECT_FALSE(Equal(Value(), "x"));
  EXPECT_FALSE(Equal(0, Value()));
  EXPECT_FALSE(ExactEqual(Value(), ""));
  EXPECT_TRUE(Equal(array, array));
  // Arrays are equal only when they are the same object; equal contents do not count.
  EXPECT_FALSE(Equal(array, NewArray({1})));
}

TEST(Compare, MixedTypesRaiseAnArgumentError) {
  ErrorPtr seen;
  // The block captures a local by reference, so it must be uninstalled before the test ends. Its
  // return value 1 stands in for the failed comparison, which is why Less gives true.
  Value previous = ErrorBlock(NewBlock([&](ValueList& args) {
    seen = args[0].as<Error>();
    return Value(1);  // a non-empty substitute: true
  }));
  EXPECT_TRUE(Less(1, "1"));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->genCode, gen::kArgument);
  EXPECT_EQ(seen->operation, "<");
  EXPECT_EQ(seen->args.array()->size(), 2u);
  ErrorBlock(Value());
  EXPECT_THROW(Equal(Date(), 0), UnhandledError);  // no handler: the operation cannot go on
  ErrorBlock(previous);
}

TEST(Compare, SortOrderIsTotal) {
  ExactSwitch off(false);
  // The prefix rule would make "ab" tie with neighbours that differ from each other, which no sort
  // can work with, so this order ignores it.
  EXPECT_TRUE(SortsBefore("ab", "abc"));  // no prefix rule when sorting
  EXPECT_FALSE(SortsBefore("abc", "ab"));
  EXPECT_TRUE(SortsBefore(Value(), "a"));
  EXPECT_TRUE(SortsBefore("z", 1));  // texts before numbers
  EXPECT_FALSE(SortsBefore(1, 1));
}

}  // namespace
}  // namespace rt
