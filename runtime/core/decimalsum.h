#pragma once
// A sum of numbers kept exactly in a fixed count of decimals: each number is
// read from its decimal text as a numeric field holds it and rounded to those
// decimals once as it is added (halves away from zero), so ten 0.15 make
// 1.50 where adding doubles makes 1.4999..., and 0.4999999999995 in a field
// of 13 decimals stays below a half.

#include <string>
#include <string_view>

#include "runtime/core/value.h"

namespace rt {

class DecimalSum {
 public:
  // The most decimals a sum keeps; a sum asked for more keeps these.
  static constexpr int kMostDecimals = 36;

  // A sum of 0 kept in `decimals` places (held to 0 .. kMostDecimals).
  explicit DecimalSum(int decimals = 0);

  enum class Added { kAdded, kNotANumber, kTooLarge };
  // Adds the number `text` spells: blanks, then an optional sign, digits with
  // at most one point (at least one digit), then blanks; all blanks is 0.
  // kNotANumber for any other text (stars, letters, an exponent, "nan"), and
  // kTooLarge for a number not below 10^20 in size (past any numeric field);
  // both leave the sum unchanged. The sum stays exact over a billion additions.
  [[nodiscard]] Added add(std::string_view text);
  // Adds or takes away another sum. REQUIRES: both keep the same decimals.
  DecimalSum& operator+=(const DecimalSum& other);
  DecimalSum& operator-=(const DecimalSum& other);

  // The exact sum as text in its decimals: "-12.50".
  std::string text() const;
  // The exact sum rounded once to `decimals` places, never more than its own
  // (halves away from zero), as text: "1234567890123456789.5", every digit
  // that rounded() may lose.
  std::string roundedText(int decimals) const;
  // The sum carrying its decimals: the double nearest the exact decimal sum.
  Number total() const;
  // The exact sum rounded once to `decimals` places (halves away from zero),
  // as the double nearest that.
  Number rounded(int decimals) const;

  friend bool operator==(const DecimalSum&, const DecimalSum&) = default;

 private:
  __extension__ typedef __int128 Units;

  // The sum is whole_ + fraction_ / 10^decimals_, with 0 <= fraction_ < 10^decimals_.
  void addParts(Units whole, Units fraction, bool negative);

  Units whole_ = 0;
  Units fraction_ = 0;
  int decimals_ = 0;
};

}  // namespace rt
