/*
 * Tests compiled expressions from text to result: operators, functions, fields, memory variables,
 * blocks, procedures, index keys and runtime faults. Most tests go through Run(), which compiles
 * the text and evaluates it against the fixture's scope. The fixture installs an error block that
 * records each fault and answers with a marker text, so a test can look at both the result and the
 * errors list. The error block and the SET EXACT setting outlive a single test, which is why the
 * fixture saves them and puts them back. The thread test works without the fixture and gives each
 * thread its own scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/memvar.h"
#include "runtime/core/procedures.h"
#include "runtime/core/sets.h"
#include "runtime/expr/descend.h"
#include "runtime/expr/expr.h"
#include "tests/runtime/expr/mapscope.h"

namespace rt::expr {
namespace {

using test::MapScope;

// Unexpected compile errors are reported as a test failure, and the NIL expression stands in so
// that the caller still has something to evaluate and its remaining rows run.
Expression MustCompile(const std::string& text) {
  auto compiled = Compile(text);
  if (auto* error = std::get_if<ErrorPtr>(&compiled)) {
    ADD_FAILURE() << (*error)->description;
    return std::get<Expression>(Compile("NIL"));
  }
  return std::get<Expression>(compiled);
}

// Supplies a current area and a Supplier area with known fields. Both have a QTY, so a test can
// tell whether an alias was honoured: 12.5 in the current area, 7 in Supplier.
class ExprTest : public ::testing::Test {
 protected:
  ExprTest() {
    scope.setArea("", {{"STOCK", Value("ABC")},
                       {"Name", Value("Smith     ")},
                       {"QTY", Value::number(12.5, 2)},
                       {"EFFECTIVED", Date::fromYmd(2024, 3, 15)},
                       {"ACTIVE", Value(true)}});
    scope.setArea("Supplier", {{"CODE", Value("S1")}, {"QTY", Value(7)}});
    scope.record = 7;
    // Every runtime fault is recorded and substituted by a marker text.
    savedBlock = ErrorBlock(Value(NewBlock([this](ValueList& args) {
      // The error object arrives as the first argument, and the value returned here takes the
      // place of the failed operation's result.
      errors.push_back(args.at(0).as<Error>());
      return Value("<error>");
    })));
    // Text comparisons depend on this setting, so each test starts with it off, whatever ran
    // before.
    savedExact = Set(set::kExact, false);
  }
  // The installed block captures this, so it has to be replaced before the fixture goes away; a
  // later fault would otherwise write to a destroyed errors list.
  ~ExprTest() override {
    ErrorBlock(savedBlock);
    Set(set::kExact, savedExact);
  }

  Value Run(const std::string& text) { return MustCompile(text).eval(scope); }

  MapScope scope;
  std::vector<ErrorPtr> errors;
  Value savedBlock, savedExact;
};

struct Case {
  const char* text;
  Value expected;
};

// Numbers must agree in value, within floating-point tolerance, and in decimals: 3.5 with one
// decimal and 3.5 with two count as different results. The type is asserted first, and a failed
// assertion leaves only this helper, so the caller's loop goes on to its next row.
void ExpectSame(const Value& got, const Value& expected, const char* text) {
  ASSERT_EQ(got.typeLetter(), expected.typeLetter()) << text;
  if (expected.isNumber()) {
    EXPECT_DOUBLE_EQ(got.num(), expected.num()) << text;
    EXPECT_EQ(got.decimals(), expected.decimals()) << text;
  } else {
    EXPECT_TRUE(got == expected) << text;
  }
}

TEST_F(ExprTest, OperatorsFollowTheLanguagePrecedence) {
  // The numbers are chosen so that a wrong grouping shows. 2 ** 3 ** 2 is 8 ** 2 = 64, where
  // grouping from the right would give 512; 10 % 4 * 2 is 2 * 2 = 4, where multiplying first would
  // give 2. Subtracting texts moves the trailing blanks of the left one to the end.
  const Case cases[] = {
      {"1 + 2 * 3", Value(7)},
      {"(1 + 2) * 3", Value(9)},
      {"2 ** 3 ** 2", Value(64)},  // left to right
      {"-2 ^ 2", Value(4)},        // the sign binds tighter than the power
      {"2 * 3 ^ 2", Value(18)},
      {"10 - 4 - 3", Value(3)},
      {"10 % 4 * 2", Value(4)},
      {"7 / 2", Value::number(3.5, 2)},  // SET DECIMALS
      {"1.50 + 2", Value::number(3.5, 2)},  // a literal keeps its written decimals
      {".5 + 1", Value::number(1.5, 1)},
      {"QTY * 2", Value::number(25, 2)},
      {".T. .OR. .F. .AND. .F.", Value(true)},
      {".NOT. .T. .OR. .T.", Value(true)},
      {"! 1 = 2", Value(true)},  // the comparison first, then the negation
      {"!.f. .and. .y.", Value(true)},
      {"1 + 2 = 3 .AND. 'a' $ 'cat'", Value(true)},
      {"'ab' $ 'cab' .and. !('x' $ 'cab')", Value(true)},
      {"'ab  ' - 'cd'", Value("abcd  ")},
      {"[x] + \"y\" + 'z'", Value("xyz")},
      {"EffectiveD + 1 - EffectiveD", Value(1)},
      {"(1, 2, 'last')", Value("last")},
      {"NIL == NIL", Value(true)},
  };
  for (const Case& c : cases) ExpectSame(Run(c.text), c.expected, c.text);
  // A comparison reads a substituted fault as true, so a row could match by accident; the empty
  // list shows that no operation failed.
  EXPECT_TRUE(errors.empty());
}

TEST_F(ExprTest, FunctionsAndFields) {
  // The split in "\xC0" "B" is needed because B is a hex digit and would be read as part of the
  // escape. A negative SubStr start counts from the end, and a start past the end gives an empty
  // text. Decimals follow the operand that has more: Supplier->QTY + QTY is 7 + 12.50 = 19.50,
  // with two.
  const Case cases[] = {
      {"STOCK", Value("ABC")},
      {"stock", Value("ABC")},
      {"UPPER(Name)", Value("SMITH     ")},
      {"lower('\xC0" "B')", Value("\xE0" "b")},  // Windows-1252 letters too
      {"Trim(Name) + '|'", Value("Smith|")},
      {"RTrim('a ') + LTrim('  b') + AllTrim('  c  ')", Value("abc")},
      {"SubStr('abcdef', 2, 3)", Value("bcd")},
      {"SubStr('abcdef', -2)", Value("ef")},
      {"SubStr('abc', 9)", Value("")},
      {"Left('abc', 5) + Right('abc', 2)", Value("abcbc")},
      {"PadR('ab', 4) + PadL('ab', 4, '0')", Value("ab  00ab")},
      {"Len('abc') + Len('')", Value(3)},
      {"Empty('   ') .and. Empty(0) .and. !Empty(QTY)", Value(true)},
      {"Year(EffectiveD) * 10000 + Month(EffectiveD) * 100 + Day(EffectiveD)", Value(20240315)},
      {"DTOS(EffectiveD)", Value("20240315")},
      {"STOD('20240315') == EffectiveD", Value(true)},
      {"DTOC(EffectiveD)", Value("15/03/24")},
      {"Empty(CTOD(''))", Value(true)},
      {"Str(5, 3) + StrZero(42, 5)", Value("  500042")},
      {"Str(3.14159, 6, 2)", Value("  3.14")},
      {"Str(QTY)", Value("        12.50")},
      {"Val('12.50') + 1", Value::number(13.5, 2)},
      {"IIF(QTY > 10, 'big', 'small')", Value("big")},
      {"IIf(.T., 1, NoSuchField)", Value(1)},  // only the chosen branch runs
      {".F. .AND. NoSuchField", Value(false)},
      {"RecNo()", Value(7)},
      {"Deleted()", Value(false)},
      {"Supplier->Code + supplier -> code", Value("S1S1")},
      {"Supplier->QTY + QTY", Value::number(19.5, 2)},
      {"FIELD->Stock", Value("ABC")},
      {"Date() == Date()", Value(true)},
  };
  for (const Case& c : cases) ExpectSame(Run(c.text), c.expected, c.text);
  EXPECT_TRUE(errors.empty());
}

TEST_F(ExprTest, TextComparisonFollowsSetExact) {
  struct Row {
    const char* text;
    bool exactOff, exactOn;
  };
  // With the setting off, = compares only as far as the right side reaches: 'abc' = 'ab' holds,
  // 'ab' = 'abc' does not, and 'abc' > 'ab' fails because the two count as equal. With it on,
  // whole texts are compared but trailing blanks are ignored. The == operator follows neither
  // rule: it is the same under both settings and counts blanks.
  const Row rows[] = {
      {"'abc' = 'ab'", true, false},   {"'ab' = 'abc'", false, false},
      {"'abc' = ''", true, false},     {"'abc ' = 'abc'", true, true},
      {"'abc' == 'ab'", false, false}, {"'abc ' == 'abc'", false, false},
      {"'abc' != 'ab'", false, true},  {"'abc' <> 'abd'", true, true},
      {"'abc' # 'ab'", false, true},   {"'abc' >= 'ab'", true, true},
      {"'abc' > 'ab'", false, true},   {"'ab' < 'abc'", true, true},
      {"'b' > 'abc'", true, true},     {"Name = 'Smith'", true, true},
  };
  for (bool exact : {false, true}) {
    Set(set::kExact, exact);
    for (const Row& r : rows) EXPECT_EQ(Run(r.text).logical(), exact ? r.exactOn : r.exactOff) << r.text << " exact " << exact;
  }
}

TEST_F(ExprTest, DescendReversesTheOrderOfKeys) {
  // Same-width keys, as an index stores them, with bytes at the edges of the range.
  std::vector<std::string> keys = {"A\x01", "A\x7f", "A\x80", "A\xff", "B ", "AA", "\xff\xff", "  "};
  // std::string orders its characters as unsigned bytes, so "A\x80" comes after "A\x7f". The keys
  // are all different, which the strict comparison of neighbours below relies on.
  std::sort(keys.begin(), keys.end());
  for (size_t i = 0; i + 1 < keys.size(); ++i)
    EXPECT_GT(Descend(keys[i]).text(), Descend(keys[i + 1]).text()) << i;

  EXPECT_LT(Descend(Value(3)).num(), Descend(Value(2)).num());
  Date early = Date::fromYmd(2020, 1, 1), late = Date::fromYmd(2024, 1, 1);
  EXPECT_GT(Descend(early).num(), Descend(late).num());
  // The length is given because the text holds a zero byte. The result fits 256 minus the byte,
  // kept to eight bits: 1 becomes 255, and 0 stays 0.
  EXPECT_EQ(Descend(Value(std::string("\x01\x00", 2))).text(), std::string("\xff\x00", 2));

  // "StockCode + Descend(DTOS(EffectiveD))": one stock, newest date first.
  Expression key = MustCompile("StockCode + Descend( DTOS( EffectiveD))");
  std::vector<std::pair<std::string, int>> keyed;  // key, day
  for (int day : {3, 28, 11}) {
    MapScope record;
    record.setArea("", {{"STOCKCODE", Value("SNA ")}, {"EFFECTIVED", Date::fromYmd(2024, 2, day)}});
    keyed.emplace_back(key.eval(record).text(), day);
  }
  std::sort(keyed.begin(), keyed.end());
  // Reversing turns 20240228 into the smallest of the three keys, so an ascending sort yields the
  // days 28, 11, 3. The stock code is not reversed and is the same in all three.
  EXPECT_EQ(keyed[0].second, 28);
  EXPECT_EQ(keyed[2].second, 3);
}

// Field positions are found once per scope and stamp, by eval() and by blocks
// alike, and found again when the stamp moves because the fields moved.
TEST_F(ExprTest, FieldPositionsAreCachedPerScopeStamp) {
  Expression e = MustCompile("UPPER(Name) + STOCK + Supplier->Code + STOCK");
  Value block = e.block(scope);
  using Evaluate = std::function<Value()>;
  const std::pair<const char*, Evaluate> ways[] = {
      {"eval", [&] { return e.eval(scope); }},
      {"block", [&] { return Eval(block); }},
  };
  for (const auto& [way, evaluate] : ways) {
    // This differs from the stamp in force before, 0 on the first pass and 42 on the second, so
    // each way has to find its positions afresh and the count below starts from nothing cached.
    scope.version = 41;
    int before = scope.lookups;
    for (int i = 0; i < 50; ++i) {
      // Only the value changes while the stamp stays, so the result shows that positions are kept
      // and values are read anew.
      scope.setField("", "STOCK", Value(std::to_string(i)));
      EXPECT_EQ(evaluate().text(), "SMITH     " + std::to_string(i) + "S1" + std::to_string(i)) << way;
    }
    EXPECT_EQ(scope.lookups - before, 3) << way;  // one per distinct name

    // Another table under the alias, with its fields in another order.
    scope.setArea("Supplier", {{"QTY", Value(1)}, {"CODE", Value("S2")}});
    // CODE has moved from position 1 to 2, and only the new stamp tells of it. A position kept
    // from stamp 41 would read QTY and give 1 instead of S2. STOCK still holds 49 from the last
    // round of the loop.
    scope.version = 42;
    EXPECT_EQ(evaluate().text(), "SMITH     49S249") << way;
    // Puts the first field order back for the next way, which starts under another stamp.
    scope.setArea("Supplier", {{"CODE", Value("S1")}, {"QTY", Value(7)}});
  }
  // Without a stamp, eval() asks the scope every time.
  scope.version = 0;
  int before = scope.lookups;
  e.eval(scope);
  e.eval(scope);
  // Two evaluations with three distinct names make 6. STOCK occurs twice in the text but is looked
  // up once in each evaluation.
  EXPECT_EQ(scope.lookups - before, 6);
  EXPECT_EQ(e.text(), "UPPER(Name) + STOCK + Supplier->Code + STOCK");
}

// One expression shared by threads whose scopes order their fields differently:
// each thread must read its own fields, whoever filled the position cache last.
TEST(ExprThreads, SharedExpressionReadsEachThreadsScope) {
  Expression e = MustCompile("Name + '/' + Code");
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized, so each thread can count in its own element
  // without a lock.
  std::vector<int> wrong(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&e, &wrong, t] {
      // A fault becomes a text that counts as a mismatch. An exception leaving the thread's
      // function would end the whole program instead.
      ErrorBlock(Value(NewBlock([](ValueList&) { return Value("<error>"); })));
      MapScope scope;
      test::MapScope::Fields fields = {{"NAME", Value("n" + std::to_string(t))},
                                       {"CODE", Value("c" + std::to_string(t))},
                                       {"PAD", Value()}};
      // Rotating puts NAME at position 1, 3 and 2 for t = 0, 1 and 2, so a position found by one
      // of these threads is wrong for the other two. Thread 3 has the order of thread 0 but other
      // values.
      std::rotate(fields.begin(), fields.begin() + t % 3, fields.end());
      scope.setArea("", fields);
      // Distinct stamps, 100 to 103, mark positions cached for one scope as not valid for another.
      scope.version = 100 + t;
      const Value expected("n" + std::to_string(t) + "/c" + std::to_string(t));
      for (int i = 0; i < 2000; ++i)
        if (!(e.eval(scope) == expected)) ++wrong[t];
    });
  }
  // All threads must have finished before their counts are read, and e and wrong must outlive them
  // because they are captured by reference.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST_F(ExprTest, CallsProceduresRegisteredByName) {
  RegisterProcedure("ExprTestTwice", [](ValueList& args) {
    // Answers -1 for a wrong number or type of arguments, so a badly passed list shows in the sum
    // rather than as a fault.
    return Value(args.size() == 1 && args[0].isNumber() ? args[0].num() * 2 : -1.0);
  });
  RegisterProcedure("ExprTestArgCount", [](ValueList& args) { return Value(args.size()); });
  // 12.5 * 2 + 0 is 25. The procedure builds its result from a plain double, so the two decimals
  // of QTY are not carried over and the expected value has none.
  ExpectSame(Run("exprtesttwice(QTY) + EXPRTESTARGCOUNT()"), Value(25.0), "procedures");
  ExpectSame(Run("ExprTestArgCount(1, 'a', NIL)"), Value(3), "arguments");
}

TEST_F(ExprTest, ArrayAndBlockLiterals) {
  Value array = Run("{1, 'a', {}}");
  ASSERT_TRUE(array.isArray());
  ASSERT_EQ(array.array()->size(), 3u);
  EXPECT_EQ(array.array()->at(2), Value("a"));
  EXPECT_TRUE(array.array()->at(3).isArray());
  // Both temporary arrays live until the comparison is done, so the second cannot reuse the
  // address of the first.
  EXPECT_NE(Run("{}").array(), Run("{}").array());  // a new array each time

  Value fieldBlock = Run("{|| STOCK}");
  scope.setField("", "STOCK", Value("XYZ"));
  EXPECT_EQ(Eval(fieldBlock), Value("XYZ"));  // the field is read when the block runs

  struct Row {
    const char* text;
    ValueList args;
    Value expected;
  };
  RegisterProcedure("ExprTestTwice", [](ValueList& args) { return Value(args[0].num() * 2); });
  const Row rows[] = {
      {"{|a, b| a + b}", {Value(2), Value(3)}, Value(5)},
      {"{|a, b| b}", {Value(2)}, Value()},            // missing arguments are NIL
      {"{|Stock| Stock + 1}", {Value(1)}, Value(2)},  // an argument hides a field
      {"{||ExprTestTwice(QTY), 'last'}", {}, Value("last")},
  };
  for (const Row& r : rows) {
    Value block = Run(r.text);
    ASSERT_TRUE(block.isBlock()) << r.text;
    // A block may write to its arguments, so EvalList needs a list it can change, and the rows are
    // const.
    ValueList args = r.args;
    EXPECT_EQ(EvalList(block, args), r.expected) << r.text;
  }

  // An inner block keeps the outer block's argument, and both outlive the
  // expression that made them.
  Value inner;
  {
    Expression e = MustCompile("{|x| {|y| x * 10 + y + Supplier->QTY}}");
    inner = Eval(e.eval(scope), 4);
  }
  // x is 4 and y is 2: 4 * 10 + 2, plus 7 from Supplier->QTY, is 49. By now the expression is
  // destroyed, but scope still exists for the field to be read from.
  EXPECT_EQ(Eval(inner, 2), Value(49));
  EXPECT_TRUE(errors.empty());
}

TEST_F(ExprTest, NamesThatAreNoFieldsAreMemoryVariables) {
  DeclarePublic("ExprTestPublic");
  MemvarPut("ExprTestPublic", Value(5));
  // Shares its name with the STOCK field on purpose, so the bare name and M->Stock must give
  // different values.
  DeclarePublic("Stock");
  MemvarPut("Stock", Value("variable"));
  RegisterProcedure("ExprTestPair", [](ValueList& args) { return Value(NewArray({args[0], args[1]})); });
  {
    // Bounds the life of oModal: the private variable ends with these braces, and the lookup after
    // them must fail.
    PrivateScope privates;
    DeclarePrivate("oModal");
    MemvarPut("oModal", Value("box"));
    const Case cases[] = {
        {"exprtestpublic * 2", Value(10)},
        {"M->ExprTestPublic + MEMVAR->ExprTestPublic", Value(10)},
        {"Stock + '/' + M->Stock", Value("ABC/variable")},  // a field hides a variable
        {"oModal", Value("box")},
    };
    for (const Case& c : cases) ExpectSame(Run(c.text), c.expected, c.text);
    // A button action built as text and compiled at run time.
    Value action = Run("{||ExprTestPair(3,oModal)}");
    Value pair = Eval(action);
    EXPECT_EQ(pair.array()->at(1), Value(3));
    EXPECT_EQ(pair.array()->at(2), Value("box"));
  }
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Run("oModal"), Value("<error>"));  // its private scope has ended
  // The FIELD alias looks among fields only, so the public variable of that name does not answer.
  EXPECT_EQ(Run("FIELD->ExprTestPublic"), Value("<error>"));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1]->genCode, kNoVariable);
}

TEST_F(ExprTest, TypeOfText) {
  RegisterProcedure("ExprTestTwice", [](ValueList& args) { return Value(args[0].num() * 2); });
  struct Row {
    const char* text;
    const char* type;
  };
  // U stands for NIL and for names that nothing answers to, UE for text that does not compile or
  // that faults when evaluated, and UI for a call to a registered procedure, whose result type
  // stays open because it is not run.
  const Row rows[] = {
      {"Name", "C"},           {"QTY", "N"},          {"EffectiveD", "D"},
      {"active", "L"},         {"{1}", "A"},          {"{|| 1}", "B"},
      {"NIL", "U"},            {"NoSuchName", "U"},   {"Supplier->Nothing", "U"},
      {"1 +", "UE"},           {"1 + 'a'", "UE"},     {"NoSuchFunction()", "UE"},
      {"ExprTestTwice(1)", "UI"},  // not run
  };
  for (const Row& r : rows) EXPECT_EQ(Type(r.text, scope), r.type) << r.text;
  EXPECT_TRUE(errors.empty());  // the handler saw none of it
  EXPECT_EQ(Run("1 + 'a'"), Value("<error>"));  // and is in force again
}

TEST_F(ExprTest, TextFromDataFilesCallsBuiltinsOnly) {
  RegisterProcedure("ExprTestTwice", [](ValueList& args) { return Value(args[0].num() * 2); });
  // The procedure is registered, yet BuiltinsOnly refuses it while compiling, with the same code
  // as a function that does not exist. Nothing is evaluated.
  auto refused = Compile("CTOD('') + ExprTestTwice(1)", Calls::BuiltinsOnly);
  ASSERT_TRUE(std::holds_alternative<ErrorPtr>(refused));
  EXPECT_EQ(std::get<ErrorPtr>(refused)->genCode, gen::kNoFunction);
  // "CTOD('') + " takes 11 characters, so the refused name starts at 12.
  EXPECT_NE(std::get<ErrorPtr>(refused)->description.find("position 12 "), std::string::npos);

  auto allowed = Compile("{|| Upper('a') + DTOS(CTOD(''))}", Calls::BuiltinsOnly);
  ASSERT_TRUE(std::holds_alternative<Expression>(allowed));
  // DTOS of an empty date is eight blanks, which follow the A.
  EXPECT_EQ(Eval(std::get<Expression>(allowed).eval(scope)), Value("A        "));
}

TEST_F(ExprTest, RuntimeFaultsGoToTheErrorBlock) {
  struct Row {
    const char* text;
    int genCode;
    const char* operation;
    Value result;  // the handler's substitute, as the operation gives it
  };
  const Value substitute("<error>");
  // Functions are named in capitals in operation, however the text spells them, while an unknown
  // name keeps its spelling and its alias.
  const Row rows[] = {
      {"1 + 'a'", gen::kArgument, "+", substitute},
      {"UPPER(5)", gen::kArgument, "UPPER", substitute},
      {"SubStr(5, 1)", gen::kArgument, "SUBSTR", substitute},
      {"Year('x')", gen::kArgument, "YEAR", substitute},
      {"'a' < 1", gen::kArgument, "<", Value(true)},  // a comparison reads the substitute as true
      {"'a' $ 1", gen::kArgument, "$", substitute},
      {".T. .AND. 1", gen::kArgument, ".AND.", substitute},
      {"IIF('x', 1, 2)", gen::kArgument, "IIF", substitute},
      {"!1", gen::kArgument, ".NOT.", substitute},
      {"-'a'", gen::kArgument, "-", substitute},
      {"1 / 0", gen::kZeroDivide, "/", substitute},
      {"NoSuchField", kNoVariable, "NoSuchField", substitute},
      {"Supplier->Name", kNoVariable, "Supplier->Name", substitute},
      {"Nowhere->STOCK", kNoVariable, "Nowhere->STOCK", substitute},
  };
  for (const Row& r : rows) {
    // The list is emptied for each row, so the count of one below means that this row faulted
    // exactly once and errors[0] belongs to it.
    errors.clear();
    EXPECT_EQ(Run(r.text), r.result) << r.text;
    ASSERT_EQ(errors.size(), 1u) << r.text;
    EXPECT_EQ(errors[0]->genCode, r.genCode) << r.text;
    EXPECT_EQ(errors[0]->operation, r.operation) << r.text;
    EXPECT_TRUE(errors[0]->canSubstitute) << r.text;
  }
  // The substitute carries on: the marker text joins the rest.
  errors.clear();
  // UPPER faults on the number and yields <error>, and the two additions then run as usual around
  // it.
  EXPECT_EQ(Run("'<' + UPPER(QTY) + '>'"), Value("<<error>>"));
}

TEST_F(ExprTest, UnhandledRuntimeFaultThrows) {
  // An empty value takes the fixture's handler out; the destructor still puts back the one saved
  // before the test.
  ErrorBlock(Value());
  EXPECT_THROW(Run("1 + 'a'"), UnhandledError);
}

}  // namespace
}  // namespace rt::expr
