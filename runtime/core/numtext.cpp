#include "runtime/core/numtext.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace rt {
namespace {

// A finite double as decimal digits: the shortest fixed text that reads back as it.
struct Decimal {
  bool negative = false;
  std::string whole;     // at least one digit, no leading zeros but "0"
  std::string fraction;  // may be empty
};

Decimal toDecimal(double value) {
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                 std::chars_format::fixed);
  std::string_view text(buffer, ec == std::errc() ? end - buffer : 0);
  Decimal d;
  d.negative = value < 0;  // a negative zero shows no sign
  size_t point = text.find('.');
  d.whole = std::string(text.substr(0, point));
  if (point != std::string_view::npos) d.fraction = std::string(text.substr(point + 1));
  if (d.whole.empty()) d.whole = "0";
  return d;
}

// Adds one unit in the last place of `digits`; may add a leading digit.
void incrementDigits(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

bool allZeros(std::string_view digits) {
  return digits.find_first_not_of('0') == std::string_view::npos;
}

// Rounds half away from zero to `places` decimals (negative: left of the point).
// Leaves whole digits and exactly max(places, 0) fraction digits.
Decimal roundDecimal(Decimal d, int places) {
  std::string digits = d.whole + d.fraction;
  int wholeLen = static_cast<int>(d.whole.size());
  int keep = wholeLen + places;  // digits of `digits` that stay significant
  if (places >= 0 && places >= static_cast<int>(d.fraction.size())) {
    d.fraction.append(places - d.fraction.size(), '0');
    return d;
  }
  bool roundUp = keep >= 0 && keep < static_cast<int>(digits.size()) && digits[keep] >= '5';
  std::string kept = keep > 0 ? digits.substr(0, keep) : std::string();
  if (roundUp) {
    if (kept.empty()) {  // rounds up to the next power of ten above every digit
      kept = "0";
      ++wholeLen;
    }
    size_t before = kept.size();
    incrementDigits(kept);
    wholeLen += static_cast<int>(kept.size() - before);
  }
  Decimal out;
  out.negative = d.negative;
  if (places >= 0) {
    out.whole = kept.substr(0, wholeLen);
    out.fraction = kept.substr(wholeLen);
  } else {
    // Whole digits rounded away become zeros.
    out.whole = kept + std::string(std::max(0, wholeLen - static_cast<int>(kept.size())), '0');
  }
  size_t firstNonZero = out.whole.find_first_not_of('0');
  out.whole = firstNonZero == std::string::npos ? "0" : out.whole.substr(firstNonZero);
  if (out.whole == "0" && allZeros(out.fraction)) out.negative = false;  // no "-0.00"
  return out;
}

std::string toText(const Decimal& d) {
  std::string text = d.negative ? "-" : "";
  text += d.whole;
  if (!d.fraction.empty()) text += "." + d.fraction;
  return text;
}

// The number `text` begins with, as from_chars reads it; one past a double's
// range, which from_chars leaves unread, as strtod gives it in the "C" locale:
// an infinity of its sign when too large, 0 or nearly when too small.
double toDouble(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc::result_out_of_range) return value;
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return strtod_l(std::string(text.data(), end).c_str(), nullptr, cLocale);
}

int clampDecimals(int decimals) { return std::clamp(decimals, 0, kMaxDecimals); }

std::string padLeft(std::string text, int width) {
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

int defaultWidth(int decimals) {
  return decimals > 0 ? kDefaultWholeWidth + 1 + decimals : kDefaultWholeWidth;
}

}  // namespace

std::string FormatDecimal(double value, int decimals) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : value > 0 ? "Inf" : "-Inf";
  return toText(roundDecimal(toDecimal(value), decimals));
}

Number Round(const Number& n, int decimals) {
  if (!std::isfinite(n.value)) return Number{n.value, clampDecimals(decimals)};
  return Number{toDouble(FormatDecimal(n.value, decimals)), clampDecimals(decimals)};
}

Number Int(const Number& n) { return Number{std::trunc(n.value) + 0.0, 0}; }

std::string Str(const Number& n) {
  int decimals = clampDecimals(n.decimals);
  return padLeft(FormatDecimal(n.value, decimals), defaultWidth(decimals));
}

std::string Str(const Number& n, int width) { return Str(n, width, 0); }

std::string Str(const Number& n, int width, int decimals) {
  decimals = clampDecimals(decimals);
  if (width <= 0) return Str(Number{n.value, decimals});
  std::string text = std::isfinite(n.value) ? FormatDecimal(n.value, decimals) : std::string();
  if (text.empty() || static_cast<int>(text.size()) > width) return std::string(width, '*');
  return padLeft(std::move(text), width);
}

std::string StrZero(const Number& n, int width, int decimals) {
  std::string text = Str(n, width, decimals);
  if (text.find('*') != std::string::npos) return text;
  size_t first = text.find_first_not_of(' ');
  bool negative = text[first] == '-';
  std::string zeros(first, '0');
  if (negative) return "-" + zeros + text.substr(first + 1);
  return zeros + text.substr(first);
}

std::string NumText(const Number& n) { return FormatDecimal(n.value, clampDecimals(n.decimals)); }

Number Val(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return Number{};
  std::string number;
  if (text[i] == '-' || text[i] == '+') number += text[i++];
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  int digits = 0;
  for (; i < text.size() && isDigit(text[i]); ++i, ++digits) number += text[i];
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && isDigit(text[i])) {
      number += text[i++];
      ++decimals;
    }
  }
  if (digits + decimals == 0) return Number{};
  if (number[0] == '+') number.erase(0, 1);
  if (number.back() == '.') number.pop_back();
  return Number{toDouble(number) + 0.0, clampDecimals(decimals)};
}

double ReadDouble(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // from_chars takes a sign of its own, which strtod would not after one.
  if (i == text.size() || text[i] == '-') return 0;
  const double value = toDouble(text.substr(i));
  return negative ? -value : value;
}

}  // namespace rt
