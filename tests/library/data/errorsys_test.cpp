/*
 * Drives the standard error handler with a scripted confirm box, a counted log and a quit step
 * that throws, so a decision to end the program reaches the test as an exception. A test builds an
 * error object, hands it to the handler and checks the value returned, the boxes recorded and the
 * log count. Errors with a silent answer return it without a box; for the rest the box answer
 * decides between returning and ending. The message text and its line splitting are checked as
 * well. Tests that change the error block, which outlives a single test, save it first and put it
 * back.
 */
#include "library/data/errorsys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/confirmbox.h"
#include "runtime/os/errorcodes.h"

namespace {

using rt::Value;
namespace confirm = rt::confirm;

// Thrown instead of ending the process, so the test can read the exit code and the tests after it
// still run.
struct Ended {
  int exitCode;
};

// A handler whose box answers from a script and whose end of the program throws.
class Handler {
 public:
  // The services capture `this`, so a Handler has to stay where it was built. The answer is
  // captured by value: each box that one Handler shows gets the same reply.
  explicit Handler(int answer = confirm::kAnswerOk)
      : handler_({.box = [this, answer](const std::string& text, const std::string& title, int buttons,
                                        int style) {
                    boxes.push_back({text, title, buttons, style});
                    return answer;
                  },
                  .writeLog = [this](const rt::ErrorPtr&) { ++logs; },
                  .quit = [](int code) { throw Ended{code}; }}) {}

  struct Box {
    std::string text, title;
    int buttons, style;
  };
  Value handle(const rt::ErrorPtr& e) { return handler_.handle(e); }
  int errorCount() const { return handler_.errorCount(); }

  std::vector<Box> boxes;
  int logs = 0;

 private:
  // Declared after `boxes` and `logs`, so both exist before the services that write to them and
  // outlive the handler.
  data::ErrorHandler handler_;
};

// Empty `args` leave the error's own value untouched instead of storing an empty array. The thread
// number is fixed at 4 so that message texts can be compared whole.
rt::ErrorPtr MakeErr(int genCode, std::string operation = {}, rt::ValueList args = {}, bool canDefault = false,
                     bool canRetry = false) {
  rt::ErrorPtr e = rt::MakeError(genCode, "failed", std::move(operation));
  if (!args.empty()) e->args = Value(rt::NewArray(std::move(args)));
  e->canDefault = canDefault;
  e->canRetry = canRetry;
  e->thread = 4;
  return e;
}

struct SilentCase {
  const char* name;
  rt::ErrorPtr error;
  std::optional<Value> answer;  // none: the box
};

TEST(StandardEH, DecisionTable) {
  // The sharing rows differ in the system code and the default flag alone: 32 with a default is
  // silent, while 5, or 32 without a default, goes to the box.
  auto sharing = [](int os, bool canDefault) {
    rt::ErrorPtr e = MakeErr(rt::gen::kSharedOpen, "DBUSEAREA", {}, canDefault);
    e->osCode = os;
    return e;
  };
  // A zero divisor is silent when 0 is the lone argument or both arguments are 0. So 0 by 0 gives
  // 0 for "%" and "/=", while 5 by 0 and 0 by 3 reach the box, as does "*" with two zeros.
  const SilentCase cases[] = {
      {"a: arithmetic", MakeErr(11, "+", {1, 2}), Value(0)},
      {"a: any operation", MakeErr(11, "CTOD"), Value(0)},
      {"b: 0 alone", MakeErr(12, "/", {0}), Value(0)},
      {"c: 0 by 0", MakeErr(12, "%", {0, 0}), Value(0)},
      {"c: 0 by 0 in a longer operator", MakeErr(12, "/=", {0, 0}), Value(0)},
      {"12: 5 by 0", MakeErr(12, "/", {5, 0}), std::nullopt},
      {"12: 0 by 3", MakeErr(12, "/", {0, 3}), std::nullopt},
      {"12: not a division", MakeErr(12, "*", {0, 0}), std::nullopt},
      {"d: sharing violation", sharing(32, true), Value(false)},
      {"71: other os code", sharing(5, true), std::nullopt},
      {"71: no default", sharing(32, false), std::nullopt},
      {"e: append refused", MakeErr(rt::gen::kAppendLock, "DBAPPEND", {}, true), Value(false)},
      {"78: no default", MakeErr(rt::gen::kAppendLock, "DBAPPEND", {}, false), std::nullopt},
      {"other", MakeErr(rt::gen::kOpen, "DBUSEAREA", {}, true), std::nullopt},
  };
  for (const SilentCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(data::SilentAnswer(*c.error), c.answer);
    // The rows that reach the box need an answer that returns. Ignore does, even for errors that
    // offer no default; an answer that ends the program would throw Ended out of the loop.
    Handler handler(confirm::kAnswerIgnore);
    Value answer = handler.handle(c.error);
    EXPECT_EQ(handler.boxes.size(), c.answer ? 0u : 1u);
    if (c.answer) {
      EXPECT_EQ(answer, *c.answer);
    }
  }
}

struct BoxCase {
  bool canDefault, canRetry;
  int buttons;
  int answer;
  std::optional<Value> result;  // none: the log is written and the program ends
};

TEST(StandardEH, ButtonSetsAndAnswers) {
  // Default and retry together give three buttons, one of them gives two, neither gives OK alone.
  // Retry returns true and Ignore false. Abort, Cancel and OK end the program, even where the
  // error has a default.
  const BoxCase cases[] = {
      {true, true, confirm::kAbortRetryIgnore, confirm::kAnswerRetry, Value(true)},
      {true, true, confirm::kAbortRetryIgnore, confirm::kAnswerIgnore, Value(false)},
      {true, true, confirm::kAbortRetryIgnore, confirm::kAnswerAbort, std::nullopt},
      {false, true, confirm::kRetryCancel, confirm::kAnswerRetry, Value(true)},
      {false, true, confirm::kRetryCancel, confirm::kAnswerCancel, std::nullopt},
      {true, false, confirm::kOkCancel, confirm::kAnswerOk, std::nullopt},
      {true, false, confirm::kOkCancel, confirm::kAnswerCancel, std::nullopt},
      {false, false, confirm::kOk, confirm::kAnswerOk, std::nullopt},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.canDefault << c.canRetry << " answer " << c.answer);
    Handler handler(c.answer);
    rt::ErrorPtr e = MakeErr(rt::gen::kOpen, "DBUSEAREA", {}, c.canDefault, c.canRetry);
    if (c.result) {
      EXPECT_EQ(handler.handle(e), *c.result);
      EXPECT_EQ(handler.logs, 0);
    } else {
      try {
        handler.handle(e);
        ADD_FAILURE() << "the program did not end";
      } catch (const Ended& ended) {
        EXPECT_EQ(ended.exitCode, 1);
      }
      // The quit step throws, so nothing after it in the handler runs. A count of 1 here therefore
      // shows that the log was written before the program was told to end.
      EXPECT_EQ(handler.logs, 1);
      EXPECT_EQ(handler.errorCount(), 1);
    }
    ASSERT_EQ(handler.boxes.size(), 1u);
    EXPECT_EQ(handler.boxes[0].buttons, c.buttons);
    EXPECT_EQ(handler.boxes[0].title, "Halden Error Message");
  }
}

TEST(StandardEH, IconBySeverity) {
  const std::pair<int, int> cases[] = {{3, 16}, {2, 16}, {1, 48}, {0, 64}};
  for (auto [severity, icon] : cases) {
    Handler handler(confirm::kAnswerRetry);
    rt::ErrorPtr e = MakeErr(rt::gen::kOpen, "", {}, false, true);
    e->severity = severity;
    handler.handle(e);
    ASSERT_EQ(handler.boxes.size(), 1u);
    // The icon is added to a fixed part of the style: severity 1 gives 48 + 131072 = 131120. The
    // heading changes between 1 and 2, so severity 1 and 0 read "Warning" and 2 and 3 read
    // "Error".
    EXPECT_EQ(handler.boxes[0].style, icon + 131072) << "severity " << severity;
    EXPECT_EQ(handler.boxes[0].text.rfind(severity > 1 ? "Error " : "Warning ", 0), 0u);
  }
}

// The error arises in CUSTOMER; the block and the handler sit above it.
Value RaiseThroughFrames(Handler& handler, const rt::ErrorPtr& e) {
  // The frames last until the return, so all three are on the call stack while the handler builds
  // its text. It has to pass over the upper two and begin its chain with CUSTOMER.
  rt::ProcFrame customer("CUSTOMER", 120);
  rt::ProcFrame block("(b)ERRORSYS", 1);
  rt::ProcFrame standard("STANDARDEH", 2);
  return handler.handle(e);
}

TEST(StandardEH, BoxTextNamesTheErrorTheOsCodeAndTheCallers) {
  Handler handler(confirm::kAnswerRetry);
  rt::ErrorPtr e = MakeErr(rt::gen::kOpen, "DBUSEAREA", {}, false, true);
  e->subSystem = "DBFNTX";
  e->subCode = 1001;
  e->fileName = "CUSTOMER.DBF";
  e->osCode = 2;
  e->thread = 3;
  RaiseThroughFrames(handler, e);
  ASSERT_EQ(handler.boxes.size(), 1u);
  std::string text = handler.boxes[0].text;
  // The box text parts its lines with "\r", where ErrorMessage uses ";". The system's wording is
  // fetched at run time, so the test does not depend on it.
  std::string expected =
      "Error DBFNTX/1001\rDescription : failed\rFile : CUSTOMER.DBF\rOperation : DBUSEAREA\rThread ID : 3"
      "\rOperating system error : 2 " + rt::DosErrorMessage(2) + "\rCalled from CUSTOMER(120)";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(text.find("ERRORSYS"), std::string::npos) << "the chain starts where the error arose";
}

TEST(StandardEH, NoOsLineForCodeZero) {
  rt::ErrorPtr e = MakeErr(rt::gen::kOpen, "");
  EXPECT_EQ(ErrorMessage(*e), "Error BASE/0;Description : failed;Thread ID : 4");
  Handler handler(confirm::kAnswerRetry);
  // Set so that the box offers Retry, which is the scripted answer and lets handle return.
  e->canRetry = true;
  handler.handle(e);
  EXPECT_EQ(handler.boxes.at(0).text.find("Operating system"), std::string::npos);
}

TEST(StandardEH, SessionMessageSplitIntoLinesOfFifty) {
  auto withMessage = [](size_t length) {
    rt::ErrorPtr e = MakeErr(rt::gen::kOpen);
    // The session message travels as the third element of the error's cargo array.
    e->cargo = Value(rt::NewArray({Value(), Value(7), Value(std::string(length, 'x'))}));
    std::string text = ErrorMessage(*e);
    // 14 is the length of "Thread ID : 4;", so what remains is the session message alone.
    return text.substr(text.find("Thread ID : 4;") + 14);
  };
  std::string fifty(50, 'x');
  // A message over 50 characters is cut into pieces, each followed by ";": 120 gives 50, 50 and
  // 20. At 100 the empty remainder still adds its ";", hence two at the end. At 50 nothing is cut
  // or added.
  EXPECT_EQ(withMessage(120), fifty + ";" + fifty + ";" + std::string(20, 'x') + ";");
  EXPECT_EQ(withMessage(100), fifty + ";" + fifty + ";;");
  EXPECT_EQ(withMessage(50), fifty);
  EXPECT_EQ(LineSplit("abc", 50), "abc");
}

TEST(StandardEH, AfterTheDecisionToEndNoSecondBox) {
  Handler handler(confirm::kAnswerOk);
  rt::ErrorPtr e = MakeErr(rt::gen::kOpen);
  EXPECT_THROW(handler.handle(e), Ended);
  // Saved before the second call, because that call replaces this thread's error block.
  Value before = rt::ErrorBlock();
  // An error while the log is written: NIL, and this thread's later errors take their default.
  EXPECT_TRUE(handler.handle(e).isNil());
  Value block = rt::ErrorBlock();
  ASSERT_TRUE(block.isBlock());
  EXPECT_EQ(rt::Eval(block, Value(e)), Value(false));
  EXPECT_EQ(handler.boxes.size(), 1u);
  EXPECT_EQ(handler.logs, 1);
  rt::ErrorBlock(before);
}

TEST(StandardEH, ErrorSysInstallsTheProgramHandler) {
  Value before = rt::ErrorBlock();
  ErrorSys();
  // A silent case answers without any box.
  EXPECT_EQ(rt::RaiseError(MakeErr(rt::gen::kArithmetic, "+")), Value(0));
  EXPECT_EQ(rt::RaiseError(MakeErr(rt::gen::kAppendLock, "DBAPPEND", {}, true)), Value(false));
  rt::ErrorBlock(before);
}

}  // namespace
