// Device-independent bitmaps: an info header (BITMAPINFOHEADER or larger),
// colour masks and colour table, then the pixel rows; and the BMP files
// that wrap them (a 14-byte file header in front).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/graphics/image.h"

namespace rt::gfx {

inline constexpr std::size_t kBmpFileHeader = 14;

// A BMP file around a packed bitmap (info block and pixels in one piece);
// empty when the bitmap is cut short.
std::string BmpFileFromDib(std::string_view dib);
// A BMP file whose pixel rows `bits` follow the info block `info`.
std::string BmpFileAround(std::string_view info, std::string_view bits);
// The image of a bitmap held as an info block and pixel rows apart; the
// null image when they do not make a bitmap. Safe from any thread.
Image DecodeDib(std::string_view info, std::string_view bits);

}  // namespace rt::gfx
