/*
 * Converts between the text grid and runtime pixels, flipping the vertical axis where pixels are
 * measured from the parent's bottom. Values stay doubles until pos and size round them. kpCalcWd
 * stands apart and sizes a field from its character count.
 */
#include "library/controls/gridcoords.h"

#include <cmath>

rt::gui::Point PixelRect::pos() const {
  return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

rt::gui::Size PixelRect::size() const {
  return {static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))};
}

PixelRect kpRc2px(double nRow, double nCol, double nRowHt, double nColWd, double parentHeight) {
  // Adding nRowHt gives the lower edge: row 2, one row high, in a parent 400 high has y = 400 - (2
  // + 1 - 1) * 20 = 360.
  return {(nCol - 1) * kColumnPixels, parentHeight - (nRow + nRowHt - 1) * kRowPixels,
          nColWd * kColumnPixels, nRowHt * kRowPixels};
}

PixelRect kpRc2px(double nRow, double nCol, double nRowHt, double nColWd,
                  const rt::gui::Window& oParent) {
  return kpRc2px(nRow, nCol, nRowHt, nColWd, oParent.currentSize().h);
}

GridRect kpPx2rc(const std::string& cCoords, double parentHeight, double nX, double nY, double nHt,
                 double nWd) {
  double row = cCoords == "llpx" ? (parentHeight - (nY + nHt)) / kRowPixels + 1
                                 : nY / kRowPixels + 1;
  return {row, nX / kColumnPixels + 1, nHt / kRowPixels, nWd / kColumnPixels};
}

GridRect kpPx2rc(const std::string& cCoords, const rt::gui::Window& oParent, double nX, double nY,
                 double nHt, double nWd) {
  double height = cCoords == "llpx" ? oParent.currentSize().h : 0;
  return kpPx2rc(cCoords, height, nX, nY, nHt, nWd);
}

bool IsPixelMode(const std::string& mode) { return mode.find("px") != std::string::npos; }

double kpCalcWd(double nBuf) {
  if (nBuf == 1) return 1.5;
  if (nBuf == 2) return 2.5;
  if (nBuf == 3) return nBuf * 1.1;
  struct Band {
    double upTo, factor;
  };
  static constexpr Band kBands[] = {{5, 1.0}, {7, 0.96}, {9, 0.94}, {12, 0.89}, {20, 0.85}, {40, 0.84}};
  // The first band that fits wins, so the limits must ascend: 8 characters pass 5 and 7, stop at 9
  // and give 8 * 0.94 = 7.52.
  for (const Band& band : kBands)
    if (nBuf <= band.upTo) return nBuf * band.factor;
  return nBuf * 0.82;
}
