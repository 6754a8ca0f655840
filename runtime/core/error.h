#pragma once
// Error objects, the per-thread error block, Break and guarded sequences.
//
// A failing runtime operation builds an Error and hands it to RaiseError, which
// evaluates the thread's error block with it. The block's answer is:
//   true           retry the operation (allowed when canRetry),
//   false          go on with the operation's default (allowed when canDefault),
//   another value  use it as the operation's result (allowed when canSubstitute).
// The block may also leave by Break(), which unwinds to the nearest Sequence.

#include <functional>
#include <memory>
#include <string>

#include "runtime/core/object.h"
#include "runtime/core/value.h"

namespace rt {

// Generic error codes the program tests.
namespace gen {
constexpr int kArgument = 1;
constexpr int kBound = 2;
constexpr int kSyntax = 7;       // expression text that does not compile
constexpr int kArithmetic = 11;  // a numeric operation failed
constexpr int kZeroDivide = 12;  // "/" or "%" by zero
constexpr int kNoFunction = 13;  // a name that is no procedure or function
constexpr int kCreate = 20;
constexpr int kOpen = 21;
constexpr int kRead = 23;
constexpr int kWrite = 24;
constexpr int kCorruption = 32;
constexpr int kDataType = 33;
constexpr int kDataWidth = 34;
constexpr int kNoTable = 35;
constexpr int kNoOrder = 36;
constexpr int kLock = 41;
constexpr int kSharedOpen = 71;     // open refused: the table is in use (osCode 32)
constexpr int kAppendLock = 78;     // append refused: the header lock is held elsewhere
}  // namespace gen

class Error : public Object {
 public:
  std::string className() const override { return "Error"; }

  int genCode = 0;
  int subCode = 0;
  int osCode = 0;
  int severity = 2;  // 1 warning, 2 error, 3 fatal
  int tries = 0;     // how often the operation was retried
  int thread = 0;    // runtime thread the error happened in
  std::string subSystem = "BASE";
  std::string description;
  std::string operation;
  std::string fileName;
  Value args;  // array of the operation's arguments, or NIL
  bool canDefault = false;
  bool canRetry = false;
  bool canSubstitute = false;
};

using ErrorPtr = std::shared_ptr<Error>;

// Builds an error object with the fields every raiser sets.
ErrorPtr MakeError(int genCode, std::string description, std::string operation = {},
                   std::string subSystem = "BASE");

// The error block of the running thread; a new runtime thread starts with its creator's.
Value ErrorBlock();
// Sets the running thread's error block and returns the previous one.
Value ErrorBlock(const Value& block);

// Evaluates the error block with `error` and returns its answer. With no block
// installed the answer is false (take the default). May exit by Break.
Value RaiseError(const ErrorPtr& error);

// What the caller of RaiseError does next.
enum class ErrorAction { Retry, Default, Substitute };
// Reads the block's answer against what the error allows: an answer that is not
// allowed becomes Default when a default is allowed, else an UnhandledError is thrown.
ErrorAction ReadAnswer(const Error& error, const Value& answer);

// Raises `error` for an operation that has just failed once more: counts the
// try in error->tries, evaluates the error block and reads its answer as
// ReadAnswer does. The answer itself goes to *answer when given (the substitute).
ErrorAction RaiseAndRead(const ErrorPtr& error, Value* answer = nullptr);

// Raises `error` and returns the operation's result: the block's substitute,
// or `fallback` when it takes the default. An answer the error does not allow
// throws UnhandledError. REQUIRES: !error->canRetry (retrying needs the caller's loop).
Value RaiseForResult(const ErrorPtr& error, const Value& fallback = {});

// The error of an operation given arguments it cannot take: generic code 1,
// the operation's name and its arguments, a substitute result accepted.
ErrorPtr ArgumentError(std::string operation, ValueList args);

// Thrown when an error nobody handled must end the operation.
struct UnhandledError {
  ErrorPtr error;
};

// Break(value): leaves the running code for the nearest Sequence's recover step.
struct BreakSignal {
  Value value;
};
[[noreturn]] void Break(const Value& value = {});

// Runs `body`; when it breaks, runs `recover` with the break value. The error
// block in force before the sequence is put back when `body` ends, however it
// ends (normally, by Break or by a C++ exception); `recover` runs with that
// block in force and may set another one. A Break inside `recover` goes to an
// enclosing sequence.
void Sequence(const std::function<void()>& body, const std::function<void(const Value&)>& recover);

}  // namespace rt
