// A surface a presentation space draws on: a window, a bitmap, a printer or a
// PDF file. Windows implement it in runtime/gui; the others live here and in
// runtime/print.
#pragma once

#include <memory>

namespace rt::gfx {

class DisplayList;

// A rectangle in device pixels, origin at the device's lower-left corner,
// y up. The page of a presentation space is scaled onto it.
struct ViewPort {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;

  double width() const { return x2 - x1; }
  double height() const { return y2 - y1; }
  bool operator==(const ViewPort&) const = default;
};

enum class DeviceKind { Window, Bitmap, Printer, Pdf };

class Device {
 public:
  virtual ~Device() = default;

  virtual DeviceKind kind() const = 0;

  // Drawable size in device pixels.
  virtual int widthPixels() const = 0;
  virtual int heightPixels() const = 0;

  // Device pixels per inch.
  virtual double dpiX() const = 0;
  virtual double dpiY() const = 0;

  // Hands over the drawing of a presentation space, to be drawn with
  // Render() under `viewPort`. `list` is never changed after it is handed
  // over. A window makes it what it shows: it keeps the list until the next
  // call and repaints from it on its own thread, never calling back into
  // program code; the call may come from any runtime thread. Paint devices
  // (bitmap, printer, PDF) draw it at once onto the page in progress.
  virtual void present(std::shared_ptr<const DisplayList> list,
                       const ViewPort& viewPort) = 0;
};

}  // namespace rt::gfx
