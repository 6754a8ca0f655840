#pragma once
// Comparison of values: the program's "=", "==", "!=" and ordering.
//
// Texts compare as unsigned bytes. While SET EXACT (SET 1) is off, "=" is a
// prefix test: the left text equals the right one when it begins with it, so
// anything = "" holds and "ab" = "abc" does not. With SET EXACT on, "=" ignores
// trailing blanks on both sides. "==" is always byte for byte.
// Numbers compare by value; two numbers closer than one part in 10^12 count as
// equal, so sums such as 0.1 + 0.2 equal 0.3.
// Dates by day number (the empty date is earliest), logicals false < true.
// Arrays, blocks and objects are equal only when they are the same one.
// NIL equals only NIL. Any other pair of different types raises an argument
// error (generic code 1, operation the operator); a substitute from the error
// block that is not empty makes the comparison true. A logical answer is no
// substitute (error.h: it asks for a retry or the default, which this error
// does not allow) and ends the operation with UnhandledError.

#include "runtime/core/value.h"

namespace rt {

// The "=" operator.
bool Equal(const Value& a, const Value& b);
// The "==" operator.
bool ExactEqual(const Value& a, const Value& b);
// "!=", "<>" and "#": the negation of "=".
bool NotEqual(const Value& a, const Value& b);

// The ordering operators on values of one type (texts, numbers, dates,
// logicals). Texts order as "=" tests them: with SET EXACT off, a text that
// begins with the right one is neither less nor greater than it.
bool Less(const Value& a, const Value& b);
bool LessEqual(const Value& a, const Value& b);
bool Greater(const Value& a, const Value& b);
bool GreaterEqual(const Value& a, const Value& b);

// A strict weak order over all values for sorting: by type (NIL, texts,
// numbers, dates, logicals, then the rest), then by value; texts byte for byte
// in full (no prefix rule), so sorting is stable under SET EXACT.
bool SortsBefore(const Value& a, const Value& b);

}  // namespace rt
