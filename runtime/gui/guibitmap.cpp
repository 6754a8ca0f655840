#include "runtime/gui/guibitmap.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <map>

#include "runtime/graphics/image_qt.h"
#include "runtime/gui/colors_qt.h"
#include "runtime/gui/guibitmap_qt.h"

namespace rt::gui {
namespace {

std::mutex gResourcesMutex;
std::map<int, std::string>& resources() {
  static std::map<int, std::string> table;
  return table;
}

}  // namespace

void RegisterResource(int id, const std::string& file) {
  std::lock_guard lock(gResourcesMutex);
  resources()[id] = file;
}

std::string ResourceFile(int id) {
  std::lock_guard lock(gResourcesMutex);
  auto found = resources().find(id);
  return found == resources().end() ? std::string() : found->second;
}

QIcon ResourceIcon(int id) {
  std::string file = ResourceFile(id);
  return file.empty() ? QIcon() : QIcon(QString::fromStdString(file));
}

}  // namespace rt::gui

namespace rt {

void GuiBitmap::destroy() {
  std::lock_guard lock(mutex_);
  image_ = gfx::Image();
}

bool GuiBitmap::load(const Value& /*module*/, int id) {
  std::string file = gui::ResourceFile(id);
  return !file.empty() && loadFile(file);
}

bool GuiBitmap::loadFile(const std::string& fileName) {
  QImage loaded(QString::fromStdString(fileName));
  if (loaded.isNull()) return false;
  std::lock_guard lock(mutex_);
  image_ = gfx::ImageFromQImage(std::move(loaded));
  return true;
}

bool GuiBitmap::setBuffer(const std::string& bytes) {
  QImage loaded;
  if (!loaded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
    return false;
  std::lock_guard lock(mutex_);
  image_ = gfx::ImageFromQImage(std::move(loaded));
  return true;
}

bool GuiBitmap::saveFile(const std::string& fileName, int format) const {
  const char* kind = format == 8192 ? "JPG" : format == 512 ? "BMP" : "PNG";
  QImage copy = gfx::ToQImage(image());
  if (copy.isNull()) return false;
  QSaveFile file(QString::fromStdString(fileName));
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
  std::lock_guard lock(mutex_);
  if (image_.isNull()) return gui::color::kWhite;
  return gui::FromQColor(gfx::ToQImage(image_).pixelColor(0, 0));
}

gfx::Image GuiBitmap::image() const {
  gfx::Image kept;
  {
    std::lock_guard lock(mutex_);
    kept = image_;
  }
  if (kept.isNull() || !transparentClr.isNumber()) return kept;
  QImage copy = gfx::ToQImage(kept);
  QRgb clear = gui::ToQColor(static_cast<long long>(transparentClr.num()), QPalette()).rgb();
  copy = copy.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < copy.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
    for (int x = 0; x < copy.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (clear & 0xFFFFFF)) line[x] = 0;
  }
  return gfx::ImageFromQImage(std::move(copy));
}

}  // namespace rt
