/*
 * Draws into an in-memory image through one painter, opened on first request, reused for later
 * drawing and closed when the pixels are asked for.
 */
#include "runtime/graphics/bitmapdevice_qt.h"

#include <cmath>

namespace rt::gfx {

BitmapDevice::BitmapDevice(int width, int height, double dpi)
    : image_(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied), dpi_(dpi) {
  image_.fill(Qt::white);
  // 96 dpi is 3779.5 dots per metre, stored as 3780.
  const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
  image_.setDotsPerMeterX(dotsPerMeter);
  image_.setDotsPerMeterY(dotsPerMeter);
}

BitmapDevice::~BitmapDevice() = default;

QPainter* BitmapDevice::activePainter() {
  if (!painter_) painter_.emplace(&image_);
  return &*painter_;
}

QImage BitmapDevice::image() {
  // Comes first, as drawing delivered here may open the painter.
  flushSpaces();
  painter_.reset();  // the painter writes into the image's own buffer
  return image_;
}

}  // namespace rt::gfx
