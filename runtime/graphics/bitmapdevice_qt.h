// A device that draws into an image in memory.
#pragma once

#include <QImage>
#include <QPainter>
#include <optional>

#include "runtime/graphics/paintdevice_qt.h"

namespace rt::gfx {

class BitmapDevice : public PaintDevice {
 public:
  // A white image of `width` x `height` pixels at `dpi` dots per inch.
  BitmapDevice(int width, int height, double dpi = 96);
  ~BitmapDevice() override;
  BitmapDevice(const BitmapDevice&) = delete;
  BitmapDevice& operator=(const BitmapDevice&) = delete;

  DeviceKind kind() const override { return DeviceKind::Bitmap; }
  int widthPixels() const override { return image_.width(); }
  int heightPixels() const override { return image_.height(); }
  double dpiX() const override { return dpi_; }
  double dpiY() const override { return dpi_; }

  // The pixels with every bound presentation space's drawing in them.
  QImage image();

 protected:
  QPainter* activePainter() override;

 private:
  QImage image_;
  double dpi_;
  std::optional<QPainter> painter_;  // open while drawing arrives
};

}  // namespace rt::gfx
