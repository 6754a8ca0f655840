// The engine's typed lines and pictures drawn from files.
#include "library/print/kpcprn3.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/text.h"
#include "runtime/graphics/guimetafile.h"
#include "runtime/gui/guibitmap.h"

namespace {

// Draws ruled lines and picture files into the presentation space oPS, after Y() and X() turn the
// row and column into page coordinates. Y grows upward, so heights are subtracted from the
// starting position. The line methods set a line attribute, draw, and set code 0 again, while the
// picture method picks a loader by file extension. If ready() is false, nothing is drawn.
constexpr double kImageDrop = 7;  // picture tops lie this far below the row above

struct LineTypeRow {
  const char* name;
  int code;
};

constexpr LineTypeRow kLineTypes[] = {{"SOLID", 0}, {"DOT", 2}, {"DASH", 1}, {"DASHDOT", 3}, {"DASH2DOT", 4}};

// A number passes through unchanged. Text is trimmed and matched in upper case, so " dot " gives
// 2; unknown text and values that are neither number nor text give 0, the solid line.
int LineTypeCode(const rt::Value& xType) {
  if (xType.isNumber()) return xType.intOr(0);
  const std::string name = rt::Upper(rt::AllTrim(xType.textOr("solid")));
  for (const LineTypeRow& row : kLineTypes) {
    if (name == row.name) return row.code;
  }
  return 0;
}

rt::Value LineTypeAttr(int code) {
  return rt::Value(rt::NewArray({rt::Value(), rt::Value(), rt::Value(), rt::Value(code)}));
}

}  // namespace

void kpcPrn3::prHline(double nRow, double nCol, double nColWd, const rt::Value& xType, const rt::Value& nXadj,
                      const rt::Value& nYadj) {
  if (!ready()) return;
  oPS->setAttrLine(LineTypeAttr(LineTypeCode(xType)));
  const double y = Y(nRow) + nYadj.numOr(0);
  const double x = X(nCol) + nXadj.numOr(0);
  oPS->line(x, y, x + nColWd * nPt, y);
  // The attribute stays in oPS after the call, so it is put back to solid for whatever is drawn
  // next.
  oPS->setAttrLine(LineTypeAttr(0));
}

void kpcPrn3::PrVline(double nRow, double nCol, double nRowHtRows, const rt::Value& xType, const rt::Value& nXadj,
                      const rt::Value& nYadj) {
  if (!ready()) return;
  oPS->setAttrLine(LineTypeAttr(LineTypeCode(xType)));
  const double y = Y(nRow) + nYadj.numOr(0);
  const double x = X(nCol) + nXadj.numOr(0);
  // With a row height of 12, three rows end 36 below y.
  oPS->line(x, y, x, y - nRowHtRows * nRowHt);
  oPS->setAttrLine(LineTypeAttr(0));
}

void kpcPrn3::PrImage(double nRow, double nCol, const std::string& cPathname, double nRowHtRows, double nColWd,
                      const rt::Value& nColWdPt, const rt::Value& nXadj, const rt::Value& nYadj,
                      const rt::Value& aSourceRect) {
  RT_PROC("kpcPrn3:PrImage");
  // Without the length test, size() - 3 would wrap around for a shorter name.
  if (!ready() || cPathname.size() < 3) return;
  const std::string extension = rt::Upper(cPathname.substr(cPathname.size() - 3));
  const bool bitmap = std::string("BMP GIF JPG PNG").find(extension) != std::string::npos;
  if (!bitmap && std::string("EMF").find(extension) == std::string::npos) return;
  const double top = Y(nRow - 1) - kImageDrop + nYadj.numOr(0);
  const double left = X(nCol) + nXadj.numOr(0);
  const double height = nRowHtRows * nRowHt;
  const double width = nColWd * nColWdPt.numOr(nPt);
  const rt::gfx::Rect target{left, top - height, left + width, top};
  if (!bitmap) {
    // Metafiles take no source rectangle.
    rt::GuiMetaFile metafile;
    if (metafile.load(cPathname)) metafile.draw(*oPS, target);
    return;
  }
  rt::GuiBitmap image;
  if (!image.loadFile(cPathname)) return;
  // Stays default-constructed unless the caller passes an array.
  rt::gfx::Rect source;
  if (aSourceRect.isArray()) {
    const auto& r = *aSourceRect.array();
    source = {r.get(1).numOr(0), r.get(2).numOr(0), r.get(3).numOr(0), r.get(4).numOr(0)};
  }
  oPS->drawImage(image.image(), target, source);
}
