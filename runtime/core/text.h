#pragma once
// Texts are single-byte Windows-1252. These helpers work on the bytes; the
// conversions to and from UTF-8 are for widgets and file names only.

#include <string>
#include <string_view>

namespace rt {

std::string Upper(std::string_view text);
std::string Lower(std::string_view text);
std::string AllTrim(std::string_view text);
std::string Trim(std::string_view text);   // trailing blanks
std::string LTrim(std::string_view text);  // leading blanks
// Pads or cuts to `width` bytes.
std::string PadR(std::string_view text, size_t width, char fill = ' ');
std::string PadL(std::string_view text, size_t width, char fill = ' ');
std::string PadC(std::string_view text, size_t width, char fill = ' ');

// True when `name` matches `pattern` ("*" any run of bytes, "?" one byte),
// compared without regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Windows-1252 bytes to UTF-8, and back; a character with no Windows-1252 byte becomes "?".
std::string ToUtf8(std::string_view cp1252);
std::string FromUtf8(std::string_view utf8);

}  // namespace rt
