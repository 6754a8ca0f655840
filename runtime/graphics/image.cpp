/*
 * Wraps a QImage as the shared, read-only Image and hands it back, with size queries that tolerate
 * missing pixels.
 */
#include "runtime/graphics/image.h"

#include "runtime/graphics/image_qt.h"

namespace rt::gfx {

bool Image::isNull() const { return !pixels_ || pixels_->image.isNull(); }
int Image::width() const { return pixels_ ? pixels_->image.width() : 0; }
int Image::height() const { return pixels_ ? pixels_->image.height() : 0; }
int Image::depth() const { return isNull() ? 0 : pixels_->image.depth(); }

Image ImageFromQImage(QImage image) {
  if (image.isNull()) return {};
  return Image(std::make_shared<const Image::Pixels>(Image::Pixels{std::move(image)}));
}

// Qt copies on write, so painting on the result leaves `image` untouched.
QImage ToQImage(const Image& image) { return image.pixels() ? image.pixels()->image : QImage(); }

}  // namespace rt::gfx
