/*
 * Turns numbers into little-endian byte texts and back. The packers reduce the number to a 32-bit
 * pattern with lowBits and write its low bytes; the readers rebuild the pattern with unpack, and
 * only their final cast decides whether it is signed.
 */
#include "runtime/core/binpack.h"

#include <cmath>
#include <cstdint>

namespace rt {
namespace {

// The low 32 bits of the whole part; NaN and infinities give 0.
uint32_t lowBits(double number) {
  if (!std::isfinite(number)) return 0;
  // Reduced before the cast, since converting a double outside the range of uint32_t is undefined.
  // -1 becomes 4294967295, the two's complement pattern.
  double whole = std::fmod(std::trunc(number), 4294967296.0);  // exact for doubles
  if (whole < 0) whole += 4294967296.0;
  return static_cast<uint32_t>(whole);
}

std::string pack(uint32_t bits, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return out;
}

uint32_t unpack(std::string_view bytes, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count && i < static_cast<int>(bytes.size()); ++i) {
    // Through unsigned char, or a byte from 0x80 up would be sign-extended and set the higher
    // bits.
    value |= uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return value;
}

}  // namespace

std::string I2Bin(double number) { return pack(lowBits(number), 2); }
std::string W2Bin(double number) { return pack(lowBits(number), 2); }
std::string L2Bin(double number) { return pack(lowBits(number), 4); }
std::string U2Bin(double number) { return pack(lowBits(number), 4); }

// Bytes FF FF read as -1 here and as 65535 in Bin2W.
int Bin2I(std::string_view bytes) { return static_cast<int16_t>(unpack(bytes, 2)); }
int Bin2W(std::string_view bytes) { return static_cast<int>(unpack(bytes, 2)); }
long long Bin2L(std::string_view bytes) { return static_cast<int32_t>(unpack(bytes, 4)); }
long long Bin2U(std::string_view bytes) { return unpack(bytes, 4); }

std::string Chr(long long code) {
  return std::string(1, static_cast<char>(static_cast<unsigned long long>(code) & 0xFF));
}

int Asc(std::string_view text) { return text.empty() ? 0 : static_cast<unsigned char>(text[0]); }

}  // namespace rt
