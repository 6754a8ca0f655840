/*
 * Formats a value for display by a picture. Transform has ParsePicture split the picture into
 * function letters and a mask, then picks a formatter by the value's type. Texts and numbers are
 * laid out along the mask place by place, while logicals only look in it for a Y.
 */
#include "runtime/core/transform.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"

namespace rt {
namespace {

std::string formatText(const std::string& text, const PictureParts& p) {
  bool capitals = p.hasFunction('!');
  if (p.mask.empty()) return capitals ? Upper(text) : text;
  // With the mask "99-99", the text "1234" becomes "12-34" under R; without R the dash uses up the
  // "3" and the result is "12-4 ".
  bool insertLiterals = p.hasFunction('R');
  std::string out;
  size_t next = 0;  // next character of `text`
  for (char place : p.mask) {
    if (!IsTextPlace(place)) {
      out += place;
      if (!insertLiterals) ++next;  // the literal takes the character's place
      continue;
    }
    char c = next < text.size() ? text[next] : ' ';
    ++next;
    out += capitals || place == '!' ? Upper(std::string_view(&c, 1))[0] : c;
  }
  return out;
}

std::string formatNumber(const Number& n, const PictureParts& p) {
  if (std::none_of(p.mask.begin(), p.mask.end(), IsDigitPlace)) return Str(n);
  const std::string& mask = p.mask;
  size_t point = mask.find('.');
  size_t wholeEnd = point == std::string::npos ? mask.size() : point;
  int fractionPlaces = 0;
  for (size_t i = wholeEnd; i < mask.size(); ++i) fractionPlaces += IsDigitPlace(mask[i]);

  if (!std::isfinite(n.value)) return std::string(mask.size(), '*');
  std::string digits = FormatDecimal(std::fabs(n.value), fractionPlaces);
  // Tested on the rounded digits, so -0.001 in "9.99" shows "0.00" without a minus sign.
  bool negative = std::signbit(n.value) && digits.find_first_not_of("0.") != std::string::npos;
  size_t dot = digits.find('.');
  std::string whole = digits.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : digits.substr(dot + 1);
  bool wholePlaces = std::any_of(mask.begin(), mask.begin() + wholeEnd, IsDigitPlace);
  if (whole == "0" && !wholePlaces) whole.clear();  // ".99" shows ".50"

  std::string out = mask;
  // Whole part, right to left; a thousands mark shows only with digits left of it.
  size_t left = whole.size();  // digits not yet placed
  bool signPlaced = !negative;
  // For -1234.5 in "99,999.99" the digits 4, 3, 2 go in, the comma stays because the 1 is still to
  // come, and the first place takes the sign: "-1,234.50". With -123.5 no digit is left at the
  // comma, so the comma's place takes the sign: "  -123.50".
  for (size_t i = wholeEnd; i-- > 0;) {
    char place = mask[i];
    if (IsDigitPlace(place) || (place == ',' && left == 0)) {
      if (left > 0) {
        out[i] = whole[--left];
      } else if (!signPlaced) {
        out[i] = '-';
        signPlaced = true;
      } else {
        out[i] = ' ';
      }
    }
  }
  // The sign needs a place of its own: -1234 in "9999" gives "****".
  if (left > 0 || !signPlaced) return std::string(mask.size(), '*');
  // Fraction, left to right.
  size_t next = 0;
  for (size_t i = wholeEnd + 1; i < mask.size(); ++i) {
    if (IsDigitPlace(mask[i])) out[i] = next < fraction.size() ? fraction[next++] : '0';
  }
  return out;
}

std::string formatLogical(bool value, const PictureParts& p) {
  bool yesNo = p.mask.find_first_of("Yy") != std::string::npos;
  if (yesNo) return value ? "Y" : "N";
  return value ? "T" : "F";
}

}  // namespace

std::string Transform(const Value& value, std::string_view picture) {
  PictureParts p = ParsePicture(picture);
  switch (value.type()) {
    case Value::Type::Text: return formatText(value.text(), p);
    case Value::Type::Number: return formatNumber(value.numberParts(), p);
    case Value::Type::Date: return DToC(value.date());
    case Value::Type::Logical: return formatLogical(value.logical(), p);
    default: return "";
  }
}

}  // namespace rt
