// A display list: our own record of drawing calls in page units (0.1 mm,
// origin lower-left, y up), replayed identically on every device. Presentation
// spaces record into it; windows, bitmaps, printers and PDF files replay it
// it under the view port in force (render_qt.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/graphics/device.h"
#include "runtime/graphics/fontattributes.h"
#include "runtime/graphics/image.h"

namespace rt::gfx {

using Rgb = std::uint32_t;  // 0xAARRGGBB, as QRgb.

inline constexpr int kMixXor = 7;
inline constexpr int kMixOverpaint = 13;

struct Rect {
  double x1 = 0;  // left
  double y1 = 0;  // bottom
  double x2 = 0;  // right
  double y2 = 0;  // top
  bool operator==(const Rect&) const = default;
};

// Page units of a line width number of 1: one pixel of a 96 dpi screen.
inline constexpr double kPageUnitsPerLineWidth = 254.0 / 96;

struct Pen {
  Rgb color = 0xff000000;
  int mix = kMixOverpaint;
  double width = 1;  // Line width number: 1 is the thinnest visible line.
  int type = 0;      // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot.
  bool operator==(const Pen&) const = default;
};

struct Fill {
  Rgb color = 0xff000000;
  Rgb background = 0xffffffff;  // Shows between the marks of a pattern.
  int pattern = 0;  // 0 solid, 65536 hollow, 1000-1010 dense/diag/halftone,
                    // 131072 + hatch style 0-5.
  int mix = kMixOverpaint;
  bool operator==(const Fill&) const = default;
};

// Text with the left end of its baseline at (x, y), the baseline running
// along (dirX, dirY).
struct TextOp {
  double x = 0;
  double y = 0;
  std::string text;  // Windows-1252
  FontAttributes font;
  double dirX = 1;
  double dirY = 0;
  Rgb color = 0xff000000;
  int mix = kMixOverpaint;
};

struct LineOp {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  Pen pen;
};

struct BoxOp {
  Rect rect;
  int mode = 2;  // 1 fill, 2 outline, 3 both.
  double radiusX = 0;
  double radiusY = 0;
  Pen pen;
  Fill fill;
};

// An image scaled into `target`; `source` (image pixels, origin lower-left)
// picks a part of it, an empty source the whole image.
struct ImageOp {
  Rect target;
  Image image;
  Rect source;
};

// A step of an outline.
struct PathElement {
  enum Kind { MoveTo, LineTo, CubicTo, Close };
  Kind kind = MoveTo;
  double x = 0;  // CubicTo takes three elements: two control points, then the end
  double y = 0;
};

// Outlines of straight and cubic Bezier pieces, filled by the even-odd or the
// nonzero winding rule and outlined, as `mode` says (as for BoxOp).
struct PathOp {
  std::vector<PathElement> elements;
  bool winding = false;  // false: even-odd
  int mode = 2;          // 1 fill, 2 outline, 3 both.
  Pen pen;
  Fill fill;
};

class DisplayList;

// A retained segment replayed inside another list under its transform;
// with a clip, only what falls inside that page rectangle shows.
struct SegmentOp {
  std::shared_ptr<const DisplayList> segment;
  std::optional<Rect> clip;
};

using Op = std::variant<TextOp, LineOp, BoxOp, PathOp, ImageOp, SegmentOp>;

class DisplayList {
 public:
  // REQUIRES: page width and height > 0 for the list to be drawn.
  DisplayList(double pageWidth, double pageHeight)
      : pageWidth_(pageWidth), pageHeight_(pageHeight) {}

  double pageWidth() const { return pageWidth_; }
  double pageHeight() const { return pageHeight_; }
  void setPageSize(double width, double height) {
    pageWidth_ = width;
    pageHeight_ = height;
  }

  const std::vector<Op>& ops() const { return ops_; }
  bool empty() const { return ops_.empty(); }
  void add(Op op) { ops_.push_back(std::move(op)); }
  void clear() { ops_.clear(); }

 private:
  double pageWidth_;   // page units
  double pageHeight_;  // page units
  std::vector<Op> ops_;
};

}  // namespace rt::gfx
