/*
 * Keeps the table of numbered image files, and the bitmaps loaded from it, from other files or
 * from memory. One mutex guards the table and its image cache; each GuiBitmap has a mutex of its
 * own for image_ and surface_. Loading replaces the image and drops the surface, while make() sets
 * both, after which currentImage() reads from the surface. image() adds transparency on top, and
 * saveFile() writes that result.
 */
#include "runtime/gui/guibitmap.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <map>

#include "runtime/graphics/bitmapdevice_qt.h"
#include "runtime/graphics/dib.h"
#include "runtime/graphics/image_qt.h"
#include "runtime/gui/colors_qt.h"
#include "runtime/gui/guibitmap_qt.h"
#include "runtime/os/filename_qt.h"

namespace rt::gui {
namespace {

using gfx::kBmpFileHeader;

// The image as a BMP file; empty for the null image.
std::string BmpFileOf(const gfx::Image& image) {
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  if (!gfx::ToQImage(image).save(&out, "BMP")) return {};
  return bytes.toStdString();
}

uint32_t ReadLe32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Goes from the highest byte down: the hex bytes 36 00 00 00 give 0x36 = 54. The cast keeps
  // bytes from 0x80 up from being sign-extended. The caller ensures that at + 3 is within the
  // string.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Where the pixel rows start after the file header, from the header.
int BmpPixelOffset(const std::string& file) {
  if (file.size() < kBmpFileHeader) return 0;
  // The BMP field at byte 10 counts from the start of the file, but buffer() leaves the 14-byte
  // file header off: 54 becomes 40.
  return static_cast<int>(ReadLe32(file, 10)) - static_cast<int>(kBmpFileHeader);
}

std::mutex gResourcesMutex;
std::map<int, std::string>& resources() {
  static std::map<int, std::string> table;
  return table;
}
// The file registered for `id`; the caller holds gResourcesMutex.
std::string registeredFile(int id) {
  auto found = resources().find(id);
  return found == resources().end() ? std::string() : found->second;
}
// Resource images read so far (guarded by gResourcesMutex).
std::map<int, gfx::Image>& resourceImages() {
  static std::map<int, gfx::Image> images;
  return images;
}

}  // namespace

void RegisterResource(int id, const std::string& file) {
  std::lock_guard lock(gResourcesMutex);
  resources()[id] = file;
  // The cached image came from the earlier registration; without this the next ResourceImage()
  // would not read the new file.
  resourceImages().erase(id);
}

std::string ResourceFile(int id) {
  std::lock_guard lock(gResourcesMutex);
  return registeredFile(id);
}

gfx::Image ResourceImage(int id) {
  {
    std::lock_guard lock(gResourcesMutex);
    auto found = resourceImages().find(id);
    if (found != resourceImages().end()) return found->second;
  }
  // ResourceFile() takes the same non-recursive mutex, so the block above must have released it.
  // The image is read unlocked, which lets other threads use the table meanwhile.
  const std::string file = ResourceFile(id);
  if (file.empty()) return {};
  gfx::Image image = gfx::ImageFromQImage(QImage(os::ToQtFileName(file)));
  // A failed read is not cached, so a later call tries again.
  if (image.isNull()) return image;
  std::lock_guard lock(gResourcesMutex);
  if (registeredFile(id) == file) resourceImages()[id] = image;  // not registered anew meanwhile
  return image;
}

std::optional<QStyle::StandardPixmap> SystemIcon(int number) {
  switch (number) {
    case kSystemIconInformation: return QStyle::SP_MessageBoxInformation;
    case kSystemIconQuestion: return QStyle::SP_MessageBoxQuestion;
    case kSystemIconWarning: return QStyle::SP_MessageBoxWarning;
    case kSystemIconError: return QStyle::SP_MessageBoxCritical;
    default: return std::nullopt;
  }
}

QIcon ResourceIcon(int id) {
  // One icon per resource: each new QIcon would fill Qt's pixmap cache with
  // entries of its own, window after window.
  static std::map<int, std::pair<std::string, QIcon>> made;  // Qt thread only
  std::string file = ResourceFile(id);
  if (file.empty()) return QIcon();
  auto& [madeFrom, icon] = made[id];
  // A new entry has an empty name, so the first call makes the icon too.
  if (madeFrom != file) {
    madeFrom = file;
    icon = QIcon(os::ToQtFileName(file));
  }
  return icon;
}

}  // namespace rt::gui

namespace rt {

void GuiBitmap::destroy() { setImage(gfx::Image()); }

void GuiBitmap::setImage(gfx::Image image) {
  std::lock_guard lock(mutex_);
  image_ = std::move(image);
  // A surface handed out earlier lives on with its holders, but what is drawn on it no longer
  // reaches this bitmap.
  surface_.reset();
}

gfx::Image GuiBitmap::currentImage() const {
  std::lock_guard lock(mutex_);
  // A made bitmap's drawing is on the surface; image_ is the blank taken in make().
  if (auto device = std::static_pointer_cast<gfx::BitmapDevice>(surface_))
    return gfx::ImageFromQImage(device->image());
  return image_;
}

bool GuiBitmap::make(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  auto device = std::make_shared<gfx::BitmapDevice>(width, height);
  gfx::Image blank = gfx::ImageFromQImage(device->image());
  std::lock_guard lock(mutex_);
  image_ = std::move(blank);
  surface_ = std::move(device);
  return true;
}

std::shared_ptr<gfx::Device> GuiBitmap::drawingSurface() const {
  std::lock_guard lock(mutex_);
  return surface_;
}

bool GuiBitmap::load(const Value& /*module*/, int id) {
  std::string file = gui::ResourceFile(id);
  return !file.empty() && loadFile(file);
}

bool GuiBitmap::loadFile(const std::string& fileName) {
  QImage loaded(os::ToQtFileName(fileName));
  if (loaded.isNull()) return false;
  setImage(gfx::ImageFromQImage(std::move(loaded)));
  return true;
}

bool GuiBitmap::setBuffer(const std::string& bytes, int format) {
  // A device-independent bitmap has no file header, which Qt's BMP reader needs, so one is put in
  // front. For other formats Qt finds the type from the data.
  const std::string file = format == 512 ? gfx::BmpFileFromDib(bytes) : bytes;
  QImage loaded;
  if (file.empty() ||
      !loaded.loadFromData(reinterpret_cast<const uchar*>(file.data()), static_cast<int>(file.size()),
                           format == 512 ? "BMP" : nullptr))
    return false;
  setImage(gfx::ImageFromQImage(std::move(loaded)));
  return true;
}

std::string GuiBitmap::buffer() const {
  const std::string file = gui::BmpFileOf(currentImage());
  // substr() would throw on an empty string, hence the test.
  return file.empty() ? file : file.substr(gui::kBmpFileHeader);
}

int GuiBitmap::bufferOffset() const { return gui::BmpPixelOffset(gui::BmpFileOf(currentImage())); }

bool GuiBitmap::saveFile(const std::string& fileName, int format) const {
  const char* kind = format == 8192 ? "JPG" : format == 512 ? "BMP" : "PNG";
  QImage copy = gfx::ToQImage(image());
  if (copy.isNull()) return false;
  // Nothing replaces an existing file until commit(), so a failed write leaves the old one as it
  // was.
  QSaveFile file(os::ToQtFileName(fileName));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!copy.save(&file, kind)) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

int GuiBitmap::xSize() const {
  std::lock_guard lock(mutex_);
  return image_.width();
}

int GuiBitmap::ySize() const {
  std::lock_guard lock(mutex_);
  return image_.height();
}

int GuiBitmap::bits() const {
  std::lock_guard lock(mutex_);
  return image_.depth();
}

long long GuiBitmap::getDefaultBGColor() const {
  const gfx::Image shown = currentImage();
  if (shown.isNull()) return gui::color::kWhite;
  return gui::FromQColor(gfx::ToQImage(shown).pixelColor(0, 0));
}

gfx::Image GuiBitmap::image() const {
  gfx::Image kept = currentImage();
  if (kept.isNull() || !transparentClr.isNumber()) return kept;
  QImage copy = gfx::ToQImage(kept);
  QRgb clear = gui::ToQColor(static_cast<long long>(transparentClr.num()), QPalette()).rgb();
  // Gives four bytes per pixel with an alpha channel, as the QRgb access below requires.
  copy = copy.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < copy.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
    // Alpha is ignored in the comparison: 0xFFFF0000 and 0x80FF0000 both match a clear colour of
    // 0xFF0000 and become 0, fully transparent.
    for (int x = 0; x < copy.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (clear & 0xFFFFFF)) line[x] = 0;
  }
  return gfx::ImageFromQImage(std::move(copy));
}

}  // namespace rt
