#pragma once
// Numbers to text and back.
//
// Every number carries the decimals it shows as text (Value::Number). Rounding
// is decimal and halves away from zero: a number is rounded as the shortest
// decimal text that reads back as the same double, so Round(1.005, 2) is 1.01
// although the double lies just below 1.005.
//
// Default text forms:
//   Str(n)       fixed width: 10 places for the whole part, plus a point and the
//                number's own decimals when it has any, padded with leading blanks.
//                A number too long for that width widens the text (no digit is lost).
//   NumText(n)   the same text without blanks: "-12.50", "4", "1600".
//
// Decimals of computed numbers (the rules ops.h follows):
//   a + b, a - b, a % b   the larger of the operands' decimals
//   a * b                 the sum of the operands' decimals (at most 9)
//   a / b                 the largest of the operands' decimals and SET DECIMALS
//   a ** b                0 when a has none and b is a whole number >= 0,
//                         else the larger of a's decimals and SET DECIMALS
//   -a                    a's decimals
//   Int(a) 0; Round(a, d) max(d, 0); Val(text) the digits written after the point.

#include <string>
#include <string_view>

#include "runtime/core/value.h"

namespace rt {

// Places the default form gives the whole part of a number.
constexpr int kDefaultWholeWidth = 10;
// Most decimals a number keeps.
constexpr int kMaxDecimals = 9;

// The number rounded to `decimals` places (negative: to tens, hundreds...),
// carrying max(decimals, 0) decimals.
Number Round(const Number& n, int decimals);
// The whole part, toward zero, with no decimals.
Number Int(const Number& n);

// The default fixed-width form (see above).
std::string Str(const Number& n);
// Right-aligned in `width` places with no decimals, or with `decimals` decimals.
// A number that does not fit gives `width` asterisks. A width <= 0 means the default form.
std::string Str(const Number& n, int width);
std::string Str(const Number& n, int width, int decimals);
// As Str, with zeros for the leading blanks; a minus sign goes first ("-007").
// Without decimals, none are shown.
std::string StrZero(const Number& n, int width, int decimals = 0);

// The default form without blanks.
std::string NumText(const Number& n);

// The number at the start of `text`: leading blanks skipped, an optional sign,
// digits with an optional decimal point, read up to the first other character.
// 0 when no number starts the text. Decimals are the digits written after the point.
// A number past a double's range is an infinity of its sign (as strtod gives
// it), which a caller finds with std::isfinite; never 0.
Number Val(std::string_view text);

// The number at the start of `text` as strtod reads it in the "C" locale,
// whatever locale the program runs under: leading white space, an optional
// sign, digits with an optional point and exponent. 0 when none starts it; an
// infinity of its sign past a double's range.
double ReadDouble(std::string_view text);

// The decimal text of `value` rounded to `decimals` places, half away from zero,
// with no padding: "-12.50". `decimals` may be negative (rounds to tens...).
std::string FormatDecimal(double value, int decimals);

// The number with its decimals, from a plain double (decimals of its shortest form).
inline Number ToNumber(double value) { return Value(value).numberParts(); }
inline Number ToNumber(long long whole) { return Number{static_cast<double>(whole), 0}; }
inline Number ToNumber(int whole) { return Number{static_cast<double>(whole), 0}; }

}  // namespace rt
