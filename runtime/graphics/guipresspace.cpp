/*
 * Turns drawing calls into operations on a display list, each carrying its own copy of the font,
 * pen, fill or colors current at the call. Everything passes through record(), which sends it to
 * the open segment if there is one, and otherwise to the page, provided a device is bound. A
 * window is presented the whole page after each operation, while a paint device gets what has
 * gathered since the last flush. Page lists are shared with the device, so a shared list is copied
 * before it is changed.
 */
#include "runtime/graphics/guipresspace.h"

#include <cmath>

#include "runtime/core/array.h"
#include "runtime/core/text.h"
#include "runtime/graphics/colornumber.h"
#include "runtime/graphics/guifont.h"
#include "runtime/graphics/paintdevice_qt.h"
#include "runtime/graphics/textmetrics.h"

namespace rt {

namespace {

constexpr int kBlack = -1;
constexpr int kWhite = -2;
constexpr int kLeaveAlone = 0;
constexpr int kSolid = 0;

// An array element kept by value: the caller may change its array later.
Value Detached(const Value& v) {
  if (!v.isArray()) return v;
  return Value(NewArray(v.array()->items));
}

// Replaces the elements that `attributes` supplies and returns the full previous set, which can be
// passed back to restore it. Nil elements keep their value, and an argument that is not an array
// changes nothing, so it serves as a query. The previous values are detached first, before any are
// overwritten.
template <std::size_t N>
Value SetAttributes(std::array<Value, N>& current, const Value& attributes) {
  std::vector<Value> previous;
  for (const Value& v : current) previous.push_back(Detached(v));
  if (attributes.isArray()) {
    for (std::size_t i = 0; i < N; ++i) {
      const Value v = attributes.array()->get(i + 1);
      if (!v.isNil()) current[i] = Detached(v);
    }
  }
  return Value(NewArray(std::move(previous)));
}

gfx::Rgb ColorOf(const Value& v, long long fallback) {
  return gfx::RgbFromColorNumber(v.isNumber() ? std::llround(v.num()) : fallback);
}

// True only for a filled, solid, overpainting box with square corners that reaches all page edges.
// Corners may come in any order, hence min and max: {2100, 2970, 0, 0} covers a page of 2100 by
// 2970.
bool CoversPage(const gfx::BoxOp& box, double width, double height) {
  const bool opaque = box.mode != 2 && box.fill.pattern == kSolid && box.fill.mix == gfx::kMixOverpaint &&
                      box.radiusX <= 0 && box.radiusY <= 0;
  return opaque && std::min(box.rect.x1, box.rect.x2) <= 0 && std::min(box.rect.y1, box.rect.y2) <= 0 &&
         std::max(box.rect.x1, box.rect.x2) >= width && std::max(box.rect.y1, box.rect.y2) >= height;
}

}  // namespace

GuiPresSpace::GuiPresSpace()
    : page_(std::make_shared<gfx::DisplayList>(0, 0)),
      stringAttrs_{Value(kBlack), Value(kWhite), Value(gfx::kMixOverpaint), Value(kLeaveAlone),
                   Value(NewArray({Value(1), Value(0)}))},
      lineAttrs_{Value(kBlack), Value(gfx::kMixOverpaint), Value(1), Value(0)},
      areaAttrs_{Value(kBlack), Value(kWhite), Value(gfx::kMixOverpaint), Value(kLeaveAlone), Value(kSolid)} {}

GuiPresSpace::~GuiPresSpace() { unbind(); }

bool GuiPresSpace::create(std::shared_ptr<gfx::Device> device, double pageWidth, double pageHeight, int pageUnit) {
  if (pageUnit != kPageUnitTenthMm) return false;
  // The old device must get its pending output before the page is replaced, and the new page must
  // exist before bind(), which derives the viewport from its size.
  unbind();
  page_ = std::make_shared<gfx::DisplayList>(pageWidth, pageHeight);
  bind(std::move(device));
  return true;
}

void GuiPresSpace::configure(std::shared_ptr<gfx::Device> device) {
  unbind();
  bind(std::move(device));
}

void GuiPresSpace::destroy() {
  unbind();
  segments_.clear();
  openSegment_ = 0;
}

void GuiPresSpace::bind(std::shared_ptr<gfx::Device> device) {
  device_ = std::move(device);
  viewPort_ = naturalViewPort();
  mode_ = device_ && device_->kind() == gfx::DeviceKind::Window ? 1 : 0;
  if (auto* paint = dynamic_cast<gfx::PaintDevice*>(device_.get())) {
    // The hook captures `this`, so unbind() has to remove it before the space goes away or changes
    // device; the destructor does so too.
    paint->addFlushHook(this, [this] { flushToPaintDevice(); });
  }
}

void GuiPresSpace::unbind() {
  if (auto* paint = dynamic_cast<gfx::PaintDevice*>(device_.get())) {
    // Flushing needs device_, so it comes before the reset.
    flushToPaintDevice();
    paint->removeFlushHook(this);
  }
  device_.reset();
  page_ = std::make_shared<gfx::DisplayList>(page_->pageWidth(), page_->pageHeight());
}

// Call only with a device bound, since device_ is not checked. The page is replaced after being
// handed over, so the next flush presents only newer operations.
void GuiPresSpace::flushToPaintDevice() {
  if (page_->empty()) return;
  device_->present(page_, viewPort_);
  page_ = std::make_shared<gfx::DisplayList>(page_->pageWidth(), page_->pageHeight());
}

gfx::ViewPort GuiPresSpace::naturalViewPort() const {
  if (!device_) return {0, 0, pageWidth(), pageHeight()};
  // Scales page units to device dots: a page kPageUnitsPerInch wide becomes dpiX() dots wide.
  return {0, 0, pageWidth() * device_->dpiX() / gfx::kPageUnitsPerInch,
          pageHeight() * device_->dpiY() / gfx::kPageUnitsPerInch};
}

void GuiPresSpace::setPageSize(double width, double height) {
  // What is already recorded goes out under the old page size.
  if (dynamic_cast<gfx::PaintDevice*>(device_.get())) flushToPaintDevice();
  if (page_.use_count() > 1) page_ = std::make_shared<gfx::DisplayList>(*page_);
  // Segments replay under the page of the list they are drawn into.
  page_->setPageSize(width, height);
}

gfx::ViewPort GuiPresSpace::setViewPort(const gfx::ViewPort& viewPort) {
  const gfx::ViewPort previous = viewPort_;
  if (dynamic_cast<gfx::PaintDevice*>(device_.get())) flushToPaintDevice();
  viewPort_ = viewPort;
  // A window gets its whole list again, so earlier drawing moves to the new viewport as well.
  if (device_ && device_->kind() == gfx::DeviceKind::Window) device_->present(page_, viewPort_);
  return previous;
}

Value GuiPresSpace::setAttrString(const Value& attributes) { return SetAttributes(stringAttrs_, attributes); }
Value GuiPresSpace::setAttrLine(const Value& attributes) { return SetAttributes(lineAttrs_, attributes); }
Value GuiPresSpace::setAttrArea(const Value& attributes) { return SetAttributes(areaAttrs_, attributes); }

Value GuiPresSpace::setColor(const Value& foreground, const Value& background) {
  Value previous(NewArray({stringAttrs_[0], stringAttrs_[1]}));
  if (!foreground.isNil()) stringAttrs_[0] = lineAttrs_[0] = areaAttrs_[0] = foreground;
  if (!background.isNil()) stringAttrs_[1] = areaAttrs_[1] = background;
  return previous;
}

std::shared_ptr<GuiFont> GuiPresSpace::setFont(std::shared_ptr<GuiFont> font) {
  // After the swap the parameter holds the previous font. A null font is allowed and makes
  // currentFont() fall back to the default attributes.
  std::swap(font, font_);
  return font;
}

gfx::FontAttributes GuiPresSpace::currentFont() const { return font_ ? font_->spec() : gfx::FontAttributes(); }

gfx::Pen GuiPresSpace::currentPen() const {
  gfx::Pen pen;
  pen.color = ColorOf(lineAttrs_[0], kBlack);
  pen.mix = lineAttrs_[1].intOr(gfx::kMixOverpaint);
  pen.width = std::max(0.0, lineAttrs_[2].numOr(1));
  pen.type = lineAttrs_[3].intOr(0);
  return pen;
}

gfx::Fill GuiPresSpace::currentFill() const {
  gfx::Fill fill;
  fill.color = ColorOf(areaAttrs_[0], kBlack);
  fill.background = ColorOf(areaAttrs_[1], kWhite);
  fill.mix = areaAttrs_[2].intOr(gfx::kMixOverpaint);
  fill.pattern = areaAttrs_[4].intOr(kSolid);
  return fill;
}

// Never returns a zero vector, which lineTo() relies on when it divides by the length.
std::pair<double, double> GuiPresSpace::baselineDirection() const {
  const Value& direction = stringAttrs_[4];
  if (direction.isArray()) {
    const double dx = direction.array()->get(1).numOr(0);
    const double dy = direction.array()->get(2).numOr(0);
    if (dx != 0 || dy != 0) return {dx, dy};
  }
  return {1, 0};
}

void GuiPresSpace::stringAt(double x, double y, std::string_view text) {
  gfx::TextOp op;
  op.x = x;
  op.y = y;
  op.text = std::string(text);
  op.font = currentFont();
  std::tie(op.dirX, op.dirY) = baselineDirection();
  op.color = ColorOf(stringAttrs_[0], kBlack);
  op.mix = stringAttrs_[2].intOr(gfx::kMixOverpaint);
  // The position after the text is measured only when a line needs it.
  currentX_ = x;
  currentY_ = y;
  textAtCurrent_ = op;
  record(std::move(op));
}

// Corners are relative to the text's start, in the order top left, bottom left, top right, bottom
// right, turned by the baseline angle. With direction {0, 1} the top right corner (width, ascent)
// becomes (-ascent, width).
Value GuiPresSpace::queryTextBox(std::string_view text) const {
  const gfx::TextExtent extent = gfx::MeasureText(currentFont(), text);
  const auto [dx, dy] = baselineDirection();
  const double angle = std::atan2(dy, dx);
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  auto corner = [&](double x, double y) {
    return Value(NewArray({Value(x * c - y * s), Value(x * s + y * c)}));
  };
  return Value(NewArray({corner(0, extent.ascent), corner(0, -extent.descent), corner(extent.width, extent.ascent),
                         corner(extent.width, -extent.descent)}));
}

void GuiPresSpace::line(double x1, double y1, double x2, double y2) {
  textAtCurrent_.reset();
  currentX_ = x2;
  currentY_ = y2;
  record(gfx::LineOp{x1, y1, x2, y2, currentPen()});
}

// After a text, the line starts at the text's end, found by moving its width along the baseline.
// For width 100 and direction {3, 4} the length is 5, so the start moves by 60 and 80. line() then
// drops the kept text, so the width is added only once.
void GuiPresSpace::lineTo(double x, double y) {
  if (textAtCurrent_) {
    const gfx::TextOp& text = *textAtCurrent_;
    const double width = gfx::MeasureText(text.font, text.text).width;
    const double length = std::hypot(text.dirX, text.dirY);
    currentX_ += width * text.dirX / length;
    currentY_ += width * text.dirY / length;
  }
  line(currentX_, currentY_, x, y);
}

void GuiPresSpace::box(double x1, double y1, double x2, double y2, int mode, double radiusX, double radiusY) {
  if (mode < 1 || mode > 3) mode = 2;
  record(gfx::BoxOp{{x1, y1, x2, y2}, mode, radiusX, radiusY, currentPen(), currentFill()});
}

void GuiPresSpace::drawImage(const gfx::Image& image, const gfx::Rect& target, const gfx::Rect& source) {
  if (!image.isNull()) record(gfx::ImageOp{target, image, source});
}

void GuiPresSpace::drawRecording(std::shared_ptr<const gfx::DisplayList> drawing) {
  if (drawing && !drawing->empty()) record(gfx::SegmentOp{std::move(drawing)});
}

int GuiPresSpace::segOpen() {
  segClose();
  // destroy() clears the segments but not this counter, so an old number does not come to mean a
  // new segment.
  openSegment_ = ++lastSegment_;
  segments_[openSegment_] = std::make_shared<gfx::DisplayList>(pageWidth(), pageHeight());
  return openSegment_;
}

void GuiPresSpace::segClose() { openSegment_ = 0; }

bool GuiPresSpace::segDraw(int id) {
  const auto it = segments_.find(id);
  // The open segment is refused because the operation would be recorded into the very list it
  // refers to, making it contain itself.
  if (it == segments_.end() || id == openSegment_) return false;
  record(gfx::SegmentOp{it->second});
  return true;
}

std::shared_ptr<const gfx::DisplayList> GuiPresSpace::segment(int id) const {
  const auto it = segments_.find(id);
  return it == segments_.end() ? nullptr : it->second;
}

void GuiPresSpace::record(gfx::Op op) {
  // An open segment takes precedence and needs no device; nothing reaches the page until segDraw()
  // is called with the segment closed.
  if (openSegment_) {
    segments_[openSegment_]->add(std::move(op));
    return;
  }
  if (!device_) return;
  const bool window = device_->kind() == gfx::DeviceKind::Window;
  // The window holds the list it was handed: change a copy.
  if (page_.use_count() > 1) page_ = std::make_shared<gfx::DisplayList>(*page_);
  // A window's list would grow with every repaint; a page cleared by an
  // opaque box forgets what it covered.
  const auto* box = std::get_if<gfx::BoxOp>(&op);
  // Clearing comes after the copy above, so a list the window still holds keeps its contents. The
  // box itself is then added as the first operation.
  if (window && box && CoversPage(*box, pageWidth(), pageHeight())) page_->clear();
  page_->add(std::move(op));
  if (window) device_->present(page_, viewPort_);
}

}  // namespace rt
