// An image: pixel data that copies share and nobody changes once it is made.
// Bitmaps of the window runtime and the images presentation spaces draw are
// images. Copying and reading are safe from any thread.
#pragma once

#include <memory>

namespace rt::gfx {

class Image {
 public:
  struct Pixels;  // the pixel data; defined in image_qt.h

  // The null image: no pixels.
  Image() = default;
  // REQUIRES: `pixels` is never changed once handed over.
  explicit Image(std::shared_ptr<const Pixels> pixels) : pixels_(std::move(pixels)) {}

  bool isNull() const;
  int width() const;   // pixels; 0 for the null image
  int height() const;  // pixels; 0 for the null image
  int depth() const;   // bits per pixel; 0 for the null image

  const std::shared_ptr<const Pixels>& pixels() const { return pixels_; }

 private:
  std::shared_ptr<const Pixels> pixels_;
};

}  // namespace rt::gfx
