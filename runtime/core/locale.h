#pragma once
// The user's number formatting, from the environment's numeric locale
// (LC_ALL, LC_NUMERIC, LANG).

#include <string>

namespace rt {

namespace localeitem {
constexpr int kDecimalSeparator = 3;
constexpr int kThousandsSeparator = 4;
}  // namespace localeitem

// The locale's text for `item`: the decimal separator (3) or the thousands
// separator (4). A locale that has no thousands separator (the C locale) gives
// ",", and one without a decimal separator "."; other items give "".
std::string LocaleItem(int item);

}  // namespace rt
