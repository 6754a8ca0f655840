/*
 * Checks the separators LocaleItem gives under the C locale and the empty text for an unknown
 * item.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include "runtime/core/locale.h"

namespace rt {
namespace {

TEST(Locale, SeparatorsOfTheCLocaleFallBackToPointAndComma) {
  const char* saved = getenv("LC_ALL");
  // The text is copied first, since setenv may invalidate the pointer from getenv.
  std::string previous = saved ? saved : "";
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(LocaleItem(localeitem::kDecimalSeparator), ".");
  EXPECT_EQ(LocaleItem(localeitem::kThousandsSeparator), ",");
  EXPECT_EQ(LocaleItem(99), "");
  if (saved) {
    setenv("LC_ALL", previous.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

}  // namespace
}  // namespace rt
