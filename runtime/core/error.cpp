/*
 * Carries a failure from the operation that meets it to the running thread's error block and turns
 * the block's answer into an action. RaiseAndRead joins the two halves, RaiseError for the
 * evaluation and ReadAnswer for the check against the error's flags, and RaiseForResult reduces
 * the outcome to a value. Break travels as a C++ exception that Sequence catches, restoring the
 * thread's block before recovery runs.
 */
#include "runtime/core/error.h"

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/thread.h"

namespace rt {
namespace {

thread_local Value tErrorBlock;

}  // namespace

ErrorPtr MakeError(int genCode, std::string description, std::string operation,
                   std::string subSystem) {
  auto e = std::make_shared<Error>();
  e->genCode = genCode;
  e->description = std::move(description);
  e->operation = std::move(operation);
  e->subSystem = std::move(subSystem);
  e->thread = ThreadId();
  return e;
}

Value ErrorBlock() { return tErrorBlock; }

Value ErrorBlock(const Value& block) {
  Value previous = tErrorBlock;
  tErrorBlock = block;
  return previous;
}

Value RaiseError(const ErrorPtr& error) {
  if (!tErrorBlock.isBlock()) return Value(false);
  return Eval(tErrorBlock, error);
}

// A logical answer is never taken as a substitute, even when canSubstitute is set, and neither is
// NIL. Both fall through to the default or to the throw.
ErrorAction ReadAnswer(const Error& error, const Value& answer) {
  if (answer.isLogical()) {
    if (answer.logical() && error.canRetry) return ErrorAction::Retry;
    if (!answer.logical() && error.canDefault) return ErrorAction::Default;
  } else if (!answer.isNil() && error.canSubstitute) {
    return ErrorAction::Substitute;
  }
  if (error.canDefault) return ErrorAction::Default;
  // shared_from_this needs an error that a shared_ptr already owns, as those from MakeError are;
  // the cast drops const because ErrorPtr points to a mutable Error.
  throw UnhandledError{std::static_pointer_cast<Error>(
      std::const_pointer_cast<Object>(error.shared_from_this()))};
}

ErrorAction RaiseAndRead(const ErrorPtr& error, Value* answer) {
  // Counted before the block runs, so the block sees 1 on the first failure.
  ++error->tries;
  Value given = RaiseError(error);
  ErrorAction action = ReadAnswer(*error, given);
  // Reached only when ReadAnswer did not throw; otherwise *answer keeps its old value.
  if (answer) *answer = std::move(given);
  return action;
}

Value RaiseForResult(const ErrorPtr& error, const Value& fallback) {
  Value answer;
  return RaiseAndRead(error, &answer) == ErrorAction::Substitute ? answer : fallback;
}

ErrorPtr ArgumentError(std::string operation, ValueList args) {
  ErrorPtr error = MakeError(gen::kArgument, "Argument error", std::move(operation));
  error->subCode = gen::kArgument;
  error->args = NewArray(std::move(args));
  // Neither canDefault nor canRetry is set, so a logical or NIL answer ends in UnhandledError.
  error->canSubstitute = true;
  return error;
}

void Break(const Value& value) { throw BreakSignal{value}; }

void Sequence(const std::function<void()>& body, const std::function<void(const Value&)>& recover) {
  Value broke;
  bool didBreak = false;
  {
    // The inner scope ends before `recover` is called, so the destructor has put the block back by
    // then, and it also runs when another exception passes through.
    struct RestoreBlock {
      Value saved = tErrorBlock;
      ~RestoreBlock() { tErrorBlock = saved; }
    } restore;
    try {
      body();
    } catch (BreakSignal& signal) {
      broke = std::move(signal.value);
      didBreak = true;
    }
  }
  if (didBreak) recover(broke);
}

// Sets the block of the thread that calls it, so a new thread has to call this itself.
void InheritErrorBlock(const Value& block) { tErrorBlock = block; }

}  // namespace rt
