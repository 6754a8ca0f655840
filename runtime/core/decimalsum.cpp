/*
 * Adds decimal numbers without binary rounding error by holding the sum as two 128-bit integers, a
 * whole part and a fraction counted in units of the last decimal. Text is split into sign, whole
 * digits and fraction digits, rounded once to the sum's decimals, and then joined to the sum by
 * addParts, which adding or subtracting another sum also uses. Reading the result goes through
 * roundedText, which works on the size of the sum and puts the sign back at the end; text, rounded
 * and total are built on it.
 */
#include "runtime/core/decimalsum.h"

#include <algorithm>
#include <optional>

#include "runtime/core/numtext.h"

namespace rt {
namespace {

constexpr size_t kMostWholeDigits = 20;  // numbers below 10^20

__extension__ typedef __int128 Units;

// The largest power asked for is 10^36, from kMostDecimals; a signed 128-bit integer holds powers
// up to 10^38.
Units Pow10(int n) {
  Units p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// An empty text gives 0. The caller has checked that all characters are digits and limits their
// count, so the value cannot overflow.
Units DigitsValue(std::string_view digits) {
  Units value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// `value` (not negative) in decimal digits, at least `least` of them.
std::string Digits(Units value, size_t least = 1) {
  // Digits come out lowest first and are reversed at the end, so the padding appended here becomes
  // leading zeros: 5 with `least` 3 goes "5", "500", "005".
  std::string text;
  for (; value != 0; value /= 10) text += static_cast<char>('0' + static_cast<int>(value % 10));
  if (text.size() < least) text.append(least - text.size(), '0');
  std::reverse(text.begin(), text.end());
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number's text split as a numeric field holds it: sign, whole digits
// without leading zeros, digits after the point.
struct NumberText {
  bool negative = false;
  // Views into the caller's text, valid only as long as that text is.
  std::string_view whole, fraction;
};

// Nothing unless `text` is blanks, a sign, digits with at most one point (at
// least one digit) and blanks; all blanks is 0.
std::optional<NumberText> SplitNumber(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return NumberText{};
  text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  NumberText number;
  if (text.front() == '-' || text.front() == '+') {
    number.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Only the first point splits the text; a second one stays in the fraction and fails the digit
  // test below.
  const size_t point = text.find('.');
  number.whole = text.substr(0, point);
  number.fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const bool digitsOnly = std::all_of(number.whole.begin(), number.whole.end(), IsDigit) &&
                          std::all_of(number.fraction.begin(), number.fraction.end(), IsDigit);
  if (!digitsOnly || number.whole.size() + number.fraction.size() == 0) return std::nullopt;
  // For "000" the search finds nothing and the minimum removes the whole view, leaving it empty,
  // which reads as 0. Leading zeros thus do not count towards kMostWholeDigits.
  number.whole.remove_prefix(std::min(number.whole.find_first_not_of('0'), number.whole.size()));
  return number;
}

}  // namespace

DecimalSum::DecimalSum(int decimals) : decimals_(std::clamp(decimals, 0, kMostDecimals)) {}

DecimalSum::Added DecimalSum::add(std::string_view text) {
  const std::optional<NumberText> number = SplitNumber(text);
  if (!number) return Added::kNotANumber;
  if (number->whole.size() > kMostWholeDigits) return Added::kTooLarge;
  // Rounded here, once: the first digit past the sum's decimals decides.
  const std::string_view kept = number->fraction.substr(0, static_cast<size_t>(decimals_));
  // Scales a short fraction up to the sum's units: "1.5" in a sum of 2 decimals gives 5 * 10 = 50.
  Units fraction = DigitsValue(kept) * Pow10(decimals_ - static_cast<int>(kept.size()));
  if (number->fraction.size() > kept.size() && number->fraction[kept.size()] >= '5') ++fraction;
  Units whole = DigitsValue(number->whole);
  // Rounding up can fill the fraction: "0.999" with 2 decimals goes from 99 to 100 and becomes
  // 1.00. The sign is applied only afterwards, so halves move away from zero.
  if (fraction == Pow10(decimals_)) {
    fraction = 0;
    ++whole;
  }
  addParts(whole, fraction, number->negative);
  return Added::kAdded;
}

// Both fractions are below `one`, so a single carry or borrow restores the range. Taking 0.25 from
// 0 with 2 decimals gives fraction -25, then 75 with whole -1: a negative sum is stored as -1 +
// 0.75.
void DecimalSum::addParts(Units whole, Units fraction, bool negative) {
  const Units one = Pow10(decimals_);
  if (!negative) {
    whole_ += whole;
    fraction_ += fraction;
    if (fraction_ >= one) fraction_ -= one, ++whole_;
  } else {
    whole_ -= whole;
    fraction_ -= fraction;
    if (fraction_ < 0) fraction_ += one, --whole_;
  }
}

DecimalSum& DecimalSum::operator+=(const DecimalSum& other) {
  addParts(other.whole_, other.fraction_, false);
  return *this;
}

DecimalSum& DecimalSum::operator-=(const DecimalSum& other) {
  addParts(other.whole_, other.fraction_, true);
  return *this;
}

std::string DecimalSum::roundedText(int decimals) const {
  decimals = std::clamp(decimals, 0, decimals_);
  // The size of the sum: whole and fraction, both not negative.
  const bool negative = whole_ < 0;
  Units whole = negative ? -whole_ : whole_, fraction = fraction_;
  // Turns the stored form into a plain size: -1 and 75 become 0 and 25, that is 0.25.
  if (negative && fraction > 0) {
    whole -= 1;
    fraction = Pow10(decimals_) - fraction;
  }
  const Units dropped = Pow10(decimals_ - decimals);
  Units kept = fraction / dropped;
  // With no decimals dropped, `dropped` is 1, the remainder is 0 and nothing is rounded.
  if ((fraction % dropped) * 2 >= dropped) ++kept;
  if (kept == Pow10(decimals)) kept = 0, ++whole;
  // The sign goes when everything rounds to zero: -0.04 to one decimal is "0.0", not "-0.0".
  std::string text = (negative && (whole != 0 || kept != 0) ? "-" : "") + Digits(whole);
  if (decimals > 0) text += "." + Digits(kept, static_cast<size_t>(decimals));
  return text;
}

std::string DecimalSum::text() const { return roundedText(decimals_); }

Number DecimalSum::rounded(int decimals) const {
  decimals = std::clamp(decimals, 0, decimals_);
  // The rounding is already done in integers, so turning the text into a double is the only
  // inexact step.
  return Number{Val(roundedText(decimals)).value, decimals};
}

Number DecimalSum::total() const { return rounded(decimals_); }

}  // namespace rt
