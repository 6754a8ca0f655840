/*
 * Resolves a control's parent and coordinate mode once, then converts each rectangle to parent
 * pixels. Pixel input is first turned into rows and columns, so both modes share the final
 * conversion.
 */
#include "library/controls/factory.h"

#include "library/controls/librarydefaults.h"
#include "runtime/core/array.h"
#include "runtime/gui/bridge/application.h"

namespace {

const rt::gui::Window* AsWindow(const rt::Value& v) { return v.as<rt::gui::Window>().get(); }

}  // namespace

Placement::Placement(const rt::Value& oParent, const rt::Value& lOvdPx) {
  parent_ = oParent.isNil() ? kpSetParent() : oParent;
  // The desktop is the last resort, when neither the argument nor the library default names a
  // parent.
  if (parent_.isNil()) parent_ = rt::AppDesktop();
  coords_ = kpSetCoords().textOr("rc");
  pixelMode_ = !lOvdPx.logicalOr(false) && IsPixelMode(coords_);
}

double Placement::parentHeight() const {
  const rt::gui::Window* window = AsWindow(parent_);
  return window ? window->currentSize().h : 0;
}

GridRect Placement::grid(double nRow, double nCol, double nRowHt, double nColWd) const {
  if (!pixelMode_) return {nRow, nCol, nRowHt, nColWd};
  // Only "llpx" needs the parent's height for this step; other pixel modes pass 0.
  double height = coords_ == "llpx" ? parentHeight() : 0;
  return kpPx2rc(coords_, height, nRow, nCol, nRowHt, nColWd);
}

PixelRect Placement::rect(double nRow, double nCol, double nRowHt, double nColWd) const {
  GridRect g = grid(nRow, nCol, nRowHt, nColWd);
  return kpRc2px(g.row, g.col, g.rowHt, g.colWd, parentHeight());
}

// Each part is applied only when usable: {NIL, 5} sets the background and leaves the foreground as
// it was.
void ApplyLook(rt::gui::Window& control, const rt::Value& aColor, const rt::Value& font) {
  if (aColor.isArray()) {
    const rt::Value fg = aColor.array()->get(1), bg = aColor.array()->get(2);
    if (fg.isNumber()) control.setPresParam(rt::gui::pp::kForeground, fg);
    if (bg.isNumber()) control.setPresParam(rt::gui::pp::kBackground, bg);
  }
  if (font.isText() && !font.text().empty()) control.setPresParam(rt::gui::pp::kFont, font);
}
