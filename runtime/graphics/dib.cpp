/*
 * Puts a BMP file header in front of a bitmap held in memory, so that Qt's BMP reader can decode
 * it. BmpFileFromDib finds where the pixels start in a single block, while DecodeDib gets the two
 * parts separately; both build the file with BmpFileAround.
 */
#include "runtime/graphics/dib.h"

#include <QImage>
#include <cstdint>

#include "runtime/graphics/image_qt.h"

namespace rt::gfx {

namespace {

std::uint32_t ReadLe(std::string_view bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  // The cast keeps bytes of 0x80 and above from being sign-extended over the higher ones.
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void WriteLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

std::string BmpFileFromDib(std::string_view dib) {
  if (dib.size() < 40) return {};
  // The pixels follow the info header, its colour masks and its colour table.
  const std::uint32_t headerSize = ReadLe(dib, 0, 4);
  const std::uint32_t bits = ReadLe(dib, 14, 2);
  const std::uint32_t compression = ReadLe(dib, 16, 4);
  std::uint64_t colours = ReadLe(dib, 32, 4);
  // Zero stands for a full table: 8 bits give 256 entries, so after a 40-byte header the pixels
  // start at 40 + 256 * 4 = 1064.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  const std::uint64_t masks = headerSize == 40 && compression == 3 ? 12 : 0;
  // Summed in 64 bits so that a huge colour count cannot wrap round and pass the size check.
  const std::uint64_t pixelOffset = std::uint64_t{headerSize} + masks + colours * 4;
  if (pixelOffset > dib.size()) return {};
  return BmpFileAround(dib.substr(0, pixelOffset), dib.substr(pixelOffset));
}

std::string BmpFileAround(std::string_view info, std::string_view bits) {
  std::string file(kBmpFileHeader, '\0');
  file[0] = 'B';
  file[1] = 'M';
  WriteLe32(file, 2, static_cast<std::uint32_t>(kBmpFileHeader + info.size() + bits.size()));
  WriteLe32(file, 10, static_cast<std::uint32_t>(kBmpFileHeader + info.size()));
  return file.append(info).append(bits);
}

Image DecodeDib(std::string_view info, std::string_view bits) {
  if (info.size() < 40) return {};
  const std::string file = BmpFileAround(info, bits);
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(file.data()), static_cast<int>(file.size()), "BMP")) {
    return {};
  }
  return ImageFromQImage(std::move(image));
}

}  // namespace rt::gfx
