#pragma once
// The surface of a window that presentation spaces draw on. It keeps the
// display list last presented and the window paints it (in the Qt thread)
// every time it paints; program code never runs in a paint.

#include <memory>
#include <mutex>

#include "runtime/graphics/device.h"
#include "runtime/graphics/displaylist.h"

class QPainter;

namespace rt::gui {

class Window;

class WindowDevice : public gfx::Device {
 public:
  explicit WindowDevice(std::weak_ptr<Window> window) : window_(std::move(window)) {}

  gfx::DeviceKind kind() const override { return gfx::DeviceKind::Window; }
  int widthPixels() const override;
  int heightPixels() const override;
  double dpiX() const override { return kDpi; }
  double dpiY() const override { return kDpi; }
  // Keeps `list` and asks the window to repaint. Any thread.
  void present(std::shared_ptr<const gfx::DisplayList> list, const gfx::ViewPort& viewPort) override;

  // Draws the list last presented. Qt thread, inside the window's paint.
  void paint(QPainter& painter) const;

 private:
  static constexpr double kDpi = 96;
  std::weak_ptr<Window> window_;
  mutable std::mutex mutex_;
  std::shared_ptr<const gfx::DisplayList> list_;
  gfx::ViewPort viewPort_;
};

}  // namespace rt::gui
