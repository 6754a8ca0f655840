// Images as Qt holds them. Runtime only: the bridge between gfx::Image and QImage.
#pragma once

#include <QImage>

#include "runtime/graphics/image.h"

namespace rt::gfx {

struct Image::Pixels {
  QImage image;
};

// An image holding `image`'s pixels; the null image for a null QImage.
Image ImageFromQImage(QImage image);
// The pixels of `image`; a null QImage for the null image. Shares the data.
QImage ToQImage(const Image& image);

}  // namespace rt::gfx
