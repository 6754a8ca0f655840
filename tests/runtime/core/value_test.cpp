/*
 * Checks the runtime's variant value and what stands around it: type letters, emptiness, typed
 * fallbacks, sharing of arrays, blocks, calendar dates and the procedure name stack. The tests
 * share no fixture and build their values themselves. inner() is a helper whose expectations hold
 * only when a procedure marked "Outer" calls it.
 */
#include <gtest/gtest.h>

#include <limits>

#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/date.h"
#include "runtime/core/value.h"

namespace rt {
namespace {

TEST(Value, TypeLettersAndEmptiness) {
  struct Case {
    Value value;
    char letter;
    bool empty;
  } cases[] = {
      {Value(), 'U', true},           {Value(""), 'C', true},         {Value("   "), 'C', true},
      {Value(" x"), 'C', false},      {Value(0), 'N', true},          {Value(1.5), 'N', false},
      {Value(Date()), 'D', true},     {Value(Date::fromYmd(2008, 10, 1)), 'D', false},
      {Value(false), 'L', true},      {Value(true), 'L', false},      {Value(NewArray()), 'A', true},
      {Value(NewArray({1})), 'A', false},
      {Value(NewBlock([](ValueList&) { return Value(); })), 'B', false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.typeLetter(), c.letter);
    EXPECT_EQ(Empty(c.value), c.empty) << c.letter;
  }
}

TEST(Value, DoublesKeepTheirWrittenDecimals) {
  EXPECT_EQ(Value(12.5).decimals(), 1);
  EXPECT_EQ(Value(12.0).decimals(), 0);
  EXPECT_EQ(Value(0.1).decimals(), 1);
  // An explicit count wins over the digits the number needs: 12.5 reports 2 here but 1 above.
  EXPECT_EQ(Value::number(12.5, 2).decimals(), 2);
  EXPECT_EQ(Value(7).decimals(), 0);
}

TEST(Value, WrongTypesTakeTheDefault) {
  EXPECT_EQ(Value().intOr(7), 7);
  EXPECT_EQ(Value("3").intOr(7), 7);
  // The fraction is cut toward zero, so -2.9 gives -2 and not -3.
  EXPECT_EQ(Value(-2.9).intOr(7), -2);
  // Numbers past the range of int stop at its ends instead of wrapping.
  EXPECT_EQ(Value(1e20).intOr(7), std::numeric_limits<int>::max());
  EXPECT_EQ(Value(-1e20).intOr(7), std::numeric_limits<int>::min());
  EXPECT_EQ(Value(5).textOr("x"), "x");
  EXPECT_EQ(Value("a").numOr(1.5), 1.5);
  EXPECT_TRUE(Value(0).logicalOr(true));
}

TEST(Value, ArraysAreShared) {
  Value a = NewArray({1, 2});
  Value b = a;
  b.array()->items.push_back(3);
  EXPECT_EQ(a.array()->size(), 3u);
  // Positions count from 1, so the pushed element is at(3), and get() past the end answers NIL.
  EXPECT_EQ(a.array()->at(3), Value(3));
  EXPECT_TRUE(a.array()->get(4).isNil());
  EXPECT_EQ(a, b);
  EXPECT_FALSE(Value(NewArray({1, 2, 3})) == a);  // identity, not contents
}

TEST(Value, BlocksWriteByReferenceArguments) {
  Value block = NewBlock([](ValueList& args) {
    args[0] = Value("changed");
    return Value(42);
  });
  // The list is a named variable because the block replaces args[0] in place and the test reads it
  // after the call.
  ValueList args{Value("original")};
  EXPECT_EQ(EvalList(block, args), Value(42));
  EXPECT_EQ(args[0], Value("changed"));
  EXPECT_EQ(Eval(Value(7)), Value(7));  // a plain default evaluates to itself
}

TEST(Date, DayNumbersRoundTripAcrossMonthAndYearEnds) {
  const int ymd[][3] = {{2008, 10, 1}, {2009, 9, 30}, {2000, 2, 29}, {1999, 12, 31}, {1900, 3, 1}};
  for (auto& d : ymd) {
    Date date = Date::fromYmd(d[0], d[1], d[2]);
    ASSERT_FALSE(date.isEmpty());
    EXPECT_EQ(date.year(), d[0]);
    EXPECT_EQ(date.month(), d[1]);
    EXPECT_EQ(date.day(), d[2]);
  }
  EXPECT_TRUE(Date::fromYmd(2009, 2, 29).isEmpty());
  // A century is a leap year only when 400 divides it: 2000 in the table has a 29 February, 1900
  // has none.
  EXPECT_TRUE(Date::fromYmd(1900, 2, 29).isEmpty());
  EXPECT_EQ(Date::fromYmd(2000, 1, 1).dayOfWeek(), 7);  // a Saturday
  EXPECT_EQ(Date::fromYmd(2008, 12, 31).plusDays(1), Date::fromYmd(2009, 1, 1));
  // An empty date stays empty whatever is added to it.
  EXPECT_EQ(Date().plusDays(5), Date());
}

void inner() {
  RT_PROC("Inner");
  EXPECT_EQ(ProcName(0), "Inner");
  EXPECT_EQ(ProcName(1), "Outer");
  EXPECT_EQ(ProcName(2), "");
}

TEST(CallStack, NamesCallersByLevel) {
  RT_PROC("Outer");
  inner();
  // The entry made in inner() must be gone once it returns, so level 0 names "Outer" again.
  EXPECT_EQ(ProcName(0), "Outer");
  EXPECT_GT(ProcLine(0), 0);
}

}  // namespace
}  // namespace rt
