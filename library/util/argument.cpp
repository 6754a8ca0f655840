/*
 * Turns an optional argument into a plain text, number or logical, testing for NIL before the type
 * so that an omitted argument takes its default and a wrong type ends the operation.
 */
#include "library/util/argument.h"

#include "runtime/core/error.h"

namespace util {

void RaiseArgumentError(std::string_view operation, std::string_view description) {
  rt::ErrorPtr error =
      rt::MakeError(rt::gen::kArgument, std::string(description), std::string(operation));
  rt::RaiseError(error);
  // If RaiseError comes back, this throw keeps the [[noreturn]] promise, so callers can read the
  // value straight after their type check.
  throw rt::UnhandledError{error};
}

std::string TextArg(const rt::Value& v, std::string_view fallback, std::string_view operation) {
  if (v.isNil()) return std::string(fallback);
  if (!v.isText()) RaiseArgumentError(operation, "Argument error: text expected");
  return v.text();
}

double NumberArg(const rt::Value& v, double fallback, std::string_view operation) {
  if (v.isNil()) return fallback;
  if (!v.isNumber()) RaiseArgumentError(operation, "Argument error: number expected");
  return v.num();
}

bool LogicalArg(const rt::Value& v, bool fallback, std::string_view operation) {
  if (v.isNil()) return fallback;
  if (!v.isLogical()) RaiseArgumentError(operation, "Argument error: logical expected");
  return v.logical();
}

}  // namespace util
