#pragma once
// Texts are single-byte Windows-1252. These helpers work on the bytes; the
// conversions to and from UTF-8 are for widgets and file names only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// The letters of Windows-1252 (a-z and the accented ones) in capitals or in
// small letters; every other byte stays as it is.
std::string Upper(std::string_view text);
std::string Lower(std::string_view text);
// Without blanks (only " ", not tabs or line ends) at both ends, at the end, at the start.
std::string AllTrim(std::string_view text);
std::string Trim(std::string_view text);
std::string LTrim(std::string_view text);
// Pads with `fill` on the right, the left or both sides to `width` bytes; a
// longer text keeps its first `width` bytes.
std::string PadR(std::string_view text, size_t width, char fill = ' ');
std::string PadL(std::string_view text, size_t width, char fill = ' ');
std::string PadC(std::string_view text, size_t width, char fill = ' ');

// True when `name` matches `pattern` ("*" any run of bytes, "?" one byte),
// compared without regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Windows-1252 bytes to UTF-8, and back; a character with no Windows-1252 byte becomes "?".
// A byte Windows-1252 leaves undefined shows as the control character of its number.
std::string ToUtf8(std::string_view cp1252);
std::string FromUtf8(std::string_view utf8);

// The Windows-1252 byte of the Unicode character `cp`; none when no byte holds
// it. None for U+0081, U+008D, U+008F, U+0090 and U+009D too: their bytes are
// the five Windows-1252 leaves undefined, on which another DBF reader fails.
std::optional<char> Cp1252Byte(char32_t cp);

// A character no Windows-1252 byte holds, met as text comes into the program.
struct UnstorableCharacter {
  char32_t code = 0;  // the character as it came
  char plain = 0;     // the character kept in its place: a letter with the marks a byte holds (u with
                      // a diaeresis for u with a diaeresis and a macron), or the character itself when
                      // a byte holds it and only marks after it are dropped; 0: none
  char32_t mark = 0;  // the first mark the kept character goes without (the macron); 0: none
  std::u32string following;  // the combining marks that came after `code` in the same character
  bool operator==(const UnstorableCharacter&) const = default;
};

// How a message names `c`: "a with a macron (U+0101)", its code alone
// ("U+2192") when it has no plain letter; the marks that followed it are
// named by their codes too ("N with a dot below (U+1E46 U+0303)").
std::string CharacterName(const UnstorableCharacter& c);

// `cp1252` with each byte Windows-1252 leaves undefined made "?", as a
// character no byte holds is; each is added to `changed`, when given, as the
// character of its number (U+0081 for 0x81), so that it is named as one.
std::string DefinedCp1252(std::string_view cp1252, std::vector<UnstorableCharacter>* changed = nullptr);

// Whether `c` is a control byte (below 0x20, or DEL 0x7F): a character no
// box or note shows, and no writer puts in a table's field.
bool IsControlByte(char c);

// `text` with each control byte shown as its hexadecimal code ("<1B>" for
// ESC, "<00>" for a NUL), so that a message quoting bytes shows them all.
std::string ShownControlBytes(std::string_view text);

}  // namespace rt
