// Enhanced metafiles: a recorded Windows drawing, a little-endian sequence
// of records. Every record starts with
//   uint32 type, uint32 size   size in bytes, a multiple of 4, header included
// The first record is the header (type 1, at least 88 bytes):
//   8   RECTL bounds      int32 left, top, right, bottom: device pixels, inclusive
//   24  RECTL frame       the picture's extent in 0.01 mm, inclusive
//   40  uint32 signature  0x464D4520, " EMF"
//   44  uint32 version, uint32 bytes, uint32 records
//   56  uint16 handles, uint16 reserved
//   60  uint32 description length, uint32 description offset, uint32 palette entries
//   72  SIZEL device      the reference device in pixels (int32 cx, cy)
//   80  SIZEL millimeters the reference device in millimetres
// The last record is EOF (type 14). Coordinates in records are logical
// units: world transform, then window to viewport mapping, give reference
// device pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rt::gfx::emf {

// A bounds-checked little-endian view of bytes: reads past the end give 0.
class Bytes {
 public:
  Bytes() = default;
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t size() const { return size_; }
  const std::uint8_t* data() const { return data_; }
  // True when `count` items of `width` bytes from `offset` lie inside.
  bool holds(std::size_t offset, std::size_t count, std::size_t width = 1) const {
    return offset <= size_ && (width == 0 || count <= (size_ - offset) / width);
  }
  // The `length` bytes from `offset`; empty when they do not all lie inside.
  Bytes slice(std::size_t offset, std::size_t length) const {
    return holds(offset, length) ? Bytes(data_ + offset, length) : Bytes();
  }
  std::uint8_t u8(std::size_t offset) const { return holds(offset, 1) ? data_[offset] : 0; }
  std::uint16_t u16(std::size_t offset) const;
  std::uint32_t u32(std::size_t offset) const;
  std::int16_t i16(std::size_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
  std::int32_t i32(std::size_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
  float f32(std::size_t offset) const;

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// A record: its type and its bytes, the type and size words included.
struct Record {
  std::uint32_t type = 0;
  Bytes bytes;
};

struct RectL {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

struct Header {
  RectL bounds;
  RectL frame;
  std::int32_t devicePixelsX = 0;
  std::int32_t devicePixelsY = 0;
  std::int32_t deviceMillimetersX = 0;
  std::int32_t deviceMillimetersY = 0;
};

inline constexpr std::uint32_t kHeader = 1;
inline constexpr std::uint32_t kEof = 14;
inline constexpr std::uint32_t kSignature = 0x464D4520;

class File {
 public:
  File() = default;
  // Records point into the file's bytes: moving keeps them, copying would not.
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&&) = default;
  File& operator=(File&&) = default;

  // Reads and checks the metafile at the native path `fileName`: a header with the
  // signature and a reference device, records that stay inside the file up
  // to an EOF record, and a non-empty extent. False, leaving the file empty,
  // for anything else.
  bool load(std::string_view fileName);
  // The same check on bytes already in memory.
  bool parse(std::vector<std::uint8_t> data);

  bool empty() const { return records_.empty(); }
  const Header& header() const { return header_; }
  // Every record from the header to EOF, both included.
  const std::vector<Record>& records() const { return records_; }

 private:
  void clear();

  std::vector<std::uint8_t> data_;
  Header header_;
  std::vector<Record> records_;
};

}  // namespace rt::gfx::emf
