// Replays a display list on a QPainter. Page units map onto the view port
// through one transform; text is drawn unflipped at the reference font size,
// scaled, so every device places it as it was measured.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <optional>

#include "runtime/graphics/image_qt.h"
#include "runtime/graphics/render_qt.h"
#include "runtime/graphics/text_qt.h"
#include "runtime/graphics/textmetrics_qt.h"

namespace rt::gfx {

namespace {

Qt::PenStyle PenStyleFor(int type) {
  switch (type) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
  }
}

Qt::BrushStyle BrushStyleFor(int pattern) {
  constexpr int kHollow = 65536;
  constexpr int kHatch = 131072;
  if (pattern == kHollow) return Qt::NoBrush;
  if (pattern >= kHatch && pattern <= kHatch + 5) {
    constexpr Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                          Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return hatches[pattern - kHatch];
  }
  if (pattern >= 1000 && pattern <= 1007) {
    // Eight densities onto Qt's seven, densest first.
    return static_cast<Qt::BrushStyle>(Qt::Dense1Pattern + std::min(pattern - 1000, 6));
  }
  switch (pattern) {
    case 1008: return Qt::FDiagPattern;
    case 1009: return Qt::BDiagPattern;
    case 1010: return Qt::Dense4Pattern;
    default: return Qt::SolidPattern;
  }
}

class Renderer {
 public:
  Renderer(QPainter& painter, const DisplayList& list, const ViewPort& viewPort)
      : painter_(painter),
        scaleX_(viewPort.width() / list.pageWidth()),
        scaleY_(viewPort.height() / list.pageHeight()),
        page_(scaleX_, 0, 0, -scaleY_, viewPort.x1, painter.device()->height() - viewPort.y1),
        rasterOps_(painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes)),
        patternScale_(painter.device()->logicalDpiX() / 96.0),
        textScale_(QTransform::fromScale(scaleX_ * kUnitsPerReferencePixel, scaleY_ * kUnitsPerReferencePixel)) {}

  void draw(const DisplayList& list) {
    for (const Op& op : list.ops()) std::visit([this](const auto& o) { drawOp(o); }, op);
  }

 private:
  void setMix(int mix) {
    const auto mode = mix == kMixXor && rasterOps_ ? QPainter::RasterOp_SourceXorDestination
                                                   : QPainter::CompositionMode_SourceOver;
    if (painter_.compositionMode() != mode) painter_.setCompositionMode(mode);
  }

  QPen penFor(const Pen& pen) const {
    // Never thinner than one device pixel, or small view ports lose lines.
    const double minimum = 1 / std::max(1e-9, std::min(std::abs(scaleX_), std::abs(scaleY_)));
    QPen qpen(QColor::fromRgba(pen.color), std::max(pen.width * kPageUnitsPerLineWidth, minimum),
              PenStyleFor(pen.type), Qt::FlatCap, Qt::MiterJoin);
    return qpen;
  }

  QBrush brushFor(const Fill& fill) const {
    QBrush brush(QColor::fromRgba(fill.color), BrushStyleFor(fill.pattern));
    // Patterns are in device pixels: keep their cells the size they have on a screen.
    brush.setTransform(QTransform::fromScale(patternScale_, patternScale_));
    return brush;
  }

  void drawOp(const TextOp& op) {
    if (op.text.empty()) return;
    const QPointF at = page_.map(QPointF(op.x, op.y));
    // The reference font drawn scaled down, unflipped. Horizontal texts
    // share one transform, so a page of lines changes none.
    QTransform text;
    if (op.dirY == 0 && op.dirX > 0) {
      text = textScale_;
    } else {
      text.translate(at.x(), at.y());
      // The baseline direction is in page units, y up; devices have y down.
      text.rotateRadians(std::atan2(-op.dirY * scaleY_, op.dirX * scaleX_));
      text.scale(scaleX_ * kUnitsPerReferencePixel, scaleY_ * kUnitsPerReferencePixel);
    }
    if (painter_.worldTransform() != text) painter_.setWorldTransform(text);
    setMix(op.mix);
    if (!(font_ && *font_ == op.font)) {
      font_ = op.font;
      painter_.setFont(ReferenceFont(op.font));
    }
    if (painter_.pen() != QPen(QColor::fromRgba(op.color))) painter_.setPen(QColor::fromRgba(op.color));
    painter_.drawText(text == textScale_ ? textScale_.inverted().map(at) : QPointF(0, 0), ToQString(op.text));
  }

  void drawOp(const LineOp& op) {
    painter_.setTransform(page_);
    setMix(op.pen.mix);
    painter_.setPen(penFor(op.pen));
    painter_.drawLine(QPointF(op.x1, op.y1), QPointF(op.x2, op.y2));
  }

  void drawOp(const BoxOp& op) {
    painter_.setTransform(page_);
    const QRectF rect = QRectF(QPointF(op.rect.x1, op.rect.y1), QPointF(op.rect.x2, op.rect.y2)).normalized();
    QPainterPath path;
    if (op.radiusX > 0 || op.radiusY > 0) {
      path.addRoundedRect(rect, op.radiusX, op.radiusY > 0 ? op.radiusY : op.radiusX);
    } else {
      path.addRect(rect);
    }
    fillAndOutline(path, op.mode, op.pen, op.fill);
  }

  void drawOp(const PathOp& op) {
    painter_.setTransform(page_);
    QPainterPath path;
    path.setFillRule(op.winding ? Qt::WindingFill : Qt::OddEvenFill);
    const auto& e = op.elements;
    for (std::size_t i = 0; i < e.size(); ++i) {
      switch (e[i].kind) {
        case PathElement::MoveTo: path.moveTo(e[i].x, e[i].y); break;
        case PathElement::LineTo: path.lineTo(e[i].x, e[i].y); break;
        case PathElement::Close: path.closeSubpath(); break;
        case PathElement::CubicTo:
          if (i + 2 < e.size()) path.cubicTo(e[i].x, e[i].y, e[i + 1].x, e[i + 1].y, e[i + 2].x, e[i + 2].y);
          i += 2;
          break;
      }
    }
    fillAndOutline(path, op.mode, op.pen, op.fill);
  }

  // Mode 1 fills `path`, 2 outlines it, 3 does both.
  void fillAndOutline(const QPainterPath& path, int mode, const Pen& pen, const Fill& fill) {
    if (mode == 1 || mode == 3) {
      setMix(fill.mix);
      // A pattern is drawn over the background colour.
      const Qt::BrushStyle style = BrushStyleFor(fill.pattern);
      if (style != Qt::SolidPattern && style != Qt::NoBrush) {
        painter_.fillPath(path, QColor::fromRgba(fill.background));
      }
      painter_.fillPath(path, brushFor(fill));
    }
    if (mode != 1) {
      setMix(pen.mix);
      painter_.strokePath(path, penFor(pen));
    }
  }

  void drawOp(const ImageOp& op) {
    if (op.image.isNull()) return;
    setMix(kMixOverpaint);
    // Images are stored top row first: draw them unflipped into the target.
    const QPointF topLeft = page_.map(QPointF(std::min(op.target.x1, op.target.x2), std::max(op.target.y1, op.target.y2)));
    const QPointF bottomRight = page_.map(QPointF(std::max(op.target.x1, op.target.x2), std::min(op.target.y1, op.target.y2)));
    painter_.resetTransform();
    QRectF source(0, 0, op.image.width(), op.image.height());
    if (op.source.x2 > op.source.x1 && op.source.y2 > op.source.y1) {
      source = QRectF(op.source.x1, op.image.height() - op.source.y2, op.source.x2 - op.source.x1,
                      op.source.y2 - op.source.y1);
    }
    painter_.drawImage(QRectF(topLeft, bottomRight), ToQImage(op.image), source);
  }

  void drawOp(const SegmentOp& op) {
    if (!op.segment) return;
    if (!op.clip) {
      draw(*op.segment);
      return;
    }
    const Rect& c = *op.clip;
    const auto font = font_;
    painter_.save();
    painter_.setTransform(page_);
    painter_.setClipRect(QRectF(QPointF(c.x1, c.y1), QPointF(c.x2, c.y2)).normalized(), Qt::IntersectClip);
    draw(*op.segment);
    painter_.restore();
    font_ = font;  // restore() brought the painter's font back
  }

  QPainter& painter_;
  double scaleX_;
  double scaleY_;
  QTransform page_;  // page units -> device pixels
  bool rasterOps_;   // XOR is honoured only where the engine has raster ops
  double patternScale_;
  QTransform textScale_;          // reference font pixels -> device pixels
  std::optional<FontAttributes> font_;  // the font set on the painter
};

}  // namespace

void Render(QPainter& painter, const DisplayList& list, const ViewPort& viewPort) {
  if (list.pageWidth() <= 0 || list.pageHeight() <= 0 || viewPort.width() == 0 || viewPort.height() == 0 ||
      !painter.isActive()) {
    return;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  Renderer(painter, list, viewPort).draw(list);
  painter.restore();
}

}  // namespace rt::gfx
