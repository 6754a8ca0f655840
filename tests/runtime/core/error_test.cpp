/*
 * Tests the error block protocol and the Sequence construct that catches a break. failingOperation
 * plays a runtime call that fails: it raises one error object repeatedly and obeys each answer,
 * while the tests install blocks that answer retry or default, or break out. The current error
 * block outlives a single test, so each test that sets it puts the previous one back before its
 * end. The Sequence tests check that the block current on entry is back in place whether the body
 * ends normally, breaks or throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"

namespace rt {
namespace {

// Installs a block for one test and puts the previous one back.
class BlockScope {
 public:
  // ErrorBlock with an argument installs it and returns the block it replaced, which the
  // destructor needs to undo the change.
  explicit BlockScope(CodeBlock::Fn fn) : previous_(ErrorBlock(NewBlock(std::move(fn)))) {}
  ~BlockScope() { ErrorBlock(previous_); }

 private:
  Value previous_;
};

// An operation that fails `failures` times, asking the error block each time.
struct Outcome {
  ErrorAction action;
  int tries;
  Value answer;
};
Outcome failingOperation(int failures, bool canRetry, bool canDefault, bool canSubstitute) {
  ErrorPtr error = MakeError(gen::kOpen, "Open error", "DbUseArea", "DBFNTX");
  error->canRetry = canRetry;
  error->canDefault = canDefault;
  error->canSubstitute = canSubstitute;
  Outcome out{ErrorAction::Default, 0, {}};
  // One error object serves all attempts, so its tries count carries on from one raise to the
  // next. With failures 2, attempts 1 and 2 raise, and attempt 3 returns Retry with tries 2.
  for (int attempt = 1;; ++attempt) {
    if (attempt > failures) return {ErrorAction::Retry, error->tries, {}};  // it worked
    out.action = RaiseAndRead(error, &out.answer);
    out.tries = error->tries;
    if (out.action != ErrorAction::Retry) return out;
  }
}

TEST(ErrorBlock, AnswersAgainstWhatTheErrorAllows) {
  // The answer true asks for a retry, false for the default and a number for a substitute. An
  // answer the error does not allow, or an empty one, falls back to the default if canDefault is
  // set; otherwise ReadAnswer throws, even where retry or substitute would have been possible.
  struct Case {
    Value answer;
    bool canRetry, canDefault, canSubstitute;
    ErrorAction action;  // or UnhandledError when `throws`
    bool throws;
  } cases[] = {
      {true, true, false, false, ErrorAction::Retry, false},
      {false, false, true, false, ErrorAction::Default, false},
      {0, false, false, true, ErrorAction::Substitute, false},
      {true, false, true, false, ErrorAction::Default, false},  // retry not allowed
      {0, false, true, false, ErrorAction::Default, false},     // substitute not allowed
      {Value(), false, true, true, ErrorAction::Default, false},
      {true, false, false, true, ErrorAction::Default, true},
      {false, true, false, true, ErrorAction::Default, true},
      {Value(), true, false, true, ErrorAction::Default, true},
  };
  for (const Case& c : cases) {
    ErrorPtr error = MakeError(gen::kArgument, "test");
    error->canRetry = c.canRetry;
    error->canDefault = c.canDefault;
    error->canSubstitute = c.canSubstitute;
    if (c.throws) {
      EXPECT_THROW(ReadAnswer(*error, c.answer), UnhandledError);
    } else {
      EXPECT_EQ(ReadAnswer(*error, c.answer), c.action);
    }
  }
}

TEST(ErrorBlock, RetryCountsTriesUntilTheOperationWorks) {
  int asked = 0;
  BlockScope scope([&](ValueList& args) {
    // The raise is already counted when the block is asked, so tries is 1 on the first call.
    EXPECT_EQ(args[0].as<Error>()->tries, ++asked);
    return Value(asked < 3);  // retry twice, then take the default
  });
  Outcome out = failingOperation(10, true, true, false);
  EXPECT_EQ(out.action, ErrorAction::Default);
  EXPECT_EQ(out.tries, 3);
  // The next operation makes a new error whose tries start again at 1, so the expected count has
  // to restart with it.
  asked = 0;
  EXPECT_EQ(failingOperation(2, true, true, false).tries, 2);  // worked on the third try
}

TEST(ErrorBlock, NoBlockTakesTheDefaultOrEndsTheOperation) {
  // An empty value takes the block away. Nobody can then ask for a retry, so canRetry makes no
  // difference below: canDefault alone decides between the default and UnhandledError.
  Value previous = ErrorBlock(Value());
  EXPECT_EQ(failingOperation(1, true, true, false).action, ErrorAction::Default);
  EXPECT_THROW(failingOperation(1, true, false, true), UnhandledError);
  ErrorBlock(previous);
}

TEST(Sequence, BreakFromTheBlockReachesTheRecoverStep) {
  Value outer = NewBlock([](ValueList&) { return Value(false); });
  Value previous = ErrorBlock(outer);
  Value recovered;
  Sequence(
      [&] {
        // The return type must be spelled out: Break leaves the block without a return statement,
        // and the lambda would otherwise be deduced as void.
        ErrorBlock(NewBlock([](ValueList& args) -> Value { Break(args[0]); }));
        failingOperation(1, true, true, false);
        ADD_FAILURE() << "the break did not leave the body";
      },
      [&](const Value& value) {
        recovered = value;
        EXPECT_EQ(ErrorBlock(), outer);  // restored before recovering
      });
  ASSERT_TRUE(recovered.as<Error>());
  EXPECT_EQ(recovered.as<Error>()->genCode, gen::kOpen);
  EXPECT_EQ(ErrorBlock(), outer);
  ErrorBlock(previous);
}

TEST(Sequence, RestoresTheBlockOnEveryWayOut) {
  Value outer = NewBlock([](ValueList&) { return Value(false); });
  Value inner = NewBlock([](ValueList&) { return Value(true); });
  Value previous = ErrorBlock(outer);
  auto noRecover = [](const Value&) {};

  Sequence([&] { ErrorBlock(inner); }, noRecover);  // normal end
  EXPECT_EQ(ErrorBlock(), outer);

  // A C++ exception still reaches the caller of Sequence; only the error block is put back on its
  // way out.
  EXPECT_THROW(Sequence(
                   [&] {
                     ErrorBlock(inner);
                     throw std::runtime_error("C++ failure");
                   },
                   noRecover),
               std::runtime_error);
  EXPECT_EQ(ErrorBlock(), outer);

  // A break in the inner sequence stops there; one in its recover step goes outward.
  std::string path;
  // The inner break adds "one" to the path, then the inner recover step breaks again, which skips
  // "not here" and lets the outer recover step add ",two".
  Sequence(
      [&] {
        Sequence([&] { ErrorBlock(inner); Break("one"); },
                 [&](const Value& v) {
                   path += v.text();
                   Break("two");
                 });
        path += "not here";
      },
      [&](const Value& v) { path += "," + v.text(); });
  EXPECT_EQ(path, "one,two");
  EXPECT_EQ(ErrorBlock(), outer);

  Sequence([&] {}, [&](const Value&) { ADD_FAILURE() << "no break, no recover"; });
  ErrorBlock(previous);
}

}  // namespace
}  // namespace rt
