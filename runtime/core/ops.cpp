/*
 * Carries out the arithmetic operators: each one picks a case by the types of its operands,
 * computes in doubles, text or day numbers, and hands back a new Value. Number results pass
 * through numberResult and moved dates through dateResult, so the checks for overflow and for the
 * calendar's ends sit in one place. Operands that fit no case go to argumentError. A failure does
 * not end the operator by itself: what the error block answers is returned as the result.
 */
#include "runtime/core/ops.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/array.h"
#include "runtime/core/error.h"
#include "runtime/core/numtext.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"

namespace rt {
namespace {

// The operands travel as the error's args, and canSubstitute lets the block's answer stand in for
// the operator's result.
Value raise(int genCode, const char* description, const char* op, ValueList args) {
  ErrorPtr error = MakeError(genCode, description, op);
  error->subCode = genCode;
  error->args = NewArray(std::move(args));
  error->canSubstitute = true;
  return RaiseForResult(error);
}

Value argumentError(const char* op, const Value& a, const Value& b) {
  return RaiseForResult(ArgumentError(op, {a, b}));
}

// Read anew on each call, so a changed switch counts from the next division or power on.
int setDecimals() { return Set(set::kDecimals).intOr(2); }

// The number `value` with `decimals`, or the arithmetic error when it is not finite.
Value numberResult(double value, int decimals, const char* op, const Value& a, const Value& b) {
  // Catches overflow and NaN alike, before a value that has no decimal text can spread.
  if (!std::isfinite(value)) return raise(gen::kArithmetic, "Numeric error", op, {a, b});
  // Adding 0.0 turns a negative zero into plain 0. The clamp matters for products: 6 and 5
  // decimals sum to 11 and become 9.
  return Value::number(value + 0.0, std::clamp(decimals, 0, kMaxDecimals));
}

bool bothNumbers(const Value& a, const Value& b) { return a.isNumber() && b.isNumber(); }

// `date` moved by the whole part of `days`, or the arithmetic error when that
// leaves the calendar (or `days` is no finite number). The empty date stays empty.
Value dateResult(Date date, double days, const char* op, const Value& a, const Value& b) {
  static const int32_t kFirst = Date::fromYmd(1, 1, 1).dayNumber();
  static const int32_t kLast = Date::fromYmd(9999, 12, 31).dayNumber();
  // Tested before the range check, so an empty date ignores the days altogether.
  if (date.isEmpty()) return Value(date);
  // Truncation is toward zero: 1.9 moves one day on, -1.9 one day back.
  double day = date.dayNumber() + std::trunc(days);
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too. It
  // must come before the cast, since converting a double outside int32_t's range is undefined.
  if (!(day >= kFirst && day <= kLast)) return raise(gen::kArithmetic, "Numeric error", op, {a, b});
  return Value(Date::fromDayNumber(static_cast<int32_t>(day)));
}

}  // namespace

Value Plus(const Value& a, const Value& b) {
  if (bothNumbers(a, b)) {
    return numberResult(a.num() + b.num(), std::max(a.decimals(), b.decimals()), "+", a, b);
  }
  if (a.isText() && b.isText()) return Value(a.text() + b.text());
  if (a.isDate() && b.isNumber()) return dateResult(a.date(), b.num(), "+", a, b);
  if (a.isNumber() && b.isDate()) return dateResult(b.date(), a.num(), "+", a, b);
  return argumentError("+", a, b);
}

Value Minus(const Value& a, const Value& b) {
  if (bothNumbers(a, b)) {
    return numberResult(a.num() - b.num(), std::max(a.decimals(), b.decimals()), "-", a, b);
  }
  if (a.isText() && b.isText()) {
    // Only trailing blanks are taken off and put back at the end, so the result is as long as both
    // texts together.
    std::string left = Trim(a.text());
    size_t blanks = a.text().size() - left.size();
    return Value(left + b.text() + std::string(blanks, ' '));
  }
  if (a.isDate() && b.isNumber()) return dateResult(a.date(), -b.num(), "-", a, b);
  if (a.isDate() && b.isDate()) return Value(a.date().dayNumber() - b.date().dayNumber());
  return argumentError("-", a, b);
}

Value Times(const Value& a, const Value& b) {
  if (!bothNumbers(a, b)) return argumentError("*", a, b);
  return numberResult(a.num() * b.num(), a.decimals() + b.decimals(), "*", a, b);
}

Value Divide(const Value& a, const Value& b) {
  if (!bothNumbers(a, b)) return argumentError("/", a, b);
  // Tested before dividing, so a zero divisor reports its own code instead of the arithmetic error
  // an infinite quotient would give.
  if (b.num() == 0) return raise(gen::kZeroDivide, "Zero divisor", "/", {a, b});
  int decimals = std::max({a.decimals(), b.decimals(), setDecimals()});
  return numberResult(a.num() / b.num(), decimals, "/", a, b);
}

Value Modulo(const Value& a, const Value& b) {
  if (!bothNumbers(a, b)) return argumentError("%", a, b);
  if (b.num() == 0) return raise(gen::kZeroDivide, "Zero divisor", "%", {a, b});
  // fmod gives the remainder the sign of the left operand: -7 % 3 is -1.
  return numberResult(std::fmod(a.num(), b.num()), std::max(a.decimals(), b.decimals()), "%", a, b);
}

Value Power(const Value& a, const Value& b) {
  if (!bothNumbers(a, b)) return argumentError("**", a, b);
  // Looks at the exponent's value, not its decimals, so 2 ** 3.00 still has none. 2 ** -1 takes
  // those of SET DECIMALS.
  bool wholePower = a.decimals() == 0 && b.num() >= 0 && std::trunc(b.num()) == b.num();
  int decimals = wholePower ? 0 : std::max(a.decimals(), setDecimals());
  return numberResult(std::pow(a.num(), b.num()), decimals, "**", a, b);
}

Value Negate(const Value& a) {
  if (!a.isNumber()) return RaiseForResult(ArgumentError("-", {a}));
  return Value::number(-a.num() + 0.0, a.decimals());
}

}  // namespace rt
