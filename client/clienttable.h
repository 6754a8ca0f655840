#pragma once
// The name of a client's own stock table: "A" followed by the client's FIN.
// Every file named after a client goes through this one function, so the
// start-up check, the windows, the imports and the data files all meet.

#include <optional>
#include <string>
#include <string_view>

namespace client {

// True when `fin`, without its surrounding blanks, is exactly 7 digits.
bool IsValidFin(std::string_view fin);

// "A" + the 7-digit FIN (no folder, no extension), or nothing when the FIN is
// not 7 digits: such a FIN names no file.
std::optional<std::string> ClientTableName(std::string_view fin);

}  // namespace client
