/*
 * Turns runtime numbers into plain or grouped text, English words and ordinals, and adds a parity
 * test and a shared pseudo-random draw. The text functions build on rt::NumText, so they show the
 * decimals the value carries. kpNum2Txt sends the truncated value through wholeWords, which
 * settles sign and range before the recursive words runs, and takes the fraction from the text.
 * Only kpRandom keeps state between calls: one seed under a mutex.
 */
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <string>

#include "library/util/argument.h"
#include "library/util/numbers.h"
#include "runtime/core/callstack.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"

namespace {

const rt::Number& numberArg(const rt::Value& v, std::string_view operation) {
  if (!v.isNumber()) util::RaiseArgumentError(operation, "Argument error: number expected");
  return v.numberParts();
}

// Inserts `separator` into the integer part of `text` (its first `integerLength`
// bytes) before the last 3, 6 and 9 digits, each step only when the one before
// it applied. Returns the number of separators inserted.
int groupThousands(std::string& text, size_t integerLength, const std::string& separator) {
  int inserted = 0;
  // Separators go in from right to left, so offsets counted from the original integerLength stay
  // right: "1234567.5" becomes "1234,567.5", then "1,234,567.5", and 2 is returned.
  for (size_t digits = 3; digits <= 9 && integerLength > digits; digits += 3) {
    text.insert(integerLength - digits, separator);
    ++inserted;
  }
  return inserted;
}

std::string rightmost(const std::string& text, long width) {
  if (width <= 0) return {};
  if (static_cast<size_t>(width) >= text.size()) return text;
  return text.substr(text.size() - static_cast<size_t>(width));
}

// Reads one entry of a table with fixed-width entries: index 3 at width 5 starts at byte 15,
// "Three". Changing the padding of one entry shifts all that follow.
std::string slot(std::string_view table, size_t width, int64_t index) {
  return rt::Trim(table.substr(static_cast<size_t>(index) * width, width));
}

// The words of a whole number from 0 to below one million million; each group
// ends with a blank.
std::string words(int64_t n) {
  struct Scale {
    int64_t unit;
    const char* name;
  };
  static constexpr Scale kScales[] = {
      {1'000'000'000, "Billion"}, {1'000'000, "Million"}, {1'000, "Thousand"}};
  static constexpr const char* kTens[] = {"Twenty", "Thirty",  "Forty",  "Fifty",
                                          "Sixty",  "Seventy", "Eighty", "Ninety"};
  if (n < 11) return slot("Zero One  Two  ThreeFour Five Six  SevenEightNine Ten  ", 5, n) + " ";
  if (n < 20)
    return slot("Eleven   Twelve   Thirteen Fourteen Fifteen  Sixteen  SeventeenEighteen Nineteen ",
                9, n - 11) + " ";
  if (n < 100) return std::string(kTens[n / 10 - 2]) + (n % 10 ? "-" + words(n % 10) : " ");
  if (n < 1000) return words(n / 100) + "Hundred" + (n % 100 ? " " + words(n % 100) : " ");
  // The largest scale comes first, so the quotient stays below 1000; 1005 gives "One Thousand,
  // Five ".
  for (const Scale& scale : kScales) {
    if (n >= scale.unit) {
      int64_t rest = n % scale.unit;
      return words(n / scale.unit) + scale.name + (rest ? ", " + words(rest) : " ");
    }
  }
  return {};  // not reached: n >= 1000 meets a scale
}

// The words of any whole number: "- " before a negative one, "***" from one
// million million on (and for what is no number). Tested as a double, as it
// may exceed a 64-bit integer.
std::string wholeWords(double whole) {
  if (whole < 0) return "- " + wholeWords(-whole);
  // Written as a negated test so that NaN, which fails every comparison, also ends here and never
  // reaches the integer cast.
  if (!(whole < 1e12)) return "***";
  return words(static_cast<int64_t>(whole));
}

// The suffix of a whole number >= 1, taken from its last two digits.
std::string ordinalSuffix(double whole) {
  // fmod cuts the value down before the cast, so a number too large for an int still works; 111
  // leaves 11 and takes "th".
  auto lastTwo = static_cast<int>(std::fmod(whole, 100));
  int last = lastTwo % 10;
  if ((lastTwo >= 11 && lastTwo <= 13) || last == 0 || last >= 4) return "th";
  return std::string("stndrd").substr(static_cast<size_t>(last - 1) * 2, 2);
}

}  // namespace

std::string kpStrnum(const rt::Value& n, const rt::Value& nDecimals) {
  RT_PROC("kpStrnum");
  const rt::Number& number = numberArg(n, "kpStrnum");
  if (nDecimals.isNil()) return rt::NumText(number);
  int decimals = static_cast<int>(util::NumberArg(nDecimals, 0, "kpStrnum"));
  return rt::NumText(rt::Round(number, decimals));
}

std::string kpFixup(const rt::Value& nNum, const rt::Value& nSize, const rt::Value& cKsep,
                    const rt::Value& cDsep, const rt::Value& cCur, const rt::Value& lIncrLen) {
  RT_PROC("kpFixup");
  constexpr std::string_view kOp = "kpFixup";
  std::string text = rt::NumText(numberArg(nNum, kOp));
  long size = static_cast<long>(util::NumberArg(nSize, 0, kOp));
  std::string thousands = util::TextArg(cKsep, ",", kOp);
  std::string decimalMark = util::TextArg(cDsep, ".", kOp);
  std::string currency = util::TextArg(cCur, "", kOp);
  bool growWidth = util::LogicalArg(lIncrLen, false, kOp);

  size_t minus = text.find('-');
  bool negative = minus != std::string::npos;
  // The sign must not count as a digit: with it, "-123456" would be 7 long and get a separator
  // right after the minus.
  if (negative) text.erase(0, 1);
  size_t mark = decimalMark.empty() ? std::string::npos : text.find(decimalMark);
  size_t integerLength = mark == std::string::npos ? text.size() : mark;
  int separators = groupThousands(text, integerLength, thousands);
  if (growWidth) size += separators;
  if (negative) text.insert(0, "-");
  text.insert(0, currency);
  if (size == 0) return rt::AllTrim(text);
  // Size 8 puts three blanks before "1,234"; size 3 leaves "234".
  return rightmost(std::string(20, ' ') + text, size);
}

std::string kpNum2Txt(const rt::Value& nNum) {
  RT_PROC("kpNum2Txt");
  const rt::Number& number = numberArg(nNum, "kpNum2Txt");
  std::string text = rt::NumText(number);
  std::string result = wholeWords(std::trunc(number.value));
  size_t point = text.find('.');
  if (point != std::string::npos && result != "***") {
    // The denominator gets one zero for each decimal written, so 12.05 gives "Twelve and 05/100".
    std::string fraction = text.substr(point + 1);
    result += "and " + fraction + "/1" + std::string(fraction.size(), '0');
  }
  return result;
}

rt::Value kpNumPos(const rt::Value& nInt) {
  RT_PROC("kpNumPos");
  if (!nInt.isNumber() || !(nInt.num() > 0)) return {};
  return rt::NumText(nInt.numberParts()) + ordinalSuffix(std::trunc(nInt.num()));
}

bool kpIsEven(const rt::Value& n) {
  RT_PROC("kpIsEven");
  double value = numberArg(n, "kpIsEven").value;
  if (value == 0) return false;
  // 7 halves to 3.5 and 2.5 to 1.25, so both fail; -4 halves to -2 and passes.
  return std::trunc(value / 2) == value / 2;
}

int64_t kpRandom(const rt::Value& nMax) {
  RT_PROC("kpRandom");
  constexpr double kStart = 0.987654321;
  static std::mutex mutex;
  static double seed = kStart;
  double max = util::NumberArg(nMax, 99999, "kpRandom");
  double drawn;
  {
    std::lock_guard lock(mutex);
    // A seed still at its start value marks the first draw; the recurrence below then moves it on.
    if (seed == kStart) {
      std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      seed += local.tm_sec / 100.0;
    }
    seed = (seed * 123456789 + 1) / 10000;
    // Keeping only the fraction holds the seed from 0 to below 1, so the product with a positive
    // max stays below max.
    seed -= std::trunc(seed);
    drawn = seed;
  }
  return static_cast<int64_t>(std::trunc(drawn * max));
}
