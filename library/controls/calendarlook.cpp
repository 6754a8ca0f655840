/*
 * Turns loosely typed size and colour settings into usable ones, with a fallback for unusable
 * input. A size number selects a row of a constant table, returned by reference and valid for the
 * whole run. A colour setting is either an array of the right shape, handed straight back, or a
 * name looked up in the scheme table and built into a new nested array.
 */
#include "library/controls/calendarlook.h"

#include <string>

#include "runtime/core/array.h"
#include "runtime/core/text.h"

namespace {

// Row order is the size number, 1 to 5. The values are matched to CalendarSize by position, so a
// change to its member order must be made here too.
constexpr CalendarSize kSizes[] = {
    {5.5, 12.9, "6.Arial", "7.Arial", "6.Arial", "6.Arial", "7.Arial Bold",
     6.0, 3.8, 0.9, 1.65, 17, 0.25, 0.25, 1.25, 2.4, 1.5, 1.71, 0.55, 1.7},
    {6.35, 14.5, "7.Arial", "8.Arial", "7.Arial", "7.Arial", "8.Arial",
     6.85, 4.2, 1.0, 1.96, 19, 0.15, 0.35, 1.3, 2.5, 1.6, 1.91, 0.656, 1.9},
    {7.35, 16.3, "8.Arial", "9.Arial", "8.Arial", "8.Arial", "8.Arial",
     7.6, 4.6, 1.1, 1.96, 21, 0.25, 0.35, 1.35, 2.7, 1.8, 2.11, 0.75, 2.1},
    {8.05, 18.4, "9.Arial", "10.Arial", "9.Arial", "8.5.Arial", "9.Arial Bold",
     8.6, 5.3, 1.15, 2.1, 22, 0.35, 0.45, 1.35, 2.7, 1.8, 2.41, 0.85, 2.4},
    {9.15, 20.5, "10.Arial", "11.Arial", "10.Arial", "10.Arial", "10.Arial Bold",
     10.1, 5.35, 1.2, 2.3, 23, 0.55, 0.45, 1.35, 2.75, 1.8, 2.71, 1.0, 2.7},
};

// Red is the lowest byte and blue the highest. The added 2^24 sets a bit above all three, so black
// is 16777216 and not 0.
constexpr long long Rgb(int r, int g, int b) { return 16777216LL + r + g * 256LL + b * 65536LL; }

constexpr long long kBlack = 16777216, kWhite = 33554431;
// The same values as Rgb(212, 208, 200), Rgb(0, 0, 255) and Rgb(0, 0, 128).
constexpr long long kGrey = 29937876, kBlue = 33488896, kNavy = 25165824;

struct Pair {
  long long fg, bg;
};
struct Scheme {
  const char* name;
  Pair pairs[7];
};

// GRAY must stay first, because CalendarColors falls back to entry 0. Names must be upper case, as
// the requested name is upper-cased before the comparison.
const Scheme kSchemes[] = {
    {"GRAY", {{kBlack, kGrey}, {kBlack, kGrey}, {kWhite, kBlue}, {kBlack, kWhite},
              {kWhite, kBlue}, {kNavy, kGrey}, {kBlack, kWhite}}},
    {"FOREST", {{Rgb(240, 231, 166), Rgb(46, 100, 6)}, {Rgb(240, 231, 166), Rgb(46, 100, 6)},
                {kBlack, Rgb(227, 207, 64)}, {kBlack, Rgb(240, 231, 166)},
                {kWhite, Rgb(227, 207, 64)}, {Rgb(46, 100, 6), Rgb(240, 231, 166)},
                {kBlack, Rgb(240, 231, 166)}}},
    {"OCEAN", {{kWhite, Rgb(15, 87, 159)}, {kWhite, Rgb(15, 87, 159)},
               {kWhite, Rgb(86, 163, 239)}, {kNavy, Rgb(191, 220, 249)},
               {kWhite, Rgb(86, 163, 239)}, {kNavy, Rgb(191, 220, 249)},
               {kNavy, Rgb(191, 220, 249)}}},
    {"SKY", {{kBlack, Rgb(191, 220, 249)}, {kBlack, Rgb(191, 220, 249)},
             {kWhite, Rgb(86, 163, 239)}, {kBlack, kWhite}, {kWhite, Rgb(86, 163, 239)},
             {kBlack, Rgb(191, 220, 249)}, {kBlack, kWhite}}},
    {"WHEAT", {{kBlack, Rgb(240, 231, 166)}, {kBlack, Rgb(240, 231, 166)},
               {kWhite, Rgb(227, 207, 64)}, {kBlack, kWhite}, {kWhite, Rgb(227, 207, 64)},
               {kBlack, Rgb(240, 231, 166)}, {kBlack, kWhite}}},
};

// The result has the shape IsSevenPairs accepts, so it can be passed to CalendarColors again and
// comes back unchanged.
rt::Value SchemeValue(const Scheme& scheme) {
  rt::ArrayPtr pairs = rt::NewArray();
  for (const Pair& p : scheme.pairs) pairs->items.push_back(rt::NewArray({p.fg, p.bg}));
  return pairs;
}

// Tests the shape only; the types of the two entries in a pair are not looked at.
bool IsSevenPairs(const rt::Value& xColors) {
  if (!xColors.isArray() || xColors.array()->size() != 7) return false;
  for (const rt::Value& pair : xColors.array()->items)
    if (!pair.isArray() || pair.array()->size() != 2) return false;
  return true;
}

}  // namespace

const CalendarSize& CalendarSizeRow(const rt::Value& nSize) {
  const int n = nSize.isNumber() ? nSize.intOr(3) : 3;
  // Out-of-range numbers become 3 before the shift to a zero-based index, so 6 selects kSizes[2].
  return kSizes[(n >= 1 && n <= 5 ? n : 3) - 1];
}

rt::Value CalendarColors(const rt::Value& xColors) {
  if (IsSevenPairs(xColors)) return xColors;
  const std::string name = rt::Upper(xColors.textOr("GRAY"));
  for (const Scheme& scheme : kSchemes)
    if (name == scheme.name) return SchemeValue(scheme);
  return SchemeValue(kSchemes[0]);
}
