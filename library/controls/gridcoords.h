#pragma once
// The text grid every control is placed on: rows of 20 pixels and columns of
// 10, counted from 1 at the parent's top-left, against the runtime's pixels
// measured from the parent's lower-left corner, y up. Fractions are kept.

#include <string>

#include "runtime/core/value.h"
#include "runtime/gui/geometry.h"
#include "runtime/gui/window.h"

constexpr double kRowPixels = 20;
constexpr double kColumnPixels = 10;

// A rectangle in the runtime's pixels: its lower-left corner and its size.
struct PixelRect {
  double x = 0, y = 0, width = 0, height = 0;
  rt::gui::Point pos() const;   // rounded to whole pixels
  rt::gui::Size size() const;
};

// A rectangle on the grid: its top row and left column, its height in rows
// and its width in columns.
struct GridRect {
  double row = 0, col = 0, rowHt = 0, colWd = 0;
};

// The pixels of grid rectangle (nRow, nCol, nRowHt, nColWd) in a parent
// `parentHeight` pixels high.
PixelRect kpRc2px(double nRow, double nCol, double nRowHt, double nColWd, double parentHeight);
// The same, with the parent's current height read at the call.
PixelRect kpRc2px(double nRow, double nCol, double nRowHt, double nColWd,
                  const rt::gui::Window& oParent);

// The grid rectangle of pixel rectangle (nX, nY, nHt, nWd) given in mode
// cCoords: exactly "llpx" measures nY up from the parent's bottom to the
// lower edge (the parent's height is read only then); any other mode down
// from its top to the top edge. Note the order: height before width.
GridRect kpPx2rc(const std::string& cCoords, const rt::gui::Window& oParent, double nX, double nY,
                 double nHt, double nWd);
GridRect kpPx2rc(const std::string& cCoords, double parentHeight, double nX, double nY, double nHt,
                 double nWd);

// True for a pixel coordinate mode: a text that contains "px".
bool IsPixelMode(const std::string& mode);

// The width in columns given to an entry field for nBuf characters.
double kpCalcWd(double nBuf);
