#pragma once
// Positions and sizes of the runtime: pixels, a position is the lower-left
// corner of a window measured from its parent's lower-left corner, y up.
// Qt measures from the parent's top-left, y down; FlipY is the one place
// that converts between the two.

#include <cmath>

#include "runtime/core/array.h"
#include "runtime/core/value.h"

namespace rt::gui {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int w = 0;
  int h = 0;
  bool operator==(const Size&) const = default;
};

// A box of height `height` whose lower edge is `y` above the parent's bottom
// has its top edge FlipY(...) below the parent's top, and the other way
// round: the conversion is its own inverse.
constexpr int FlipY(int y, int height, int parentHeight) { return parentHeight - y - height; }

// Pixels from a runtime number: fractions are rounded, NIL and other types are 0.
inline int Pixels(const Value& v) { return v.isNumber() ? static_cast<int>(std::lround(v.num())) : 0; }

// {x, y} / {w, h} arrays of the program and back.
inline Point ToPoint(const Value& v) {
  if (!v.isArray()) return {};
  return {Pixels(v.array()->get(1)), Pixels(v.array()->get(2))};
}
inline Size ToSize(const Value& v) {
  Point p = ToPoint(v);
  return {p.x, p.y};
}
inline Value ToValue(Point p) { return NewArray({p.x, p.y}); }
inline Value ToValue(Size s) { return NewArray({s.w, s.h}); }

}  // namespace rt::gui
