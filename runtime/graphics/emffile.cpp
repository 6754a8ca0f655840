/*
 * Turns the bytes of a metafile into a checked header and a list of records ready for replay.
 * Loading reads the whole file and hands the bytes to the parser, which keeps them, checks the
 * header, then walks the records by their sizes. Each record is a view into the kept bytes, so
 * those must stay unchanged while records are in use. Any failure clears everything, so a
 * half-read file never shows.
 */
#include "runtime/graphics/emffile.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace rt::gfx::emf {

namespace {

constexpr std::size_t kRecordHead = 8;
constexpr std::size_t kHeaderSize = 88;

RectL ReadRect(const Bytes& b, std::size_t at) { return {b.i32(at), b.i32(at + 4), b.i32(at + 8), b.i32(at + 12)}; }

bool HasArea(const RectL& r) { return r.right > r.left && r.bottom > r.top; }

}  // namespace

std::uint16_t Bytes::u16(std::size_t offset) const {
  if (!holds(offset, 2)) return 0;
  return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
}

std::uint32_t Bytes::u32(std::size_t offset) const {
  if (!holds(offset, 4)) return 0;
  std::uint32_t value = 0;
  // Highest byte first: 20 45 4D 46 in the file becomes 0x464D4520.
  for (int i = 3; i >= 0; --i) value = value << 8 | data_[offset + i];
  return value;
}

float Bytes::f32(std::size_t offset) const { return std::bit_cast<float>(u32(offset)); }

bool File::load(std::string_view fileName) {
  std::ifstream in{std::string(fileName), std::ios::binary};
  if (!in) {
    clear();
    return false;
  }
  std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    clear();
    return false;
  }
  return parse(std::move(data));
}

bool File::parse(std::vector<std::uint8_t> data) {
  clear();
  data_ = std::move(data);
  const Bytes all(data_.data(), data_.size());
  // Reads past the end give 0, so empty or very short data fails here without a length check.
  if (all.u32(0) != kHeader || all.u32(4) < kHeaderSize || all.u32(40) != kSignature) {
    clear();
    return false;
  }
  header_.bounds = ReadRect(all, 8);
  header_.frame = ReadRect(all, 24);
  header_.devicePixelsX = all.i32(72);
  header_.devicePixelsY = all.i32(76);
  header_.deviceMillimetersX = all.i32(80);
  header_.deviceMillimetersY = all.i32(84);
  const bool hasDevice = header_.devicePixelsX > 0 && header_.devicePixelsY > 0 && header_.deviceMillimetersX > 0 &&
                         header_.deviceMillimetersY > 0;
  if (!hasDevice || !(HasArea(header_.frame) || HasArea(header_.bounds))) {
    clear();
    return false;
  }
  // Walk the records: each lies wholly inside the file, and EOF ends them.
  for (std::size_t at = 0; at < data_.size();) {
    const std::uint32_t size = all.u32(at + 4);
    // The minimum size also guarantees progress: a size of 0 would otherwise repeat the same
    // record forever.
    if (!all.holds(at, kRecordHead) || size < kRecordHead || size % 4 != 0 || !all.holds(at, size)) break;
    records_.push_back({all.u32(at), all.slice(at, size)});
    // Bytes after EOF are ignored.
    if (records_.back().type == kEof) return true;
    at += size;
  }
  // A bad record or a missing EOF also discards the records already gathered.
  clear();
  return false;
}

void File::clear() {
  data_.clear();
  header_ = {};
  records_.clear();
}

}  // namespace rt::gfx::emf
