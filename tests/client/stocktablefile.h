#pragma once
// A client's stock table written as bytes, for reports of many stocks.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace client::testing {

// A client's table of `count` stocks ("S0000001", ...) in dBase III, written
// byte by byte: a DBF writer's appends would take minutes for a big one.
inline bool WriteStockTable(const std::string& file, int count) {
  struct Field {
    const char* name;
    char type;
    char width;
  };
  constexpr Field kFields[] = {{"STOCK", 'C', 10}, {"ACE", 'N', 10}, {"CATCH", 'N', 10}, {"CARRY", 'N', 10}};
  constexpr int kRecordLength = 1 + 4 * 10;
  constexpr int kHeaderLength = 32 + 32 * std::size(kFields) + 1;
  const auto little = [](uint32_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i) & 0xFF);
    return text;
  };
  std::string bytes = std::string{0x03, 126, 12, 17} + little(count, 4) + little(kHeaderLength, 2) +
                      little(kRecordLength, 2) + std::string(20, '\0');
  for (const Field& field : kFields) {
    std::string descriptor(32, '\0');
    descriptor.replace(0, std::strlen(field.name), field.name);
    descriptor[11] = field.type;
    descriptor[16] = field.width;
    bytes += descriptor;
  }
  bytes += '\r';
  char row[64];  // room for any int: the figures below take their 10 places
  for (int n = 1; n <= count; ++n) {
    std::snprintf(row, sizeof row, " S%07d  %10d%10d%10d", n, n % 90000 + 1000, n % 700, n % 50);
    bytes.append(row, kRecordLength);
  }
  bytes += '\x1a';
  std::ofstream out(file, std::ios::binary);
  return static_cast<bool>(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}

}  // namespace client::testing
