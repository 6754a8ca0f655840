/*
 * Answers separator queries by opening the environment's numeric locale afresh on each call,
 * leaving the process's own locale untouched, with fixed text as the fallback.
 */
#include "runtime/core/locale.h"

#include <langinfo.h>
#include <locale.h>

namespace rt {
namespace {

// The environment's value of `item` of the numeric category; empty when unknown.
std::string numericInfo(nl_item item) {
  locale_t numeric = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (numeric == static_cast<locale_t>(0)) return {};
  // Copied into a string before freelocale, since the returned pointer may not outlive the locale
  // object.
  std::string value = nl_langinfo_l(item, numeric);
  freelocale(numeric);
  return value;
}

}  // namespace

std::string LocaleItem(int item) {
  switch (item) {
    case localeitem::kDecimalSeparator: {
      std::string separator = numericInfo(RADIXCHAR);
      return separator.empty() ? "." : separator;
    }
    case localeitem::kThousandsSeparator: {
      std::string separator = numericInfo(THOUSEP);
      return separator.empty() ? "," : separator;
    }
    default: return "";
  }
}

}  // namespace rt
