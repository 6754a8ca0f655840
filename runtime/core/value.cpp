/*
 * Builds number values from plain doubles and answers the common questions about a value: its type
 * letter, its content or a fallback, equality and emptiness. The reads with a fallback check the
 * type first and convert nothing between types, so a text holding digits still gives the numeric
 * fallback.
 */
#include "runtime/core/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"

namespace rt {
namespace {

// The fewest decimals (at most 9) whose rounding gives back the double.
int naturalDecimals(double number) {
  if (!std::isfinite(number)) return 0;
  // For 0.5, no decimals reads back as 0 and one decimal as 0.5, so the answer is 1; a third
  // matches at no step and gets 9.
  for (int decimals = 0; decimals < 9; ++decimals) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number,
                                   std::chars_format::fixed, decimals);
    // A number too long for the buffer, such as 1e70, counts as having no decimals.
    if (ec != std::errc()) return 0;
    double back = 0;
    std::from_chars(buffer, end, back);
    if (back == number) return decimals;
  }
  return 9;
}

}  // namespace

Value::Value(double number) : v_(Number{number, naturalDecimals(number)}) {}

char Value::typeLetter() const {
  // Indexed by the alternative v_ holds, so the letters must keep the variant's order.
  static constexpr char kLetters[] = {'U', 'C', 'N', 'D', 'L', 'A', 'B', 'O'};
  return kLetters[v_.index()];
}

std::string Value::textOr(std::string_view fallback) const {
  return isText() ? text() : std::string(fallback);
}
double Value::numOr(double fallback) const { return isNumber() ? num() : fallback; }
int Value::intOr(int fallback) const {
  if (!isNumber()) return fallback;
  constexpr double kLow = std::numeric_limits<int>::min(), kHigh = std::numeric_limits<int>::max();
  // NaN is caught first because clamp would pass it on to an undefined cast; 3e9 becomes
  // 2147483647 and -2.7 becomes -2.
  return std::isnan(num()) ? 0 : static_cast<int>(std::clamp(std::trunc(num()), kLow, kHigh));
}
bool Value::logicalOr(bool fallback) const { return isLogical() ? logical() : fallback; }
Date Value::dateOr(Date fallback) const { return isDate() ? date() : fallback; }

bool operator==(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    // The stored decimals are left out, so equal numbers match however many each carries.
    case Value::Type::Number: return a.num() == b.num();
    default: return a.v_ == b.v_;
  }
}

bool Empty(const Value& v) {
  switch (v.type()) {
    case Value::Type::Nil: return true;
    case Value::Type::Text: return v.text().find_first_not_of(" \t\r\n") == std::string::npos;
    case Value::Type::Number: return v.num() == 0;
    case Value::Type::Date: return v.date().isEmpty();
    case Value::Type::Logical: return !v.logical();
    case Value::Type::Array: return v.array()->empty();
    case Value::Type::Block:
    case Value::Type::Object: return false;
  }
  return false;
}

Value EvalList(const Value& block, ValueList& args) {
  // A value that is not a block is its own result.
  return block.isBlock() ? block.block()->call(args) : block;
}

}  // namespace rt
