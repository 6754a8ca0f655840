#pragma once
// Argument checks shared by the library's functions. Optional parameters are
// rt::Value: NIL takes the default; a value of another type is not replaced
// but raises an argument error (gen 1) through the error block.

#include <string>
#include <string_view>

#include "runtime/core/value.h"

namespace util {

// Raises an argument error (gen 1) for `operation` through the thread's error
// block. Never returns: an unhandled or defaulted error ends the operation by
// rt::UnhandledError.
[[noreturn]] void RaiseArgumentError(std::string_view operation, std::string_view description);

// The text of `v`, or `fallback` when `v` is NIL; raises an argument error for another type.
std::string TextArg(const rt::Value& v, std::string_view fallback, std::string_view operation);
// The number of `v`, or `fallback` when `v` is NIL; raises an argument error for another type.
double NumberArg(const rt::Value& v, double fallback, std::string_view operation);
// The logical of `v`, or `fallback` when `v` is NIL; raises an argument error for another type.
bool LogicalArg(const rt::Value& v, bool fallback, std::string_view operation);

}  // namespace util
