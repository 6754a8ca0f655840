/*
 * Exercises the expression compiler on bad text: a table of mistakes with their codes and
 * positions, input of extreme depth and length, and random edits of valid expressions. Compile()
 * answers a variant holding either an ErrorPtr or an Expression, and the tests branch on which one
 * it is. The mutation test also evaluates whatever compiled, under an error block that it installs
 * first and takes out at the end.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "runtime/core/codeblock.h"
#include "runtime/core/procedures.h"
#include "runtime/expr/expr.h"
#include "tests/runtime/expr/mapscope.h"

namespace rt::expr {
namespace {

TEST(CompileErrors, GiveTheTextAndPosition) {
  struct Row {
    std::string text;
    // Counted from 1. A fault at the end of the text is one past the last character: "UPPER(Name"
    // has 10 characters and reports 11. An unclosed string reports its opening quote instead.
    int pos;
    int genCode;
  };
  const Row rows[] = {
      {"UPPER(Name", 11, gen::kSyntax},
      {"1 +", 4, gen::kSyntax},
      {"'abc", 1, gen::kSyntax},
      {"[abc", 1, gen::kSyntax},
      {"1 2", 3, gen::kSyntax},
      {"(1 + 2))", 8, gen::kSyntax},
      {"a ? b", 3, gen::kSyntax},
      {".X. + 1", 1, gen::kSyntax},
      {"1 .AN. 2", 3, gen::kSyntax},
      {"", 1, gen::kSyntax},
      {"1 + * 2", 5, gen::kSyntax},
      {"a->", 4, gen::kSyntax},
      {"a->1", 4, gen::kSyntax},
      {"STOCK[1]", 6, gen::kSyntax},
      {"UPPER()", 1, gen::kSyntax},
      {"IIF(.T., 1)", 1, gen::kSyntax},
      {"Left('a', 1, 2)", 1, gen::kSyntax},
      {"{|a| }", 6, gen::kSyntax},
      {"{|a b| a}", 5, gen::kSyntax},
      {"{1, 2", 6, gen::kSyntax},
      {"{|1| 2}", 3, gen::kSyntax},
      {"x + NoSuchFunction(1)", 5, gen::kNoFunction},
      {"1 + " + std::string(400, '9'), 5, gen::kSyntax},  // past the range of numbers
  };
  for (const Row& r : rows) {
    auto result = Compile(r.text);
    ASSERT_TRUE(std::holds_alternative<ErrorPtr>(result)) << r.text;
    const Error& error = *std::get<ErrorPtr>(result);
    EXPECT_EQ(error.genCode, r.genCode) << r.text;
    // The space after the number keeps position 1 from matching a message that says position 11.
    EXPECT_NE(error.description.find("position " + std::to_string(r.pos) + " "), std::string::npos)
        << r.text << ": " << error.description;
    EXPECT_NE(error.description.find("\"" + r.text + "\""), std::string::npos) << error.description;
  }
}

TEST(CompileErrors, HugeInputIsRefusedNotCrashed) {
  // Parentheses, stacked unary operators and a long chain each build depth in their own way. Code
  // that recursed once for each level could exhaust the stack, so all three must come back as
  // error objects.
  std::string nested = std::string(100000, '(') + "1" + std::string(100000, ')');
  std::string negated = std::string(100000, '!') + ".T.";
  std::string chain = "1";
  for (int i = 0; i < 100000; ++i) chain += "+1";
  for (const std::string* text : {&nested, &negated, &chain})
    EXPECT_TRUE(std::holds_alternative<ErrorPtr>(Compile(*text)));
}

// Mutations of valid expressions: every one compiles to an expression or an
// error object, and every expression that compiles evaluates without crashing.
TEST(CompileErrors, MutatedExpressionsNeverCrash) {
  // An edit can leave the call without arguments, so the list is checked before args[0] is read.
  RegisterProcedure("FuzzEcho", [](ValueList& args) { return args.empty() ? Value() : args[0]; });
  const std::string seeds[] = {
      "StockCode + Descend( DTOS( EffectiveD))",
      "UPPER(Name) = 'SM' .AND. !Deleted() .OR. RecNo() > 3",
      "IIF(QTY >= 10.50, Str(QTY, 8, 2), PadL(LTrim(Name), 12, '*'))",
      "SubStr(Name, -3, 2) $ [abc] .or. a->b # M->c",
      "-2 ** 3 ^ .5 % 7 / (1 - 1) * Val('3.25')",
      "FuzzEcho(Year(CTOD('01/02/03')), Month(Date()), Len(\"x\"), NIL)",
  };
  const std::string pieces[] = {"(", ")", ",", "'", "\"", "[", "]", "->", ".T.", ".AND.", ".",
                                "!", "-", "**", "$", "=", "==", "1.5", "x", "UPPER(", "IIF(",
                                " ", "\xff", std::string(1, '\0'), "Descend(", "FuzzEcho("};
  test::MapScope scope;
  scope.setArea("", {{"STOCKCODE", Value("A")}, {"NAME", Value("Smith")}, {"QTY", Value(3)},
                     {"EFFECTIVED", Date::fromYmd(2024, 1, 1)}});
  // Runtime faults are answered with a text, so evaluation goes on where an unhandled fault would
  // throw and end the loop.
  Value saved = ErrorBlock(Value(NewBlock([](ValueList&) { return Value("sub"); })));
  // The fixed seed repeats the same edits on each run, so a failing text can be produced again.
  std::mt19937 random(20240315);
  int compiled = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = seeds[random() % std::size(seeds)];
    for (int edits = 1 + random() % 4; edits > 0; --edits) {
      // Empty text skips the remainder, which is undefined for a zero divisor; position 0 is valid
      // for both insert and erase.
      size_t at = text.empty() ? 0 : random() % text.size();
      switch (random() % 3) {
        case 0: text.insert(at, pieces[random() % std::size(pieces)]); break;
        case 1: text.erase(at, 1 + random() % 3); break;
        // Copies up to 7 characters of the text into itself. The + 1 allows a start equal to
        // size(), which substr accepts, and keeps the divisor above zero.
        default: text.insert(at, text.substr(random() % (text.size() + 1), random() % 8)); break;
      }
    }
    auto result = Compile(text);
    if (auto* expression = std::get_if<Expression>(&result)) {
      ++compiled;
      expression->eval(scope);
    } else {
      EXPECT_FALSE(std::get<ErrorPtr>(result)->description.empty());
    }
  }
  ErrorBlock(saved);
  EXPECT_GT(compiled, 100);  // the mutations must reach evaluation, not only the parser
}

}  // namespace
}  // namespace rt::expr
