#pragma once
// The names of the files named after a client: a letter followed by the
// client's FIN ("A" for its stock table and data file, "F" for the
// registration file). Every such name goes through FinFileName, so the
// start-up check, the windows, the imports and the files sent all meet, and
// no FIN a table holds (a damaged or foreign one) can lead a name out of the
// data folder.

#include <optional>
#include <string>
#include <string_view>

namespace client {

// True when `fin`, without its surrounding blanks, is exactly 7 digits.
bool IsValidFin(std::string_view fin);

// `letter` + the 7-digit FIN (no folder, no extension), or nothing when the
// FIN is not 7 digits: such a FIN names no file.
std::optional<std::string> FinFileName(std::string_view letter, std::string_view fin);

// The client's stock table: FinFileName("A", fin).
std::optional<std::string> ClientTableName(std::string_view fin);

}  // namespace client
