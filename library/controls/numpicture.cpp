/*
 * Turns a field's type, length and decimals into a picture of nines. Without grouping the nines
 * are returned as built; with it, the largest number they stand for is formatted with separators.
 */
#include "library/controls/numpicture.h"

#include <cmath>

#include "library/controls/librarydefaults.h"
#include "library/util/argument.h"
#include "library/util/numbers.h"
#include "runtime/core/array.h"
#include "runtime/core/locale.h"

namespace {

constexpr std::string_view kOp = "kpNumPict";
constexpr int kLocaleThousands = 4;

}  // namespace

std::string kpNumPict(const rt::Value& aStruct, const rt::Value& lSep) {
  if (!aStruct.isArray() || aStruct.array()->size() < 4) util::RaiseArgumentError(kOp, "not a structure row");
  const rt::Array& row = *aStruct.array();
  std::string type = util::TextArg(row.get(2), "", kOp);
  int length = static_cast<int>(util::NumberArg(row.get(3), 0, kOp));
  int decimals = static_cast<int>(util::NumberArg(row.get(4), 0, kOp));
  bool grouped = util::LogicalArg(lSep, false, kOp);
  std::string dsep = kpDecSep();

  bool fraction = (type == "N" || type == "n") && decimals > 0;
  // The separator takes one place of the length: 10 with 2 decimals leaves 7 whole places.
  // Decimals of a field that is not numeric are ignored.
  int whole = fraction ? length - decimals - 1 : length;
  std::string picture = std::string(std::max(0, whole), '9');
  if (fraction) picture += dsep + std::string(decimals, '9');
  if (!grouped) return picture;

  // The number the nines stand for, with the field's decimals.
  double nines = std::pow(10.0, std::max(0, whole)) - std::pow(10.0, fraction ? -decimals : 0);
  // For 7 whole places and 2 decimals this is 10^7 - 10^-2 = 9999999.99, so every digit place
  // shows a nine.
  rt::Value number(rt::Number{nines, fraction ? decimals : 0});
  return kpFixup(number, length, rt::LocaleItem(kLocaleThousands), dsep, "", true);
}
