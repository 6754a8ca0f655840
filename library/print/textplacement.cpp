// The engine's text placement: text at a row and column, at an angle,
// centred, fitted, right-aligned or as a number, with an optional box.
#include <algorithm>

#include "library/print/kpcprn3.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/text.h"
#include "runtime/os/console.h"

namespace {

constexpr int kSolidLine = 0;
constexpr int kDottedLine = 2;
constexpr int kAsciiWidth = 80;

struct AngleRow {
  double angle;
  double dx, dy;
};

// Angles clockwise from straight up the page onto the outline of a square.
constexpr AngleRow kAngles[] = {
    {0, 0, 50},      {15, 15, 50},    {30, 30, 50},    {45, 50, 50},    {60, 50, 30},    {75, 50, 15},
    {90, 50, 0},     {105, 50, -15},  {120, 50, -30},  {135, 50, -50},  {150, 30, -50},  {165, 15, -50},
    {180, 0, -50},   {195, -15, -50}, {210, -30, -50}, {225, -50, -50}, {240, -50, -30}, {255, -50, -15},
    {270, -50, 0},   {285, -50, 15},  {300, -50, 30},  {315, -50, 50},  {330, -30, 50},  {345, -15, 50},
};

// Builds an attribute array whose element `index` holds `value` and whose earlier elements are
// NIL: Attribute(4, v) gives {NIL, NIL, NIL, v}. `index` must be at least 1, because back() needs
// an element.
rt::Value Attribute(int index, const rt::Value& value) {
  std::vector<rt::Value> items(static_cast<size_t>(index));
  items.back() = value;
  return rt::Value(rt::NewArray(std::move(items)));
}

}  // namespace

std::array<double, 2> kpcPrn3::GetAnglePts(const rt::Value& nAngle) {
  if (nAngle.isNumber()) {
    for (const AngleRow& row : kAngles) {
      // The match is exact: 45 gives {50, 50}, while 50, 360 or a value that is no number ends at
      // {50, 0}, the same direction as 90.
      if (row.angle == nAngle.num()) return {row.dx, row.dy};
    }
  }
  return {50, 0};
}

// Horizontal distance from the left-top to the right-top corner of the text's box. It uses oPS at
// once, so callers test ready() first.
double kpcPrn3::TextWidth(const std::string& cText) const {
  const rt::Value box = oPS->queryTextBox(cText);
  return box.array()->get(3).array()->get(1).num() - box.array()->get(1).array()->get(1).num();
}

void kpcPrn3::TextBox(double nX, double nY, const std::string& cText, const rt::Value& cLineType) {
  if (!ready()) return;
  // A line type starting with D or d is dotted; NIL or other text is solid.
  const bool dotted = cLineType.isText() && rt::Upper(cLineType.text()).starts_with("D");
  const rt::Value kept = oPS->setAttrLine(Attribute(4, rt::Value(dotted ? kDottedLine : kSolidLine)));
  const rt::Value box = oPS->queryTextBox(cText);
  auto corner = [&](int i, int axis) { return box.array()->get(i).array()->get(axis).num() + (axis == 1 ? nX : nY); };
  // Corners: 1 left-top, 2 left-bottom, 3 right-top, 4 right-bottom.
  oPS->line(corner(1, 1), corner(1, 2), corner(3, 1), corner(3, 2));
  oPS->lineTo(corner(4, 1), corner(4, 2));
  oPS->lineTo(corner(2, 1), corner(2, 2));
  oPS->lineTo(corner(1, 1), corner(1, 2));
  oPS->setAttrLine(kept);
}

void kpcPrn3::PrLn(double nRow, double nCol, const std::string& cText, const rt::Value& lBox,
                   const rt::Value& cLineType) {
  if (lAscii) {
    rt::DevPos(static_cast<int>(nRow), static_cast<int>(nCol));
    rt::QQOut({rt::Value(cText)});
    return;
  }
  if (!ready()) return;
  const double y = Y(nRow);
  // Column 1 lies on the left margin; column 11 lies 10 * nLpt to its right.
  const double x = (nCol - 1) * nLpt + nLeftMar;
  if (lBox.logicalOr(false)) TextBox(x, y, cText, cLineType);
  oPS->stringAt(x, y, cText);
  qRow = nRow;
  nPtPos = x + static_cast<double>(cText.size()) * nQpt;
}

void kpcPrn3::PrPt(double nRow, double nCol, const std::string& cText, const rt::Value& nAngle,
                   const rt::Value& lBox, const rt::Value& cLineType) {
  if (lAscii || !ready()) return;
  const double y = Y(nRow);
  const double x = X(nCol);
  rt::Value kept;
  if (nAngle.isNumber()) {
    const auto [dx, dy] = GetAnglePts(nAngle);
    // The angle is set before the box is measured and drawn, so box and text use the same string
    // attributes. The earlier ones are kept to be put back after the text.
    kept = oPS->setAttrString(Attribute(5, rt::Value(rt::NewArray({rt::Value(dx), rt::Value(dy)}))));
  }
  if (lBox.logicalOr(false)) TextBox(x, y, cText, cLineType);
  oPS->stringAt(x, y, cText);
  qRow = nRow;
  if (nAngle.isNumber()) {
    oPS->setAttrString(kept);
    nPtPos = x;  // angled text does not advance the position
  } else {
    nPtPos = x + static_cast<double>(cText.size()) * nQpt;
  }
}

void kpcPrn3::PrCenter(double nRow, const std::string& cText, const rt::Value& lBox, const rt::Value& cLineType) {
  if (lAscii) {
    // Text of 21 characters gets 59 blanks, 29 before and 30 after. Text longer than the line gets
    // none; without max a negative pad would turn into a huge string length.
    const int pad = std::max(0, kAsciiWidth - static_cast<int>(cText.size()));
    rt::DevPos(static_cast<int>(nRow), 0);
    rt::QQOut({rt::Value(std::string(pad / 2, ' ') + cText + std::string(pad - pad / 2, ' '))});
    return;
  }
  if (!ready()) return;
  // Centres between nLeftMar and nPgWd: with 40, 600 and a text width of 100, x is 270 and the
  // text ends at 370, around the midpoint 320.
  const double x = (nPgWd + nLeftMar - TextWidth(cText)) / 2;
  const double y = Y(nRow);
  if (lBox.logicalOr(false)) TextBox(x, y, cText, cLineType);
  oPS->stringAt(x, y, cText);
  qRow = nRow;
  nPtPos = x + static_cast<double>(cText.size()) * nQpt;
}

void kpcPrn3::PrPtColCtr(double nRow, double nLCol, double nRCol, const std::string& cText) {
  if (lAscii || !ready()) return;
  const double xl = X(nLCol);
  // Text wider than the span gives a negative offset and overhangs both columns equally: a span of
  // 200 and a width of 260 give -30.
  const double off = ((X(nRCol) - xl) - TextWidth(cText)) / 2;
  oPS->stringAt(xl + off, Y(nRow), cText);
  qRow = nRow;
  nPtPos = xl + off + static_cast<double>(cText.size()) * nQpt;
}

// cText is a copy because characters are cut from its end, with a new measurement after each cut,
// until it fits. Text cut to nothing still sets qRow and nPtPos; a negative span changes neither.
void kpcPrn3::PrPtFit(double nRow, double nLCol, double nRCol, std::string cText) {
  if (lAscii || !ready()) return;
  const double xl = X(nLCol);
  const double span = X(nRCol) - xl;
  // Not even the empty text fits a negative span: draw nothing.
  if (span < 0) return;
  while (!cText.empty() && TextWidth(cText) > span) cText.pop_back();
  oPS->stringAt(xl, Y(nRow), cText);
  qRow = nRow;
  nPtPos = xl + static_cast<double>(cText.size()) * nQpt;
}

void kpcPrn3::PrPtNum(double nRow, double nCol, const std::string& cNumText) {
  if (lAscii || !ready()) return;
  const size_t n = cNumText.size();
  const std::string trimmed = rt::AllTrim(cNumText);
  const double x = X(nCol);
  // The field is as wide as n zeros, and the trimmed number ends at its right edge: at 6 units a
  // digit, "   42" has a field of 30 and a text of 12, so pad is 18.
  const double pad = TextWidth(std::string(n, '0')) - TextWidth(trimmed);
  oPS->stringAt(x + pad, Y(nRow), trimmed);
  qRow = nRow;
  nPtPos = x + static_cast<double>(n) * nQpt;
}

void kpcPrn3::PrPtRjust(double nRow, double nCol, const std::string& cText) {
  if (lAscii || !ready()) return;
  const double x = X(nCol);
  // nCol is the right edge, so the text starts its own width before it and nPtPos stays at the
  // edge.
  oPS->stringAt(x - TextWidth(cText), Y(nRow), cText);
  qRow = nRow;
  nPtPos = x;
}
