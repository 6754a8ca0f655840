#pragma once
// What tests fix so that their output (golden files above all) is the same on
// every machine and at every hour: the clock, the user name, the host name and
// the caption height.
//
// Only the tests' support library (tests/support/seams.h) can fix them: it
// defines TestSeamValues(), which the program declares weak and never
// defines, so in the program every seam is empty and the machine answers.
// No setting, variable or argument reaches them from outside.

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/core/date.h"

namespace rt::seams {

// A frozen local clock.
struct FixedClock {
  Date date;
  int32_t hundredths = 0;  // since local midnight
};

struct Values {
  std::optional<FixedClock> clock;
  std::optional<std::string> userName;
  std::optional<std::string> hostName;
  std::optional<int> captionHeight;
};

// The values fixed now; all empty in the program. Safe from any thread.
Values Current();

// Defined by the tests' support library only: copies the fixed values to `out`.
void TestSeamValues(Values& out) __attribute__((weak));

}  // namespace rt::seams
