/*
 * Checks the arithmetic operators on numbers, texts and dates, first by their results and then by
 * the errors they raise. Numeric results are compared as text, so that the count of decimals is
 * checked along with the value. For failures, RecordingBlock stands in as the error handler for
 * its scope, keeping each error and returning a chosen answer, which either becomes the
 * operation's result or ends it with UnhandledError.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/core/numtext.h"
#include "runtime/core/ops.h"

namespace rt {
namespace {

std::string text(const Value& v) { return v.isNumber() ? NumText(v.numberParts()) : v.textOr("?"); }

// A product carries the decimals of both factors: 12.50 times 0.25 has 2 + 2, hence "3.1250". A
// remainder takes the sign of the dividend, so -7 modulo 3 is -1 and 7 modulo -3 is 1.
TEST(Ops, NumbersCarryDecimalsByTheRules) {
  Value a = Value::number(12.5, 2), b = Value::number(3, 0), c = Value::number(0.25, 2);
  struct Case {
    Value result;
    std::string text;
  } cases[] = {
      {Plus(a, b), "15.50"},       {Minus(b, a), "-9.50"},       {Times(a, c), "3.1250"},
      {Divide(b, Value(4)), "0.75"}, {Divide(Value(10), Value(4)), "2.50"},
      {Divide(Value(1), Value(3)), "0.33"}, {Modulo(Value(7), Value(-3)), "1"},
      {Modulo(Value(-7), Value(3)), "-1"}, {Power(Value(2), Value(10)), "1024"},
      {Power(Value(2), Value(-1)), "0.50"}, {Negate(a), "-12.50"},
      {Plus(Value(0.1), Value(0.2)), "0.3"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.result), c.text);
}

TEST(Ops, TextsAndDates) {
  Date d = Date::fromYmd(2008, 12, 31);
  EXPECT_EQ(Plus("ab ", "cd"), Value("ab cd"));
  // Minus moves the left text's trailing blanks to the end, so the length stays the sum of both.
  EXPECT_EQ(Minus("ab  ", "cd"), Value("abcd  "));
  EXPECT_EQ(Minus("   ", "x"), Value("x   "));
  EXPECT_EQ(Plus(d, Value(1)), Value(Date::fromYmd(2009, 1, 1)));
  EXPECT_EQ(Plus(Value(1.9), d), Value(Date::fromYmd(2009, 1, 1)));  // whole days
  EXPECT_EQ(Minus(d, Value(366)), Value(Date::fromYmd(2007, 12, 31)));  // 2008 is a leap year
  Value days = Minus(Value(Date::fromYmd(2009, 3, 1)), Value(Date::fromYmd(2009, 2, 1)));
  EXPECT_EQ(text(days), "28");
  // An empty date stays empty whatever is added.
  EXPECT_EQ(Plus(Date(), Value(3)), Value(Date()));
}

// An error block that records each error and answers with `answer`.
class RecordingBlock {
 public:
  // The handler captures `this`, so the object must stay where it was built. `errors` is declared
  // before `previous_` and so already exists when the handler goes in.
  explicit RecordingBlock(Value answer)
      : previous_(ErrorBlock(NewBlock([this, answer](ValueList& args) {
          errors.push_back(args[0].as<Error>());
          return answer;
        }))) {}
  ~RecordingBlock() { ErrorBlock(previous_); }
  std::vector<ErrorPtr> errors;

 private:
  Value previous_;
};

TEST(Ops, FailuresRaiseErrorsTheHandlerCanRead) {
  struct Case {
    Value result;
    int genCode;
    const char* operation;
  };
  // Must come before `cases`, whose initializers run the failing operations.
  RecordingBlock block(Value(0));
  Case cases[] = {
      {Divide(Value(0), Value(0)), gen::kZeroDivide, "/"},
      {Divide(Value(5), Value(0)), gen::kZeroDivide, "/"},
      {Modulo(Value(5), Value(0)), gen::kZeroDivide, "%"},
      {Times(Value(1e308), Value(10)), gen::kArithmetic, "*"},
      {Power(Value(0), Value(-1)), gen::kArithmetic, "**"},
      {Plus(Value("a"), Value(1)), gen::kArgument, "+"},
      {Minus(Value(1), Value(Date())), gen::kArgument, "-"},
      {Times(Value(), Value(2)), gen::kArgument, "*"},
      // Days that leave the calendar are no date.
      {Plus(Value(Date::fromYmd(2009, 1, 1)), Value(1e300)), gen::kArithmetic, "+"},
      {Plus(Value(-1e7), Value(Date::fromYmd(2009, 1, 1))), gen::kArithmetic, "+"},
      {Minus(Value(Date::fromYmd(2009, 1, 1)), Value(std::nan(""))), gen::kArithmetic, "-"},
  };
  // Initializers run in order, so errors[i] belongs to cases[i]; a differing count stops the test
  // before the loop indexes past the end.
  ASSERT_EQ(block.errors.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Error& e = *block.errors[i];
    EXPECT_EQ(cases[i].result, Value(0)) << i;  // the substitute is the result
    EXPECT_EQ(e.genCode, cases[i].genCode) << i;
    EXPECT_EQ(e.operation, cases[i].operation) << i;
    EXPECT_EQ(e.subSystem, "BASE");
    EXPECT_TRUE(e.canSubstitute);
    EXPECT_FALSE(e.canRetry);
    EXPECT_FALSE(e.canDefault);
    ASSERT_TRUE(e.args.isArray());
    EXPECT_EQ(e.args.array()->size(), 2u);
  }
  EXPECT_EQ(block.errors[0]->args.array()->at(1), Value(0));
  // The operands are kept in order, counted from 1: for 5 / 0, the first is 5 and the second 0.
  EXPECT_EQ(block.errors[1]->args.array()->at(1), Value(5));
  EXPECT_EQ(block.errors[1]->args.array()->at(2), Value(0));
}

TEST(Ops, AnswersTheErrorDoesNotAllowEndTheOperation) {
  for (Value answer : {Value(true), Value(false), Value()}) {
    RecordingBlock block(answer);
    EXPECT_THROW(Divide(Value(1), Value(0)), UnhandledError);
  }
}

}  // namespace
}  // namespace rt
