/*
 * Implements the comparison operators on one path: order gives -1, 0 or 1 for two values of one
 * comparable type, and apply hands that to the operator's test or raises an argument error when
 * there is no order. The caller chooses the text rule: compareTexts follows SET EXACT,
 * compareBytes does not. SortsBefore stays off this path, so sorting depends on no setting and
 * raises no error.
 */
#include "runtime/core/compare.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "runtime/core/error.h"
#include "runtime/core/sets.h"

namespace rt {
namespace {

int sign(auto difference) { return difference < 0 ? -1 : difference > 0 ? 1 : 0; }

int compareBytes(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    if (d != 0) return sign(d);
  }
  // With the common part equal the shorter text comes first: "ab" before "abc". The sizes are made
  // signed so that the difference can be negative.
  return sign(static_cast<long long>(a.size()) - static_cast<long long>(b.size()));
}

std::string_view trimEnd(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// Text comparison under the "=" rule in force.
int compareTexts(std::string_view a, std::string_view b) {
  if (Set(set::kExact).logicalOr(false)) return compareBytes(trimEnd(a), trimEnd(b));
  // The rule is one-sided: "abc" against "ab" gives 0, while "ab" against "abc" falls through to
  // the byte comparison and gives -1.
  if (a.substr(0, std::min(a.size(), b.size())) == b) return 0;  // a begins with b
  return compareBytes(a, b);
}

int compareNumbers(double a, double b) {
  // Also catches two equal infinities, whose difference is NaN and would fail the test below.
  if (a == b) return 0;
  // The tolerance is relative to the larger magnitude, so it vanishes near zero: 0 and 1e-20 are
  // different.
  if (std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b))) return 0;
  return a < b ? -1 : 1;
}

using TextOrder = int (*)(std::string_view, std::string_view);

// Orders two values of one comparable type; nullopt for any other pair.
std::optional<int> order(const Value& a, const Value& b, TextOrder textOrder) {
  if (a.type() != b.type()) return std::nullopt;
  switch (a.type()) {
    case Value::Type::Text: return textOrder(a.text(), b.text());
    case Value::Type::Number: return compareNumbers(a.num(), b.num());
    case Value::Type::Date: return sign(a.date().dayNumber() - b.date().dayNumber());
    case Value::Type::Logical: return sign(int(a.logical()) - int(b.logical()));
    default: return std::nullopt;
  }
}

// The operator `op` applied as `holds` says to the order of a and b. Values it
// cannot order raise an argument error; a substitute that is not empty is true.
template <class Holds>
bool apply(const Value& a, const Value& b, const char* op, TextOrder textOrder, Holds holds) {
  if (std::optional<int> o = order(a, b, textOrder)) return holds(*o);
  return !Empty(RaiseForResult(ArgumentError(op, {a, b})));
}

}  // namespace

bool Equal(const Value& a, const Value& b) {
  // NIL is settled first because order has no answer for it, and apply would raise an error.
  if (a.isNil() || b.isNil()) return a.isNil() && b.isNil();
  // Arrays, blocks and objects have no order either; two of the same type are compared here and
  // never reach apply.
  if (a.type() == b.type() && (a.isArray() || a.isBlock() || a.isObject())) return a == b;
  return apply(a, b, "=", compareTexts, [](int o) { return o == 0; });
}

bool ExactEqual(const Value& a, const Value& b) {
  if (a.type() != b.type()) {
    if (a.isNil() || b.isNil()) return false;
    // The types differ, so order returns nullopt and this call always goes to the argument error;
    // the test passed in is not run.
    return apply(a, b, "==", compareBytes, [](int o) { return o == 0; });
  }
  if (a.isNumber()) return compareNumbers(a.num(), b.num()) == 0;
  return a == b;
}

bool NotEqual(const Value& a, const Value& b) { return !Equal(a, b); }

bool Less(const Value& a, const Value& b) {
  // With SET EXACT off, "abc" is not less than "ab", but LessEqual holds for the pair because they
  // count as equal.
  return apply(a, b, "<", compareTexts, [](int o) { return o < 0; });
}
bool LessEqual(const Value& a, const Value& b) {
  return apply(a, b, "<=", compareTexts, [](int o) { return o <= 0; });
}
bool Greater(const Value& a, const Value& b) {
  return apply(a, b, ">", compareTexts, [](int o) { return o > 0; });
}
bool GreaterEqual(const Value& a, const Value& b) {
  return apply(a, b, ">=", compareTexts, [](int o) { return o >= 0; });
}
bool SortsBefore(const Value& a, const Value& b) {
  if (a.type() != b.type()) return a.type() < b.type();
  switch (a.type()) {
    case Value::Type::Text: return compareBytes(a.text(), b.text()) < 0;
    // Compared without the tolerance of compareNumbers: near-equality does not carry over from
    // pair to pair, so it would not give a consistent sort order.
    case Value::Type::Number: return a.num() < b.num();
    case Value::Type::Date: return a.date() < b.date();
    case Value::Type::Logical: return !a.logical() && b.logical();
    // Two values of the same remaining type count as ties, and a stable sort leaves them in their
    // order.
    default: return false;
  }
}

}  // namespace rt
