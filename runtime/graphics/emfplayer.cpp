// The metafile's device context, replayed. Points go from logical units
// through the world transform and the window-to-viewport mapping to the
// reference device's pixels, and from there onto the target rectangle.
#include "runtime/graphics/emfplayer.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/graphics/dib.h"
#include "runtime/graphics/text_qt.h"
#include "runtime/graphics/textmetrics.h"

namespace rt::gfx::emf {

namespace {

// Record types.
enum : std::uint32_t {
  kPolyBezier = 2, kPolygon = 3, kPolyline = 4, kPolyBezierTo = 5, kPolylineTo = 6, kPolyPolyline = 7,
  kPolyPolygon = 8, kSetWindowExtEx = 9, kSetWindowOrgEx = 10, kSetViewportExtEx = 11, kSetViewportOrgEx = 12,
  kSetMapMode = 17, kSetBkMode = 18, kSetPolyFillMode = 19, kSetTextAlign = 22, kSetTextColor = 24,
  kSetBkColor = 25, kMoveToEx = 27, kIntersectClipRect = 30, kSaveDc = 33, kRestoreDc = 34,
  kSetWorldTransform = 35, kModifyWorldTransform = 36, kSelectObject = 37, kCreatePen = 38,
  kCreateBrushIndirect = 39, kDeleteObject = 40, kEllipse = 42, kRectangle = 43, kRoundRect = 44, kLineTo = 54,
  kBeginPath = 59, kEndPath = 60, kCloseFigure = 61, kFillPath = 62, kStrokeAndFillPath = 63, kStrokePath = 64,
  kSelectClipPath = 67, kAbortPath = 68, kExtSelectClipRgn = 75, kBitBlt = 76, kStretchBlt = 77,
  kStretchDiBits = 81, kExtCreateFontIndirectW = 82, kExtTextOutA = 83, kExtTextOutW = 84, kPolyBezier16 = 85,
  kPolygon16 = 86, kPolyline16 = 87, kPolyBezierTo16 = 88, kPolylineTo16 = 89, kPolyPolyline16 = 90, kPolyPolygon16 = 91, kExtCreatePen = 95,
};

enum MapMode { kMmText = 1, kMmIsotropic = 7, kMmAnisotropic = 8 };
constexpr std::uint32_t kStockObject = 0x80000000;
constexpr int kOpaque = 2;  // background mode
constexpr int kWinding = 2;  // polygon fill mode
constexpr std::uint32_t kTextAlignUpdateCp = 1;
constexpr std::uint32_t kTextOptionOpaque = 2;
constexpr std::uint32_t kSrcCopy = 0x00CC0020;
constexpr std::uint32_t kPatCopy = 0x00F00021;
constexpr std::uint32_t kBlackness = 0x00000042;
constexpr std::uint32_t kWhiteness = 0x00FF0062;
constexpr double kPageUnitsPerPoint = kPageUnitsPerInch / 72;
constexpr double kKappa = 0.5522847498;  // Bezier control distance of a quarter ellipse

struct Point {
  double x = 0;
  double y = 0;
};

// x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy, as the XFORM record.
struct Affine {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

  Point map(Point p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
  Point mapVector(Point v) const { return {v.x * m11 + v.y * m21, v.x * m12 + v.y * m22}; }
  // This transform, then `next`.
  Affine then(const Affine& next) const {
    return {m11 * next.m11 + m12 * next.m21, m11 * next.m12 + m12 * next.m22,
            m21 * next.m11 + m22 * next.m21, m21 * next.m12 + m22 * next.m22,
            dx * next.m11 + dy * next.m21 + next.dx, dx * next.m12 + dy * next.m22 + next.dy};
  }
  double scale() const { return std::sqrt(std::abs(m11 * m22 - m12 * m21)); }
};

// A figure's points, mapped onto the target as they are added.
class Outline {
 public:
  explicit Outline(const Affine& toTarget) : toTarget_(toTarget) {}
  Outline& moveTo(Point p) { return to(PathElement::MoveTo, p); }
  Outline& lineTo(Point p) { return to(PathElement::LineTo, p); }
  // Three in a row make a cubic piece: two control points, then its end.
  Outline& curveTo(Point p) { return to(PathElement::CubicTo, p); }
  Outline& close() {
    elements_.push_back({PathElement::Close});
    return *this;
  }
  std::vector<PathElement> take() { return std::move(elements_); }

 private:
  Outline& to(PathElement::Kind kind, Point p) {
    const Point t = toTarget_.map(p);
    elements_.push_back({kind, t.x, t.y});
    return *this;
  }
  Affine toTarget_;
  std::vector<PathElement> elements_;
};

Rgb ColorRef(std::uint32_t c) { return 0xff000000u | (c & 0xff) << 16 | (c & 0xff00) | (c >> 16 & 0xff); }

struct PenObject {
  bool visible = true;
  int type = 0;      // line type: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
  double width = 0;  // logical units; 0 is one device pixel
  Rgb color = 0xff000000;
};

struct BrushObject {
  bool visible = true;
  int hatch = -1;  // -1 solid, 0-5 the hatch styles
  Rgb color = 0xffffffff;
};

struct FontObject {
  double height = -12;  // logical units; negative: the em, positive: the cell
  double escapement = 0;  // tenths of a degree, counterclockwise
  int weight = 400;
  bool italic = false;
  bool underline = false;
  std::string face = "Arial";  // Windows-1252
};

using Object = std::variant<PenObject, BrushObject, FontObject>;

struct DcState {
  int mapMode = kMmText;
  Point windowOrg, viewportOrg;
  Point windowExt{1, 1}, viewportExt{1, 1};
  Affine world;
  PenObject pen;
  BrushObject brush;
  FontObject font;
  Rgb textColor = 0xff000000;
  Rgb bkColor = 0xffffffff;
  int bkMode = kOpaque;
  std::uint32_t textAlign = 0;
  int polyFillMode = 1;
  Point current;
  std::optional<Rect> clip;  // target units; none: everything shows
};

std::optional<Object> StockObject(std::uint32_t index) {
  constexpr Rgb kBrushGrays[] = {0xffffffff, 0xffc0c0c0, 0xff808080, 0xff404040, 0xff000000};
  if (index <= 4) return BrushObject{true, -1, kBrushGrays[index]};
  switch (index) {
    case 5: return BrushObject{false};
    case 6: return PenObject{true, 0, 0, 0xffffffff};
    case 7: return PenObject{};
    case 8: return PenObject{false};
    case 10: case 11: case 16: return FontObject{-13, 0, 400, false, false, "Courier New"};
    case 12: case 13: case 14: case 17: return FontObject{-13};
    case 18: return BrushObject{};  // the DC brush, white until set
    case 19: return PenObject{};    // the DC pen, black until set
    default: return std::nullopt;
  }
}

// A UTF-16 text as Windows-1252, a byte for each unit ("?" where it has none).
std::string FromUtf16(const Bytes& b, std::size_t at, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t unit = static_cast<char16_t>(b.u16(at + 2 * i));
    const std::string byte = unit < 0x80 ? std::string(1, static_cast<char>(unit))
                                         : rt::FromQString(QString(QChar(unit)));
    text += byte.size() == 1 ? byte : "?";
  }
  return text;
}

std::string_view View(const Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// The box around the rectangle from `a` to `b` mapped by `t`.
Rect BoundingBox(const Affine& t, Point a, Point b) {
  Rect box{1e300, 1e300, -1e300, -1e300};
  for (const Point p : {a, Point{b.x, a.y}, b, Point{a.x, b.y}}) {
    const Point m = t.map(p);
    box = {std::min(box.x1, m.x), std::min(box.y1, m.y), std::max(box.x2, m.x), std::max(box.y2, m.y)};
  }
  return box;
}

class Player {
 public:
  Player(const File& file, const Rect& target, DisplayList& out) : header_(file.header()), out_(out) {
    fitToTarget(target);
  }

  void play(const Record& r) {
    const Bytes& b = r.bytes;
    switch (r.type) {
      case kSetWindowExtEx: setExtent(dc_.windowExt, b); break;
      case kSetViewportExtEx: setExtent(dc_.viewportExt, b); break;
      case kSetWindowOrgEx: dc_.windowOrg = pointL(b, 8); break;
      case kSetViewportOrgEx: dc_.viewportOrg = pointL(b, 8); break;
      case kSetMapMode: setMapMode(b.i32(8)); break;
      case kSetBkMode: dc_.bkMode = b.i32(8); break;
      case kSetPolyFillMode: dc_.polyFillMode = b.i32(8); break;
      case kSetTextAlign: dc_.textAlign = b.u32(8); break;
      case kSetTextColor: dc_.textColor = ColorRef(b.u32(8)); break;
      case kSetBkColor: dc_.bkColor = ColorRef(b.u32(8)); break;
      case kSaveDc: saved_.push_back(dc_); break;
      case kRestoreDc: restore(b.i32(8)); break;
      case kSetWorldTransform: dc_.world = xform(b, 8); break;
      case kModifyWorldTransform: modifyWorld(xform(b, 8), b.u32(32)); break;
      case kCreatePen: createPen(b); break;
      case kExtCreatePen: extCreatePen(b); break;
      case kCreateBrushIndirect: createBrush(b); break;
      case kExtCreateFontIndirectW: createFont(b); break;
      case kSelectObject: select(b.u32(8)); break;
      case kDeleteObject: objects_.erase(b.u32(8)); break;
      case kMoveToEx: moveTo(pointL(b, 8)); break;
      case kLineTo: lineTo(pointL(b, 8)); break;
      case kRectangle: roundedBox(b, 0, 0); break;
      case kRoundRect: roundedBox(b, std::abs(b.i32(24) / 2.0), std::abs(b.i32(28) / 2.0)); break;
      case kEllipse: roundedBox(b, -1, -1); break;
      case kPolyline: case kPolyline16: polyline(b, r.type == kPolyline ? 8 : 4, false, false); break;
      case kPolygon: case kPolygon16: polyline(b, r.type == kPolygon ? 8 : 4, true, false); break;
      case kPolylineTo: case kPolylineTo16: polyline(b, r.type == kPolylineTo ? 8 : 4, false, true); break;
      case kPolyBezier: case kPolyBezier16: polyBezier(b, r.type == kPolyBezier ? 8 : 4, false); break;
      case kPolyBezierTo: case kPolyBezierTo16: polyBezier(b, r.type == kPolyBezierTo ? 8 : 4, true); break;
      case kPolyPolyline: case kPolyPolyline16: polyPoly(b, r.type == kPolyPolyline ? 8 : 4, false); break;
      case kPolyPolygon: case kPolyPolygon16: polyPoly(b, r.type == kPolyPolygon ? 8 : 4, true); break;
      case kBeginPath: bracket_ = true; path_.clear(); break;
      case kEndPath: bracket_ = false; break;
      case kCloseFigure: if (bracket_) path_.push_back({PathElement::Close}); break;
      case kFillPath: paintPath(1); break;
      case kStrokePath: paintPath(2); break;
      case kStrokeAndFillPath: paintPath(3); break;
      case kSelectClipPath: case kAbortPath: bracket_ = false; path_.clear(); break;
      case kExtTextOutW: case kExtTextOutA: extTextOut(b, r.type == kExtTextOutW); break;
      case kStretchDiBits: stretchDiBits(b); break;
      case kBitBlt: case kStretchBlt: bitBlt(b, r.type == kStretchBlt); break;
      case kIntersectClipRect: intersectClip(BoundingBox(transform(), pointL(b, 8), pointL(b, 16))); break;
      case kExtSelectClipRgn: selectClipRegion(b); break;
      default: break;  // not drawn here
    }
  }

 private:
  // Reference device pixels onto the target: the picture's rectangle fills it.
  void fitToTarget(const Rect& target) {
    const RectL& f = header_.frame;
    double left, top, right, bottom;
    if (f.right > f.left && f.bottom > f.top) {
      const double perX = header_.devicePixelsX / (header_.deviceMillimetersX * 100.0);
      const double perY = header_.devicePixelsY / (header_.deviceMillimetersY * 100.0);
      left = f.left * perX, right = f.right * perX, top = f.top * perY, bottom = f.bottom * perY;
    } else {
      const RectL& d = header_.bounds;
      left = d.left, right = d.right + 1.0, top = d.top, bottom = d.bottom + 1.0;
    }
    const double sx = (target.x2 - target.x1) / (right - left);
    const double sy = (target.y2 - target.y1) / (bottom - top);
    toTarget_ = {sx, 0, 0, -sy, target.x1 - left * sx, target.y2 + top * sy};
  }

  // Logical units to target page units, as the context now stands.
  Affine transform() const {
    Point windowExt = dc_.windowExt, viewportExt = dc_.viewportExt;
    if (windowExt.x == 0) windowExt.x = 1;
    if (windowExt.y == 0) windowExt.y = 1;
    double sx = viewportExt.x / windowExt.x;
    double sy = viewportExt.y / windowExt.y;
    if (dc_.mapMode == kMmIsotropic) {
      // Both axes take the smaller scale, each keeping its direction.
      const double s = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(s, sx);
      sy = std::copysign(s, sy);
    }
    const Affine mapping{sx, 0, 0, sy, dc_.viewportOrg.x - dc_.windowOrg.x * sx,
                         dc_.viewportOrg.y - dc_.windowOrg.y * sy};
    return dc_.world.then(mapping).then(toTarget_);
  }

  static Point pointL(const Bytes& b, std::size_t at) { return {double(b.i32(at)), double(b.i32(at + 4))}; }
  static Point pointS(const Bytes& b, std::size_t at) { return {double(b.i16(at)), double(b.i16(at + 2))}; }
  static Point point(const Bytes& b, std::size_t at, int width) { return width == 8 ? pointL(b, at) : pointS(b, at); }
  static Affine xform(const Bytes& b, std::size_t at) {
    return {b.f32(at), b.f32(at + 4), b.f32(at + 8), b.f32(at + 12), b.f32(at + 16), b.f32(at + 20)};
  }

  void setExtent(Point& extent, const Bytes& b) {
    const Point e = pointL(b, 8);
    if ((dc_.mapMode == kMmIsotropic || dc_.mapMode == kMmAnisotropic) && e.x != 0 && e.y != 0) extent = e;
  }

  void setMapMode(int mode) {
    // Units per millimetre of the fixed modes 2-6 (0.1 mm, 0.01 mm, 0.01", 0.001", twips); y runs up.
    constexpr double kUnitsPerMm[] = {10, 100, 100 / 25.4, 1000 / 25.4, 1440 / 25.4};
    if (mode < kMmText || mode > kMmAnisotropic) return;
    dc_.mapMode = mode;
    if (mode == kMmText) {
      dc_.windowExt = dc_.viewportExt = {1, 1};
    } else if (mode < kMmIsotropic) {
      const double u = kUnitsPerMm[mode - 2];
      dc_.windowExt = {header_.deviceMillimetersX * u, header_.deviceMillimetersY * u};
      dc_.viewportExt = {double(header_.devicePixelsX), -double(header_.devicePixelsY)};
    }
  }

  void restore(int relative) {
    // Negative: that many levels back; positive: that saved level.
    const long long level = relative < 0 ? static_cast<long long>(saved_.size()) + relative : relative - 1;
    if (level < 0 || level >= static_cast<long long>(saved_.size())) return;
    dc_ = saved_[level];
    saved_.resize(level);
  }

  void modifyWorld(const Affine& x, std::uint32_t mode) {
    switch (mode) {
      case 1: dc_.world = {}; break;
      case 2: dc_.world = x.then(dc_.world); break;
      case 3: dc_.world = dc_.world.then(x); break;
      case 4: dc_.world = x; break;
      default: break;
    }
  }

  // Pen style: line type in the low bits (5 is no line); width and colour.
  void definePen(std::uint32_t index, std::uint32_t style, double width, std::uint32_t color, bool visible) {
    const int type = static_cast<int>(style & 0x0F);
    objects_[index] = PenObject{visible && type != 5, type <= 4 ? type : 0, width, ColorRef(color)};
  }

  void createPen(const Bytes& b) { definePen(b.u32(8), b.u32(12), b.i32(16), b.u32(24), true); }

  void extCreatePen(const Bytes& b) {
    constexpr std::uint32_t kGeometric = 0x00010000;
    constexpr std::uint32_t kNullBrush = 1;
    const std::uint32_t style = b.u32(28);
    definePen(b.u32(8), style, style & kGeometric ? b.u32(32) : 0, b.u32(40), b.u32(36) != kNullBrush);
  }

  void createBrush(const Bytes& b) {
    const std::uint32_t style = b.u32(12), hatch = b.u32(20);
    const bool solid = style == 0, hatched = style == 2 && hatch <= 5;
    // Pattern and bitmap brushes are not drawn: hollow.
    objects_[b.u32(8)] = BrushObject{solid || hatched, hatched ? static_cast<int>(hatch) : -1, ColorRef(b.u32(16))};
  }

  void createFont(const Bytes& b) {
    if (!b.holds(0, 104)) return;
    FontObject font;
    font.height = b.i32(12);
    font.escapement = b.i32(20);
    font.weight = b.i32(28) > 0 ? b.i32(28) : 400;
    font.italic = b.u8(32) != 0;
    font.underline = b.u8(33) != 0;
    const std::string face = FromUtf16(b, 40, 32);
    if (face[0] != '\0') font.face = face.substr(0, face.find('\0'));
    objects_[b.u32(8)] = font;
  }

  void select(std::uint32_t index) {
    std::optional<Object> object;
    if (index & kStockObject) {
      object = StockObject(index & ~kStockObject);
    } else if (const auto it = objects_.find(index); it != objects_.end()) {
      object = it->second;
    }
    if (!object) return;
    if (auto* pen = std::get_if<PenObject>(&*object)) dc_.pen = *pen;
    if (auto* brush = std::get_if<BrushObject>(&*object)) dc_.brush = *brush;
    if (auto* font = std::get_if<FontObject>(&*object)) dc_.font = *font;
  }

  // --- Outlines ---

  Outline outline() const { return Outline(transform()); }

  // Draws `figure` with the current pen, and the brush when `closed`;
  // inside a path bracket it joins the path instead.
  void drawFigure(Outline& figure, bool closed) {
    std::vector<PathElement> elements = figure.take();
    if (bracket_) {
      path_.insert(path_.end(), elements.begin(), elements.end());
      return;
    }
    draw(std::move(elements), (closed && dc_.brush.visible ? 1 : 0) | (dc_.pen.visible ? 2 : 0));
  }

  // Mode 1 fill, 2 outline, 3 both; 0 draws nothing.
  void draw(std::vector<PathElement> path, int mode) {
    if (mode == 0 || path.empty()) return;
    PathOp op{std::move(path), dc_.polyFillMode == kWinding, mode, currentPen(), currentFill()};
    put(std::move(op));
  }

  Pen currentPen() const {
    Pen pen;
    pen.color = dc_.pen.color;
    pen.type = dc_.pen.type;
    // A zero width is one pixel of the reference device.
    const double width = dc_.pen.width > 0 ? dc_.pen.width * transform().scale() : toTarget_.scale();
    pen.width = width / kPageUnitsPerLineWidth;
    return pen;
  }

  Fill currentFill() const {
    constexpr int kHatchPattern = 131072;
    Fill fill;
    fill.color = dc_.brush.color;
    fill.pattern = dc_.brush.hatch < 0 ? 0 : kHatchPattern + dc_.brush.hatch;
    // Hatches show the background colour only in opaque mode.
    fill.background = dc_.bkMode == kOpaque ? dc_.bkColor : 0;
    return fill;
  }

  void moveTo(Point p) {
    dc_.current = p;
    if (!bracket_) return;
    Outline figure = outline();
    drawFigure(figure.moveTo(p), false);
  }

  void lineTo(Point p) {
    Outline figure = outline();
    startFigure(figure, std::nullopt);
    figure.lineTo(p);
    dc_.current = p;
    drawFigure(figure, false);
  }

  // Rectangle, rounded rectangle (corner radii rx, ry) or ellipse (radii < 0).
  void roundedBox(const Bytes& b, double rx, double ry) {
    const Point a = pointL(b, 8), c = pointL(b, 16);
    const double l = std::min(a.x, c.x), r = std::max(a.x, c.x), t = std::min(a.y, c.y), bo = std::max(a.y, c.y);
    rx = rx < 0 ? (r - l) / 2 : std::min(rx, (r - l) / 2);
    ry = ry < 0 ? (bo - t) / 2 : std::min(ry, (bo - t) / 2);
    const bool round = rx > 0 && ry > 0;
    const double kx = rx * kKappa, ky = ry * kKappa;
    Outline figure = outline();
    // Clockwise on the screen from the top edge; each corner a quarter ellipse.
    auto corner = [&](Point c1, Point c2, Point end) {
      if (round) figure.curveTo(c1).curveTo(c2).curveTo(end);
    };
    figure.moveTo({l + rx, t}).lineTo({r - rx, t});
    corner({r - rx + kx, t}, {r, t + ry - ky}, {r, t + ry});
    figure.lineTo({r, bo - ry});
    corner({r, bo - ry + ky}, {r - rx + kx, bo}, {r - rx, bo});
    figure.lineTo({l + rx, bo});
    corner({l + rx - kx, bo}, {l, bo - ry + ky}, {l, bo - ry});
    figure.lineTo({l, t + ry});
    corner({l, t + ry - ky}, {l + rx - kx, t}, {l + rx, t});
    drawFigure(figure.close(), true);
  }

  // The points of a poly record: {bounds, count, points}, `width` 8 or 4 bytes a point.
  static std::vector<Point> points(const Bytes& b, std::size_t countAt, int width) {
    const std::uint32_t count = b.u32(countAt);
    std::vector<Point> out;
    if (!b.holds(countAt + 4, count, width)) return out;
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) out.push_back(point(b, countAt + 4 + std::size_t{i} * width, width));
    return out;
  }

  // Starts a figure at `first`, or, without one, from the current position
  // (inside a bracket, the figure in progress goes on from there).
  void startFigure(Outline& figure, std::optional<Point> first) const {
    if (first) {
      figure.moveTo(*first);
    } else if (!bracket_ || path_.empty()) {
      figure.moveTo(dc_.current);
    }
  }

  void polyline(const Bytes& b, int width, bool closed, bool fromCurrent) {
    const std::vector<Point> pts = points(b, 24, width);
    if (pts.empty()) return;
    Outline figure = outline();
    startFigure(figure, fromCurrent ? std::nullopt : std::optional(pts.front()));
    for (std::size_t i = fromCurrent ? 0 : 1; i < pts.size(); ++i) figure.lineTo(pts[i]);
    if (closed) figure.close();
    if (fromCurrent) dc_.current = pts.back();
    drawFigure(figure, closed);
  }

  void polyBezier(const Bytes& b, int width, bool fromCurrent) {
    const std::vector<Point> pts = points(b, 24, width);
    const std::size_t first = fromCurrent ? 0 : 1;
    if (pts.size() < first + 3) return;
    Outline figure = outline();
    startFigure(figure, fromCurrent ? std::nullopt : std::optional(pts.front()));
    const std::size_t end = first + (pts.size() - first) / 3 * 3;
    for (std::size_t i = first; i < end; ++i) figure.curveTo(pts[i]);
    if (fromCurrent) dc_.current = pts[end - 1];
    drawFigure(figure, false);
  }

  // {bounds, polygon count, point count, counts, points}: one path, so
  // overlapping polygons fill by the fill mode.
  void polyPoly(const Bytes& b, int width, bool closed) {
    constexpr std::size_t kCounts = 32;
    const std::uint32_t polys = b.u32(24), total = b.u32(28);
    if (!b.holds(kCounts, polys, 4) || !b.holds(kCounts + std::size_t{polys} * 4, total, width)) return;
    std::size_t at = kCounts + std::size_t{polys} * 4;
    std::uint64_t used = 0;
    Outline figure = outline();
    for (std::uint32_t p = 0; p < polys; ++p) {
      const std::uint32_t count = b.u32(kCounts + std::size_t{p} * 4);
      used += count;
      if (used > total) return;
      for (std::uint32_t i = 0; i < count; ++i, at += width) {
        i == 0 ? figure.moveTo(point(b, at, width)) : figure.lineTo(point(b, at, width));
      }
      if (closed && count > 0) figure.close();
    }
    drawFigure(figure, closed);
  }

  void paintPath(int mode) {
    if (!dc_.brush.visible) mode &= ~1;
    if (!dc_.pen.visible) mode &= ~2;
    bracket_ = false;
    draw(std::move(path_), mode);
    path_.clear();
  }

  // Fills the quadrilateral `corners` with `color`, whatever the pen and brush.
  void fillQuad(Outline&& figure, const std::array<Point, 4>& corners, Rgb color) {
    figure.moveTo(corners[0]).lineTo(corners[1]).lineTo(corners[2]).lineTo(corners[3]).close();
    Fill fill;
    fill.color = color;
    put(PathOp{figure.take(), false, 1, Pen{}, fill});
  }

  // Fills the logical rectangle from `a` to `b`.
  void fillRect(Point a, Point b, Rgb color) { fillQuad(outline(), {a, Point{b.x, a.y}, b, Point{a.x, b.y}}, color); }

  // --- Text ---

  FontAttributes fontAttributes(double emPageUnits) const {
    FontAttributes font;
    font.family = dc_.font.face;
    font.pointSize = emPageUnits / kPageUnitsPerPoint;
    font.bold = dc_.font.weight >= 600;
    font.weight = dc_.font.weight;
    font.italic = dc_.font.italic;
    font.underscore = dc_.font.underline;
    return font;
  }

  // {bounds, graphics mode, x scale, y scale, reference, count, string
  // offset, options, rectangle, advances offset}; the string UTF-16 or
  // single-byte; an advance for each character (with a vertical one after
  // it under the option PDY), or none.
  void extTextOut(const Bytes& b, bool wide) {
    constexpr std::size_t kReference = 36, kCount = 44, kOffset = 48, kOptions = 52, kRect = 56, kAdvances = 72;
    constexpr std::uint32_t kOptionPdy = 0x2000;
    const std::uint32_t count = b.u32(kCount), offset = b.u32(kOffset), options = b.u32(kOptions);
    if (options & kTextOptionOpaque) fillRect(pointL(b, kRect), pointL(b, kRect + 8), dc_.bkColor);
    if (count == 0 || !b.holds(offset, count, wide ? 2 : 1)) return;
    const std::string text = wide ? FromUtf16(b, offset, count) : std::string(View(b.slice(offset, count)));
    std::vector<double> advances;
    const std::uint32_t advancesAt = b.u32(kAdvances), step = options & kOptionPdy ? 8 : 4;
    if (advancesAt != 0 && b.holds(advancesAt, count, step)) {
      for (std::uint32_t i = 0; i < count; ++i) advances.push_back(b.i32(advancesAt + std::size_t{i} * step));
    }
    const Point reference = dc_.textAlign & kTextAlignUpdateCp ? dc_.current : pointL(b, kReference);
    const Point end = placeText(text, advances, reference);
    if (dc_.textAlign & kTextAlignUpdateCp) dc_.current = end;
  }

  // The current font at its size under `t`: the em from the font height; a
  // cell height holds the leading too.
  FontAttributes scaledFont(const Affine& t) const {
    if (dc_.font.height == 0) return fontAttributes(12 * kPageUnitsPerPoint);
    const Point up = t.mapVector({0, std::abs(dc_.font.height)});
    double em = std::hypot(up.x, up.y);
    if (dc_.font.height > 0) {
      const TextExtent cell = MeasureText(fontAttributes(100 * kPageUnitsPerPoint), "");
      if (cell.ascent + cell.descent > 0) em *= 100 * kPageUnitsPerPoint / (cell.ascent + cell.descent);
    }
    return fontAttributes(em);
  }

  // Draws `text` at the logical `reference` as the text alignment says, each
  // character `advances` (logical units) after the one before when given;
  // returns the logical point where the next text would start.
  Point placeText(const std::string& text, const std::vector<double>& advances, Point reference) {
    const Affine t = transform();
    const FontAttributes font = scaledFont(t);
    // The baseline runs along the mapped x axis turned by the escapement;
    // up is a quarter turn further. Text stays upright whichever way y runs.
    const Point axis = t.mapVector({1, 0});
    const double angle = std::atan2(axis.y, axis.x) + dc_.font.escapement * std::numbers::pi / 1800;
    const Point dir{std::cos(angle), std::sin(angle)}, normal{-dir.y, dir.x};
    TextExtent extent = MeasureText(font, text);
    std::vector<double> offsets;  // of each character along the baseline, target units
    if (!advances.empty()) {
      extent.width = 0;
      for (const double advance : advances) {
        offsets.push_back(extent.width);
        extent.width += advance * std::hypot(axis.x, axis.y);
      }
    }
    const Point anchor = t.map(reference);
    const std::uint32_t horizontal = dc_.textAlign & 6, vertical = dc_.textAlign & 24;
    const double shift = horizontal == 6 ? -extent.width / 2 : horizontal == 2 ? -extent.width : 0;
    const double rise = vertical == 24 ? 0 : vertical == 8 ? extent.descent : -extent.ascent;
    const Point start{anchor.x + dir.x * shift + normal.x * rise, anchor.y + dir.y * shift + normal.y * rise};
    if (dc_.bkMode == kOpaque) textBackground(start, dir, normal, extent);
    if (offsets.empty()) {
      put(TextOp{start.x, start.y, text, font, dir.x, dir.y, dc_.textColor, kMixOverpaint});
    }
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      if (text[i] == ' ') continue;
      put(TextOp{start.x + dir.x * offsets[i], start.y + dir.y * offsets[i], text.substr(i, 1), font, dir.x,
                      dir.y, dc_.textColor, kMixOverpaint});
    }
    // The current position moves by the width for left-aligned text, back
    // to the left end for right-aligned text, and stays for centred text.
    const Affine inverse = Inverse(t);
    return inverse.map({start.x + dir.x * (extent.width + shift) - normal.x * rise,
                        start.y + dir.y * (extent.width + shift) - normal.y * rise});
  }

  // The text's cell in the background colour; all in target units.
  void textBackground(Point start, Point dir, Point normal, const TextExtent& e) {
    auto corner = [&](double along, double across) {
      return Point{start.x + dir.x * along + normal.x * across, start.y + dir.y * along + normal.y * across};
    };
    fillQuad(Outline({}),
             {corner(0, -e.descent), corner(e.width, -e.descent), corner(e.width, e.ascent), corner(0, e.ascent)},
             dc_.bkColor);
  }

  static Affine Inverse(const Affine& a) {
    const double det = a.m11 * a.m22 - a.m12 * a.m21;
    if (det == 0) return {};
    const Affine linear{a.m22 / det, -a.m12 / det, -a.m21 / det, a.m11 / det, 0, 0};
    const Point d = linear.mapVector({a.dx, a.dy});
    return {linear.m11, linear.m12, linear.m21, linear.m22, -d.x, -d.y};
  }

  // --- Clipping: rectangles only ---

  // Adds `op` to the drawing, inside the clip in force.
  void put(Op op) {
    if (!dc_.clip) {
      out_.add(std::move(op));
      return;
    }
    // Drawing under one clip shares a clipped segment.
    if (!clipped_ || clippedBy_ != *dc_.clip) {
      clipped_ = std::make_shared<DisplayList>(out_.pageWidth(), out_.pageHeight());
      clippedBy_ = *dc_.clip;
      out_.add(SegmentOp{clipped_, clippedBy_});
    }
    clipped_->add(std::move(op));
  }

  void intersectClip(const Rect& r) {
    if (dc_.clip) {
      const Rect& c = *dc_.clip;
      // Rectangles that miss each other leave an empty clip.
      const double x1 = std::max(c.x1, r.x1), y1 = std::max(c.y1, r.y1);
      dc_.clip = Rect{x1, y1, std::max(x1, std::min(c.x2, r.x2)), std::max(y1, std::min(c.y2, r.y2))};
    } else {
      dc_.clip = r;
    }
  }

  // {region size, mode, region: header {size, type, rectangle count, size,
  // bounds}, rectangles}, in reference device pixels. A region of one
  // rectangle replaces or narrows the clip; copying no region ends it.
  void selectClipRegion(const Bytes& b) {
    constexpr std::uint32_t kAnd = 1, kCopy = 5;
    const std::uint32_t size = b.u32(8), mode = b.u32(12);
    if (mode == kCopy && size == 0) {
      dc_.clip.reset();
      return;
    }
    if (size < 48 || !b.holds(48, 16) || b.u32(24) != 1 || (mode != kCopy && mode != kAnd)) return;
    const Rect region = BoundingBox(toTarget_, pointL(b, 48), pointL(b, 56));
    if (mode == kCopy) dc_.clip.reset();
    intersectClip(region);
  }

  // --- Bitmaps ---

  // The bitmap at {info offset, info size, bits offset, bits size} from `at`.
  static Image bitmap(const Bytes& b, std::size_t at) {
    const Bytes info = b.slice(b.u32(at), b.u32(at + 4));
    const Bytes bits = b.slice(b.u32(at + 8), b.u32(at + 12));
    if (info.size() == 0 || bits.size() == 0) return {};
    return DecodeDib(View(info), View(bits));
  }

  // Draws `image` into the logical rectangle at `dest` sized `size`;
  // `source` (pixels, origin top-left) picks its part.
  void drawImage(const Image& image, Point dest, Point size, Rect source) {
    if (image.isNull() || size.x == 0 || size.y == 0) return;
    const Rect target = BoundingBox(transform(), dest, {dest.x + size.x, dest.y + size.y});
    // Into the image's own frame (origin lower-left), kept inside it.
    const double w = image.width(), h = image.height();
    Rect part{std::clamp(source.x1, 0.0, w), std::clamp(h - source.y2, 0.0, h), std::clamp(source.x2, 0.0, w),
              std::clamp(h - source.y1, 0.0, h)};
    if (part.x2 <= part.x1 || part.y2 <= part.y1) return;
    if (part == Rect{0, 0, w, h}) part = {};
    put(ImageOp{target, image, part});
  }

  // {bounds, x, y, source x, y, width, height, bitmap at 48, usage, raster
  // operation, width, height}
  void stretchDiBits(const Bytes& b) {
    if (b.u32(64) != 0 || b.u32(68) != kSrcCopy) return;  // palette indexes; other raster operations
    const Image image = bitmap(b, 48);
    if (image.isNull()) return;
    // Source rows count from the bottom of a bottom-up bitmap.
    const Point src = pointL(b, 32), srcSize = pointL(b, 40);
    const bool bottomUp = b.i32(b.u32(48) + 8) > 0;
    const double top = bottomUp ? image.height() - src.y - srcSize.y : src.y;
    drawImage(image, pointL(b, 24), pointL(b, 72), {src.x, top, src.x + srcSize.x, top + srcSize.y});
  }

  // {bounds, x, y, width, height, raster operation, source x, y, source
  // transform, background, usage, bitmap at 84[, source width, height]}
  void bitBlt(const Bytes& b, bool stretch) {
    const Point dest = pointL(b, 24), size = pointL(b, 32);
    const std::uint32_t rop = b.u32(40);
    if (b.u32(88) == 0) {
      // No bitmap: the raster operation paints the rectangle.
      const Point end{dest.x + size.x, dest.y + size.y};
      if (rop == kPatCopy && dc_.brush.visible && dc_.brush.hatch < 0) fillRect(dest, end, dc_.brush.color);
      if (rop == kBlackness || rop == kWhiteness) fillRect(dest, end, rop == kBlackness ? 0xff000000 : 0xffffffff);
      return;
    }
    if (rop != kSrcCopy || b.u32(80) != 0) return;
    const Point src = pointL(b, 44), srcSize = stretch ? pointL(b, 100) : size;
    drawImage(bitmap(b, 84), dest, size, {src.x, src.y, src.x + srcSize.x, src.y + srcSize.y});
  }

  const Header& header_;
  DisplayList& out_;
  Affine toTarget_;  // reference device pixels -> target page units
  DcState dc_;
  std::vector<DcState> saved_;
  std::map<std::uint32_t, Object> objects_;
  bool bracket_ = false;                // between BeginPath and EndPath
  std::vector<PathElement> path_;       // the path being built or ended
  std::shared_ptr<DisplayList> clipped_;  // the last clipped segment, by clippedBy_
  Rect clippedBy_;
};

}  // namespace

void Play(const File& file, const Rect& target, DisplayList& out) {
  if (file.empty()) return;
  Player player(file, target, out);
  for (const Record& record : file.records()) player.play(record);
}

}  // namespace rt::gfx::emf
