#pragma once
// A Vorn LFRACE.DBF written by python3-dbf (lfrace.py), a writer nobody here
// wrote; or written byte by byte, for the fields no writer makes (stars or
// letters in Q_KILOS, widths past the usual).
// REQUIRES: the test target defines VARNHOLT_LFRACE_SCRIPT (the script's path).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace client::testing {

// Writes `file`; each row is "YYYY-MM-DD|F_FINQRN|S_CODE|BASEAREA|S_AREA|Q_TRANS|Q_KILOS|AINSEASON".
inline void WriteLfrace(const std::string& file, const std::vector<std::string>& rows) {
  std::string command = "/usr/bin/python3 -W ignore " VARNHOLT_LFRACE_SCRIPT " '" + file + "'";
  for (const auto& row : rows) command += " '" + row + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A row of the balance year 2008 written as bytes: Q_KILOS as given,
// right-aligned in its width; S_AREA blank; LFRNO, when the layout has it, "LFR001".
struct RawLfraceRow {
  std::string fin, code, baseArea, trans, kilos;
  bool inSeason = true;
};
// The widths of the fields that vary. LFRNO, a field of the Vorn system's
// own that the import does not read, stands after AINSEASON when wider than 0.
struct RawLfraceLayout {
  int codeWidth = 3, kilosWidth = 12, kilosDecimals = 2, baseAreaWidth = 4, lfrnoWidth = 0;
};

// Writes `file` as a dBase III table of the LFRACE fields, byte by byte.
inline void WriteRawLfrace(const std::string& file, const RawLfraceLayout& layout,
                           const std::vector<RawLfraceRow>& rows) {
  struct Field {
    const char* name;
    char type;
    int width, decimals;
  };
  std::vector<Field> fields = {{"QYEAR", 'D', 8, 0},
                               {"F_FINQRN", 'C', 7, 0},
                               {"S_CODE", 'C', layout.codeWidth, 0},
                               {"BASEAREA", 'C', layout.baseAreaWidth, 0},
                               {"S_AREA", 'C', 4, 0},
                               {"Q_TRANS", 'C', 1, 0},
                               {"Q_KILOS", 'N', layout.kilosWidth, layout.kilosDecimals},
                               {"AINSEASON", 'L', 1, 0}};
  if (layout.lfrnoWidth > 0) fields.push_back({"LFRNO", 'C', layout.lfrnoWidth, 0});
  const auto put16 = [](std::string& bytes, size_t at, unsigned value) {
    bytes[at] = static_cast<char>(value & 0xFF), bytes[at + 1] = static_cast<char>(value >> 8);
  };
  int recordLength = 1;
  for (const auto& f : fields) recordLength += f.width;
  const size_t fieldCount = fields.size();
  std::string bytes(32, '\0');
  bytes[0] = 0x03, bytes[1] = 108, bytes[2] = 12, bytes[3] = 14;
  const uint32_t count = static_cast<uint32_t>(rows.size());
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  put16(bytes, 8, static_cast<unsigned>(32 + 32 * fieldCount + 1));
  put16(bytes, 10, static_cast<unsigned>(recordLength));
  for (const auto& f : fields) {
    std::string descriptor(32, '\0');
    descriptor.replace(0, std::string(f.name).size(), f.name);
    descriptor[11] = f.type;
    // A text field wider than 255 keeps the width's high byte in the decimals byte.
    descriptor[16] = static_cast<char>(f.width & 0xFF);
    descriptor[17] = static_cast<char>(f.type == 'C' ? f.width >> 8 : f.decimals);
    bytes += descriptor;
  }
  bytes += '\x0D';
  const auto left = [](const std::string& text, int width) {
    return text.substr(0, static_cast<size_t>(width)) + std::string(static_cast<size_t>(width) - std::min(text.size(), size_t(width)), ' ');
  };
  for (const RawLfraceRow& row : rows) {
    bytes += ' ';
    bytes += "20081001" + left(row.fin, 7) + left(row.code, layout.codeWidth) + left(row.baseArea, layout.baseAreaWidth) +
             std::string(4, ' ') + left(row.trans, 1);
    ASSERT_LE(row.kilos.size(), size_t(layout.kilosWidth)) << row.kilos;
    bytes += std::string(layout.kilosWidth - row.kilos.size(), ' ') + row.kilos;
    bytes += row.inSeason ? 'T' : 'F';
    if (layout.lfrnoWidth > 0) bytes += left("LFR001", layout.lfrnoWidth);
  }
  bytes += '\x1A';
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace client::testing
