#pragma once
// The factory convention every control factory of the library follows:
// library defaults read at the call, the coordinate mode, the grid or pixel
// position turned into the runtime's pixels, the runtime control made with
// them, its members set, and realised.

#include <memory>
#include <string>

#include "library/controls/gridcoords.h"
#include "runtime/core/value.h"
#include "runtime/gui/window.h"

// Where a factory places its control: the parent and the coordinate mode in
// force at the call.
class Placement {
 public:
  // oParent NIL takes kpSetParent() (the desktop when none is set). Pixel
  // mode holds when lOvdPx is not true and kpSetCoords() contains "px".
  Placement(const rt::Value& oParent, const rt::Value& lOvdPx);

  const rt::Value& parent() const { return parent_; }
  bool pixelMode() const { return pixelMode_; }
  // The parent's current height in pixels.
  double parentHeight() const;

  // The pixel rectangle of a position and size given in the mode: grid rows
  // and columns, or pixels (x, y, height, width) in the pixel modes.
  PixelRect rect(double nRow, double nCol, double nRowHt, double nColWd) const;
  // The grid rectangle of the same (unchanged in row/column mode).
  GridRect grid(double nRow, double nCol, double nRowHt, double nColWd) const;

 private:
  rt::Value parent_;
  std::string coords_;
  bool pixelMode_ = false;
};

// The colour pair's foreground and background set on `control` (a NIL pair,
// or a NIL element, keeps the runtime's colour); `font` when not empty.
void ApplyLook(rt::gui::Window& control, const rt::Value& aColor, const rt::Value& font);

// Makes a runtime control of class T on the placement at `rect`.
template <class T>
std::shared_ptr<T> MakeControl(const Placement& place, const PixelRect& rect,
                               const rt::Value& presParams = {}, const rt::Value& lVisible = {}) {
  return std::make_shared<T>(place.parent(), rt::Value(), rect.pos(), rect.size(), presParams,
                             lVisible.logicalOr(true));
}
