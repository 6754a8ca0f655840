#pragma once
// Whole numbers packed into texts of bytes, little-endian, and single bytes.
// The packers truncate toward zero and keep the low bits (70000 as 16 bits is
// 4464). The readers take the first bytes of the text; bytes missing from a
// short text count as 0.

#include <string>
#include <string_view>

namespace rt {

std::string I2Bin(double number);  // 2 bytes
std::string W2Bin(double number);  // 2 bytes (same bits as I2Bin)
std::string L2Bin(double number);  // 4 bytes
std::string U2Bin(double number);  // 4 bytes (same bits as L2Bin)

int Bin2I(std::string_view bytes);           // signed 16-bit
int Bin2W(std::string_view bytes);           // unsigned 16-bit
long long Bin2L(std::string_view bytes);     // signed 32-bit
long long Bin2U(std::string_view bytes);     // unsigned 32-bit

// The one-byte text of code `code` modulo 256 (Chr(256) is Chr(0)).
std::string Chr(long long code);
// The code (0-255) of the text's first byte; 0 for the empty text.
int Asc(std::string_view text);

}  // namespace rt
