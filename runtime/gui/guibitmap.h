#pragma once
// Bitmaps: loaded from the resource table by number, from a file or from
// bytes in memory. A bitmap is image data only (no widget), usable from any
// thread; statics and buttons show it.

#include <mutex>
#include <string>

#include "runtime/core/object.h"
#include "runtime/graphics/device.h"
#include "runtime/graphics/image.h"

namespace rt::gui {

// The resource table: resource numbers of the program's icons and bitmaps
// and the image files that hold them. File names here and in GuiBitmap are
// program names (Windows-1252, resolved as os::ResolvePath does).
void RegisterResource(int id, const std::string& file);
// The file registered for `id`, empty when none.
std::string ResourceFile(int id);
// The image of resource `id`, read once and kept until `id` is registered
// again; the null image when it is missing or unreadable. Any thread.
gfx::Image ResourceImage(int id);

// The system icons by number; other numbers name none.
constexpr int kSystemIconInformation = 11;
constexpr int kSystemIconQuestion = 12;
constexpr int kSystemIconWarning = 13;
constexpr int kSystemIconError = 14;

}  // namespace rt::gui

namespace rt {

class GuiBitmap : public Object {
 public:
  std::string className() const override { return "GuiBitmap"; }

  // Kept for the program's create/destroy pairs; a bitmap needs no native object.
  bool create() { return true; }
  void destroy();

  // Loads resource `id` of the resource table (`module` is not used: every
  // resource is the program's own). False when it is missing or unreadable.
  bool load(const Value& module, int id);
  // Loads an image file (BMP, PNG, JPEG, GIF, ICO). False when it cannot be read.
  bool loadFile(const std::string& fileName);
  // Takes an image from bytes in memory: any image file format Qt reads, or
  // with `format` 512 a device-independent bitmap as buffer() gives it.
  // False when unreadable.
  bool setBuffer(const std::string& bytes, int format = 0);
  // The image as a device-independent bitmap: info header, colour table,
  // then the pixel rows bottom-up, each padded to a multiple of 4 bytes.
  // Empty for an empty bitmap.
  std::string buffer() const;
  // Where the pixel rows start in buffer(): 0 for an empty bitmap.
  int bufferOffset() const;
  // Writes the image; `format` 512 BMP, 4096 GIF (written as PNG: no GIF
  // writer exists here), 8192 JPEG, 16384 PNG. Written under a temporary name
  // and renamed into place.
  bool saveFile(const std::string& fileName, int format = 512) const;

  // Makes a white image of `width` x `height` pixels (96 dpi) to draw on:
  // a presentation space bound to drawingSurface() draws into it. False for
  // an empty size.
  bool make(int width, int height);
  // The surface of a made bitmap, null before make() and after another load.
  std::shared_ptr<gfx::Device> drawingSurface() const;

  int xSize() const;
  int ySize() const;
  int bits() const;  // bits per pixel, 0 when empty
  // The colour shown as transparent (RGB number), or NIL for none; set with a number.
  Value transparentClr;
  // The background colour the image sits on: its top-left pixel's colour.
  long long getDefaultBGColor() const;

  // The image with the transparent colour cleared to transparency.
  gfx::Image image() const;

 private:
  // The image, with what was drawn on the surface of a made bitmap.
  gfx::Image currentImage() const;
  // Replaces the image; the drawing surface is dropped.
  void setImage(gfx::Image image);

  mutable std::mutex mutex_;
  gfx::Image image_;
  std::shared_ptr<gfx::Device> surface_;  // made by make(), else null
};

using GuiBitmapPtr = std::shared_ptr<GuiBitmap>;

}  // namespace rt
