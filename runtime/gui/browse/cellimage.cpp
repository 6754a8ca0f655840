/*
 * Picks the picture source for one cell from its column's type: pixels for icons and bitmaps, a
 * number for system icons, a checked path for file icons. A value that does not suit the type
 * leaves the source empty.
 */
#include "runtime/gui/browse/cellimage.h"

#include <filesystem>
#include <system_error>

#include "runtime/gui/browse/guicolumn.h"
#include "runtime/gui/guibitmap.h"
#include "runtime/os/files.h"

namespace rt::gui {
namespace {

// A number is looked up as a resource; a GuiBitmap gives the image it holds. Other values give a
// null image.
gfx::Image PixelsOf(const Value& value) {
  if (value.isNumber()) return ResourceImage(value.intOr(0));
  if (auto bitmap = value.as<GuiBitmap>()) return bitmap->image();
  return {};
}

// The native path of the existing file or folder `name` names; empty when none.
std::string ExistingPath(const Value& name) {
  if (!name.isText() || name.text().empty()) return {};
  std::string path = os::ResolvePath(name.text());
  std::error_code error;
  // With the error code, a path that cannot be examined counts as not existing instead of
  // throwing.
  return std::filesystem::exists(path, error) ? path : std::string();
}

}  // namespace

FrameImage CellImage(int columnType, const Value& value) {
  FrameImage image;
  switch (columnType) {
    case GuiColumn::kIcon:
    case GuiColumn::kBitmap:
      image.pixels = PixelsOf(value);
      break;
    case GuiColumn::kSystemIcon:
      image.systemIcon = value.intOr(0);
      break;
    case GuiColumn::kFileIcon:
    case GuiColumn::kSmallFileIcon:
      image.file = ExistingPath(value);
      image.smallIcon = columnType == GuiColumn::kSmallFileIcon;
      break;
    default:
      break;
  }
  return image;
}

}  // namespace rt::gui
