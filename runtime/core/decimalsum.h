#pragma once
// A sum of numbers kept exactly in a fixed count of decimals: each number is
// rounded to those decimals once as it is added (halves away from zero, from
// its shortest decimal text, as Round rounds) and counted in units of
// 10^-decimals, so ten 0.15 make 1.50 where adding doubles makes 1.4999...

#include "runtime/core/value.h"

namespace rt {

class DecimalSum {
 public:
  // A sum of 0 kept in `decimals` places (held to 0 .. kMaxDecimals).
  explicit DecimalSum(int decimals = 0);

  // Adds `n` rounded to the sum's decimals. False, the sum unchanged, when
  // `n` is not finite or not below 10^20 in size (past any numeric field).
  // The sum stays exact over a billion such additions.
  bool add(const Number& n);
  // The sum carrying its decimals: the double nearest the exact decimal sum.
  Number total() const;

  friend bool operator==(const DecimalSum&, const DecimalSum&) = default;

 private:
  __extension__ typedef __int128 Units;

  Units units_ = 0;  // the sum in 10^-decimals_
  int decimals_ = 0;
};

}  // namespace rt
