// The engine's boxes, frames and bars, and the fill densities they use: a
// grey level, a named pattern in black on white, or a named pattern in the
// caller's colours.
#include <algorithm>
#include <optional>

#include "library/print/kpcprn3.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/text.h"

namespace {

constexpr long long kBlack = -1;
constexpr long long kWhite = -2;
// PrBox falls back to this when a fill name is not in aFills; setDens falls back to solid instead.
constexpr int kHollow = 65536;
constexpr int kSolid = 0;
constexpr int kFill = 1, kOutline = 2, kOutlineFill = 3;
constexpr double kBoxDrop = 9;  // box and frame tops lie this far below the row above
constexpr double kBarDrop = 7;  // bars likewise

// Repeats one level in three bytes above a base of 2^24. The level is clamped to 0..255 and its
// fraction dropped: 255 gives 16777216 + 255 * 65793 = 33554431.
long long Grey(double level) {
  const auto c = static_cast<long long>(std::clamp(level, 0.0, 255.0));
  return 16777216 + c + 256 * c + 65536 * c;
}

rt::Value PatternAttr(int pattern) {
  return rt::Value(rt::NewArray({rt::Value(), rt::Value(), rt::Value(), rt::Value(), rt::Value(pattern)}));
}

// The colours in force, put back when the drawing is done.
class KeptColors {
 public:
  // Calls setColor with NIL to get the current pair, which the destructor reads as elements 1 and
  // 2.
  explicit KeptColors(rt::GuiPresSpace& ps) : ps_(ps), colors_(ps.setColor(rt::Value())) {}
  // The area pattern is set to solid, not to whatever was in force before; only the colours return
  // to their earlier values.
  ~KeptColors() {
    ps_.setAttrArea(PatternAttr(kSolid));
    ps_.setColor(colors_.array()->get(1), colors_.array()->get(2));
  }

 private:
  rt::GuiPresSpace& ps_;
  rt::Value colors_;
};

}  // namespace

namespace {

// Only the wanted name is upper-cased, so entries in the table must be in capitals to be found.
// The first match wins; a value that is not a text finds nothing.
std::optional<int> FindFill(const std::vector<std::pair<std::string, int>>& fills, const rt::Value& name) {
  if (!name.isText()) return std::nullopt;
  const std::string wanted = rt::Upper(name.text());
  for (const auto& [fillName, code] : fills) {
    if (fillName == wanted) return code;
  }
  return std::nullopt;
}

}  // namespace

// The colours and pattern stay in force after the call, so the drawing methods here hold a
// KeptColors before calling it. An unknown pattern name on its own ends in the fallback grey,
// drawn solid.
void kpcPrn3::setDens(const rt::Value& xDens, const rt::Value& nDef) {
  if (!ready()) return;
  // Without a fallback grey the callers' own default applies.
  const double fallback = nDef.numOr(17);
  int pattern = kSolid;
  if (xDens.isNumber()) {
    // Both limits are exclusive: 17 is used as given, while 16 or 256 gives the fallback.
    const double g = xDens.num() > 16 && xDens.num() < 256 ? xDens.num() : fallback;
    oPS->setColor(rt::Value(Grey(g)));
  } else if (const auto found = FindFill(aFills, xDens)) {
    pattern = *found;
    oPS->setColor(rt::Value(kBlack), rt::Value(kWhite));
  } else if (xDens.isArray()) {
    // The array form is {{foreground, background}, pattern name}; an unknown name fills solid in
    // the caller's colours.
    pattern = FindFill(aFills, xDens.array()->get(2)).value_or(kSolid);
    const rt::Value colors = xDens.array()->get(1);
    oPS->setColor(colors.isArray() ? colors.array()->get(1) : rt::Value(),
                  colors.isArray() ? colors.array()->get(2) : rt::Value());
  } else {
    oPS->setColor(rt::Value(Grey(fallback)));
  }
  oPS->setAttrArea(PatternAttr(pattern));
}

// Settles mode, line type, pattern and colours first, then draws the rectangle once, or twice for
// a grey box with an outline. KeptColors puts the colours back on return.
void kpcPrn3::PrBox(double nRow, double nCol, double nRowHtRows, double nColWd, const rt::Value& cType,
                    const rt::Value& xFillDens, const rt::Value& xBorder, const rt::Value& aCorners,
                    const rt::Value& nXadj, const rt::Value& nYadj) {
  RT_PROC("kpcPrn3:PrBox");
  if (!ready()) return;
  KeptColors kept(*oPS);
  const rt::Value corners = aCorners.isArray() ? aCorners : rt::Value(rt::NewArray({rt::Value(0), rt::Value(0)}));
  const rt::Value fillDens = xFillDens.isNil() ? rt::Value(240) : xFillDens;
  int mode = kOutline;
  if (cType.isText()) {
    const std::string type = rt::Upper(cType.text());
    // NIL and any unrecognised type draw an outline only, in which case xFillDens has no effect.
    mode = type == "FILL" ? kFill : type == "OUTLINEFILL" ? kOutlineFill : kOutline;
  }
  if (mode != kFill) {
    int lineType = 0;
    if (xBorder.isText() && rt::Upper(xBorder.text()) == "DOT") lineType = 2;
    if (xBorder.isNumber()) lineType = xBorder.intOr(0);
    oPS->setAttrLine(rt::Value(rt::NewArray({rt::Value(), rt::Value(), rt::Value(), rt::Value(lineType)})));
  }
  // Remembers how the fill was given, because that decides whether the border needs a second pass.
  enum class Kind { Named, Grey, Colour } kind = Kind::Named;
  rt::Value fg(kBlack), bg(kWhite);
  if (mode != kOutline) {
    int pattern = kHollow;
    if (fillDens.isText()) {
      pattern = FindFill(aFills, fillDens).value_or(kHollow);
    } else if (fillDens.isNumber()) {
      pattern = kSolid;
      kind = Kind::Grey;
      // Unlike setDens, this takes the whole range 0 to 255, so a level of 10 stays 10 instead of
      // turning into the default grey.
      fg = rt::Value(Grey(fillDens.num()));
    } else if (fillDens.isArray()) {
      pattern = FindFill(aFills, fillDens.array()->get(2)).value_or(kSolid);
      kind = Kind::Colour;
      const rt::Value colors = fillDens.array()->get(1);
      if (colors.isArray()) {
        fg = colors.array()->get(1);
        bg = colors.array()->get(2);
      }
    }
    oPS->setAttrArea(PatternAttr(pattern));
  }
  // y grows upwards, so the drop is subtracted and a positive nYadj raises the box. With nPgHt
  // 2700, no top margin and nRowHt 43, row 3 gives 2700 - 86 - 9 = 2605.
  const double top = Y(nRow - 1) - kBoxDrop + nYadj.numOr(0);
  const double left = X(nCol) + nXadj.numOr(0);
  const double height = nRowHtRows * nRowHt;
  const double width = nColWd * nPt;
  const double rx = corners.array()->get(1).numOr(0), ry = corners.array()->get(2).numOr(0);
  oPS->setColor(fg, bg);
  oPS->box(left, top - height, left + width, top, mode, rx, ry);
  // The first pass used the grey for the whole figure. A named pattern was already drawn in black
  // on white, and a colour box keeps its caller's colours, so neither is drawn again.
  if (mode == kOutlineFill && kind == Kind::Grey) {
    // A grey box gets a black border.
    oPS->setColor(rt::Value(kBlack), rt::Value(kWhite));
    oPS->box(left, top - height, left + width, top, kOutline, rx, ry);
  }
}

void kpcPrn3::fillBar(double nRow, double nCol, double width, double height, const rt::Value& xDens,
                      const rt::Value& nXadj, const rt::Value& nYadj) {
  if (!ready()) return;
  KeptColors kept(*oPS);
  setDens(xDens.isNil() ? rt::Value(17) : xDens, rt::Value(17));
  const double top = Y(nRow - 1) - kBarDrop + nYadj.numOr(0);
  const double left = X(nCol) + nXadj.numOr(0);
  oPS->box(left, top - height, left + width, top, kFill);
}

void kpcPrn3::PrHbar(double nRow, double nCol, double nColWd, const rt::Value& nThk, const rt::Value& xDens,
                     const rt::Value& nXadj, const rt::Value& nYadj) {
  // The length is in columns but the thickness in 0.1 mm: 10 columns at the default pitch make a
  // bar 203.2 long and, by default, 1 thick.
  fillBar(nRow, nCol, nColWd * nPt, nThk.numOr(1), xDens, nXadj, nYadj);
}

void kpcPrn3::PrVbar(double nRow, double nCol, double nRowHtRows, const rt::Value& nThk, const rt::Value& xDens,
                     const rt::Value& nXadj, const rt::Value& nYadj) {
  fillBar(nRow, nCol, nThk.numOr(1), nRowHtRows * nRowHt, xDens, nXadj, nYadj);
}

// Draws the border as four filled bars, then the shadow, then the interior. Each setDens call
// governs the boxes after it, so a density must be set just before its part is drawn.
void kpcPrn3::PrFrame(double nRow, double nCol, double nRowHtRows, double nColWd, const rt::Value& nThk,
                      const rt::Value& xFrDens, const rt::Value& aFill, const rt::Value& aShadow,
                      const rt::Value& nCrad, const rt::Value& nXadj, const rt::Value& nYadj) {
  RT_PROC("kpcPrn3:PrFrame");
  if (!ready()) return;
  KeptColors kept(*oPS);
  const double thk = nThk.numOr(1);
  const double radius = nCrad.numOr(0);
  setDens(xFrDens.isNil() ? rt::Value(17) : xFrDens, rt::Value(17));
  const double h = nRowHtRows * nRowHt;
  const double wd = nColWd * nPt;
  // The bottom edge, equal to Y(nRow - 1) - h - kBoxDrop + nYadj, so a frame lines up with a PrBox
  // of the same row and height.
  const double b = nPgHt - ((nRow - 1) * nRowHt + h + nTopMar) - kBoxDrop + nYadj.numOr(0);
  const double l = X(nCol) + nXadj.numOr(0);
  const double r = l + wd;
  oPS->box(l, b, l + thk, b + h, kFill, radius, radius);
  oPS->box(r - thk, b, r, b + h, kFill, radius, radius);
  oPS->box(l, b + h - thk, r, b + h, kFill, radius, radius);
  oPS->box(l, b, r, b + thk, kFill, radius, radius);
  auto element = [](const rt::Value& a, size_t i) { return a.isArray() ? a.array()->get(i) : rt::Value(); };
  auto count = [](const rt::Value& a) { return a.isArray() ? a.array()->items.size() : 0; };
  // aShadow is {on, density, size}; anything but an array reads as NIL here and gives no shadow.
  if (element(aShadow, 1).logicalOr(false)) {
    if (count(aShadow) > 1) {
      setDens(element(aShadow, 2), rt::Value(235));
    } else {
      setDens(rt::Value(235));
    }
    // The size defaults to 12. With l 100, r 300, b 1000 and h 200, the lower strip covers x 112
    // to 312 and y 987 to 999, the right one x 301 to 313 and y 988 to 1188, both one unit clear
    // of the frame.
    const double s = element(aShadow, 3).isNumber() ? element(aShadow, 3).num() : 12;
    oPS->box(l + s, b - s - 1, l + s + wd, b - 1, kFill);
    oPS->box(r + 1, b - s, r + 1 + s, b - s + h, kFill);
  }
  if (element(aFill, 1).logicalOr(false)) {
    setDens(count(aFill) > 1 ? element(aFill, 2) : rt::Value(240), rt::Value(240));
    // Inset by the thickness on all four sides so the fill does not cover the bars: with l 100, r
    // 300 and thk 5 it runs from 105 to 295.
    oPS->box(l + thk, b + thk, l + thk + wd - 2 * thk, b + thk + h - 2 * thk, kFill);
  }
}
