#pragma once
// The arithmetic operators on values.
//
//   number + - * / % ** number   decimals as numtext.h lists them
//   text + text                  concatenation
//   text - text                  concatenation with the left text's trailing
//                                blanks moved to the end: "ab  " - "cd" is "abcd  "
//   date + number, number + date the date that many whole days later
//   date - number                the date that many whole days earlier
//   date - date                  the days between them (day numbers subtracted;
//                                the empty date counts as day 0)
//   -number                      unary minus
//
// Failures are raised through the error block as Error objects whose
// `operation` is the operator and whose `args` are the operands, accepting a
// substitute result (canSubstitute) and neither retry nor default:
//   operands the operator cannot take   generic code 1 (argument error)
//   "/" or "%" by zero                  generic code 12
//   a result that is no finite number   generic code 11 (overflow, 0 ** -1...)
//   a date outside the years 1 to 9999  generic code 11
// The operator's result is then the block's substitute; an answer the error
// does not allow throws UnhandledError.

#include "runtime/core/value.h"

namespace rt {

Value Plus(const Value& a, const Value& b);
Value Minus(const Value& a, const Value& b);
Value Times(const Value& a, const Value& b);
Value Divide(const Value& a, const Value& b);
Value Modulo(const Value& a, const Value& b);
Value Power(const Value& a, const Value& b);
Value Negate(const Value& a);

}  // namespace rt
