#include "runtime/core/decimalsum.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/core/numtext.h"

namespace rt {
namespace {

constexpr size_t kMostWholeDigits = 20;  // numbers below 10^20

}  // namespace

DecimalSum::DecimalSum(int decimals) : decimals_(std::clamp(decimals, 0, kMaxDecimals)) {}

bool DecimalSum::add(const Number& n) {
  if (!std::isfinite(n.value)) return false;
  const std::string text = FormatDecimal(n.value, decimals_);  // "-12.50": rounded once, here
  const bool negative = text.front() == '-';
  const size_t point = text.find('.');
  const size_t wholeDigits = (point == std::string::npos ? text.size() : point) - (negative ? 1 : 0);
  if (wholeDigits > kMostWholeDigits) return false;
  Units units = 0;
  for (char c : text)
    if (c >= '0' && c <= '9') units = units * 10 + (c - '0');
  units_ += negative ? -units : units;
  return true;
}

Number DecimalSum::total() const {
  std::string text;  // from the last digit on
  Units left = units_ < 0 ? -units_ : units_;
  for (int place = 0; left != 0 || place <= decimals_; ++place) {
    if (place == decimals_ && decimals_ > 0) text += '.';
    text += static_cast<char>('0' + static_cast<int>(left % 10));
    left /= 10;
  }
  if (units_ < 0) text += '-';
  std::reverse(text.begin(), text.end());
  return Val(text);
}

}  // namespace rt
