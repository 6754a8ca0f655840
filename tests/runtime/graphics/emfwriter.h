// Writes small enhanced metafiles for tests: a header for a reference
// device of 1000 x 1000 pixels on 100 x 100 mm, records as given, EOF.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>

namespace rt::test {

// Little-endian record contents.
class Payload {
 public:
  Payload() = default;
  Payload(std::initializer_list<std::int32_t> words) {
    for (std::int32_t w : words) i32(w);
  }
  // Values go through an unsigned type of the same width, so negative numbers keep their two's
  // complement bits when put() shifts them.
  Payload& i32(std::int32_t v) { return put(static_cast<std::uint32_t>(v), 4); }
  Payload& i16(std::int16_t v) { return put(static_cast<std::uint16_t>(v), 2); }
  Payload& u8(std::uint8_t v) { return put(v, 1); }
  // Copies the bits of the float, since a cast to an integer would convert the number and lose its
  // fraction.
  Payload& f32(float v) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, 4);
    return put(bits, 4);
  }
  // Writes exactly units characters: shorter text is filled with zeros and longer text is cut.
  // Each char becomes one unit, which is right for ASCII only.
  Payload& utf16(const std::string& ascii, std::size_t units) {
    for (std::size_t i = 0; i < units; ++i) i16(i < ascii.size() ? ascii[i] : 0);
    return *this;
  }
  Payload& raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
  }
  std::size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }

 private:
  // Appends the low width bytes of v, lowest first: 0x464D4520 is written as 20 45 4D 46.
  Payload& put(std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    return *this;
  }
  std::string bytes_;
};

// Collects records in the order of the add() calls. The header holds totals, so bytes() builds it
// only when the picture is asked for, and the writer can go on being used afterwards.
class EmfWriter {
 public:
  // The picture's frame in 0.01 mm: 10 reference pixels a millimetre.
  explicit EmfWriter(std::int32_t frameRight = 10000, std::int32_t frameBottom = 10000)
      : frameRight_(frameRight), frameBottom_(frameBottom) {}

  // Pads the contents with zeros to a multiple of 4 and counts the padding in the record's size: 5
  // bytes become 8, and with type and size the record takes 16.
  EmfWriter& add(std::uint32_t type, const Payload& payload) {
    std::string bytes = payload.bytes();
    bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
    records_ += Payload().i32(type).i32(static_cast<std::int32_t>(8 + bytes.size())).raw(bytes).bytes();
    ++count_;
    return *this;
  }

  // The whole file, header and EOF included.
  std::string bytes() const {
    const std::string eof = Payload({14, 20, 0, 16, 20}).bytes();
    Payload header({1, 88, 0, 0, frameRight_ / 10 - 1, frameBottom_ / 10 - 1, 0, 0, frameRight_, frameBottom_,
                    0x464D4520, 0x10000});
    // The header is 88 bytes long, so a field added to or dropped from it must change that number
    // here and in its second word. The record count adds 2 for header and EOF.
    header.i32(static_cast<std::int32_t>(88 + records_.size() + eof.size())).i32(count_ + 2);
    header.i16(1).i16(0).i32(0).i32(0).i32(0).i32(1000).i32(1000).i32(100).i32(100);
    return header.bytes() + records_ + eof;
  }

  static void Save(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

 private:
  std::int32_t frameRight_;
  std::int32_t frameBottom_;
  std::string records_;
  std::int32_t count_ = 0;
};

// A picture all red, its left half blue, drawn without outlines.
inline std::string HalfBluePicture() {
  constexpr std::uint32_t kCreatePen = 38, kSelectObject = 37, kCreateBrush = 39, kRectangle = 43;
  EmfWriter w;
  // Each object is created under a number and then selected by it. Colours hold red in the lowest
  // byte, so 0x0000FF is red and 0xFF0000 blue. The blue rectangle must come second because it
  // paints over the red one.
  w.add(kCreatePen, {1, 5, 0, 0, 0}).add(kSelectObject, {1});
  w.add(kCreateBrush, {2, 0, 0x0000FF, 0}).add(kSelectObject, {2}).add(kRectangle, {0, 0, 1000, 1000});
  w.add(kCreateBrush, {3, 0, 0xFF0000, 0}).add(kSelectObject, {3}).add(kRectangle, {0, 0, 500, 1000});
  return w.bytes();
}

}  // namespace rt::test
