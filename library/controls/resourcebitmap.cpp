/*
 * Finds a program resource's file, reads it whole and has the bitmap decode it, except for "BMP",
 * which goes straight to the runtime's loader.
 */
#include "library/controls/resourcebitmap.h"

#include <fstream>
#include <iterator>

#include "runtime/core/text.h"
#include "runtime/os/files.h"

namespace {

// The resource types an image file's extension stands for.
std::string TypeOfFile(const std::string& file) {
  const auto dot = file.rfind('.');
  if (dot == std::string::npos) return {};
  const std::string ext = rt::Upper(file.substr(dot + 1));
  // Folding JPEG into JPG here means that callers ask for "JPG" whichever way the file is spelled.
  return ext == "JPEG" ? "JPG" : ext;
}

}  // namespace

std::string ResourceBytes(int id, const std::string& type) {
  const std::string file = rt::gui::ResourceFile(id);
  if (file.empty() || TypeOfFile(file) != type) return {};
  std::ifstream in(rt::os::ResolvePath(file), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool kpcBitmap::load(const rt::Value& cDll, int nResId, const rt::Value& cResType) {
  const std::string type = rt::Upper(cResType.textOr("BMP"));
  if (type == "BMP") return GuiBitmap::load(cDll, nResId);
  // The empty type needs its own test, since find() reports an empty string as found at 0.
  if (type.empty() || std::string_view("JPG_GIF_PNG").find(type) == std::string_view::npos)
    return false;
  const std::string bytes = ResourceBytes(nResId, type);
  return !bytes.empty() && setBuffer(bytes);
}
