/*
 * Works on text held as Windows-1252, one byte for each character: case, trimming, padding,
 * wildcard matching, and conversion to and from UTF-8. The kHigh table drives both directions of
 * the conversion, through codePoint and byteFor, for the bytes 0x80 to 0x9F, where the code page
 * departs from Latin-1. Characters without a byte become "?", and helpers here name them or show
 * control bytes for messages.
 */
#include "runtime/core/text.h"

#include <array>
#include <cstdio>
#include <cstdint>

namespace rt {
namespace {

unsigned char upperByte(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  // The accented small letters lie 0x20 above their capitals. 0xF7 is the division sign, and the
  // capital of 0xFF is 0x9F, so both are left out.
  if (c >= 0xE0 && c != 0xF7 && c != 0xFF) return c - 0x20;
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
  }
}

unsigned char lowerByte(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  // 0xD7 is the multiplication sign, and 0xDF, a small letter already, lies outside the range.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

// Code points of bytes 0x80-0x9F; 0 where Windows-1252 leaves the byte undefined.
// This table is the one place that knows those five: such a byte is shown as
// the C1 control of its number, as Windows does, but no character becomes it.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool undefinedByte(unsigned char c) { return c >= 0x80 && c <= 0x9F && kHigh[c - 0x80] == 0; }

// An undefined byte falls through and yields its own number, which is the C1 control.
char32_t codePoint(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F && !undefinedByte(c)) return kHigh[c - 0x80];
  return c;
}

// Three bytes are enough, as codePoint yields nothing above 0xFFFF.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char byteFor(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  // The zeros in the table cannot match, since code point 0 has already returned above. C1
  // controls find no entry and give "?".
  for (size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(upperByte(static_cast<unsigned char>(c)));
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(lowerByte(static_cast<unsigned char>(c)));
  return out;
}

std::string Trim(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string LTrim(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  return begin == std::string_view::npos ? std::string() : std::string(text.substr(begin));
}

std::string AllTrim(std::string_view text) { return LTrim(Trim(text)); }

std::string PadR(std::string_view text, size_t width, char fill) {
  std::string out(text.substr(0, width));
  out.resize(width, fill);
  return out;
}

std::string PadL(std::string_view text, size_t width, char fill) {
  // A text that is too long keeps its left end, here as in PadR and PadC.
  if (text.size() >= width) return std::string(text.substr(0, width));
  return std::string(width - text.size(), fill) + std::string(text);
}

std::string PadC(std::string_view text, size_t width, char fill) {
  if (text.size() >= width) return std::string(text.substr(0, width));
  // An odd blank goes to the right: "ab" in 5 places gets one before and two after.
  size_t left = (width - text.size()) / 2;
  return std::string(left, fill) + std::string(text) + std::string(width - text.size() - left, fill);
}

// Compares without regard to case, and the whole name must match. With "a*c" and "abcc", the star
// first takes "b", the "c" matches too early, and the star then takes one more byte so that the
// last "c" ends the match.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::string p = Upper(pattern), n = Upper(name);
  // Iterative: on a mismatch, the last "*" takes one more byte and matching resumes after it.
  size_t pi = 0, ni = 0, star = std::string::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      resume = ni;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Stars left at the end match nothing, so "ab*" accepts "ab".
  return pi == p.size();
}

std::optional<char> Cp1252Byte(char32_t cp) {
  const char byte = byteFor(cp);
  // byteFor answers "?" both for a real question mark and for a character without a byte; only the
  // code point tells them apart.
  if (byte == '?' && cp != U'?') return std::nullopt;
  return byte;
}

namespace {

// The marks a plain letter most often goes without, by their names.
struct MarkName {
  char32_t mark;
  const char* name;
};
constexpr MarkName kMarkNames[] = {
    {0x0300, "a grave accent"}, {0x0301, "an acute accent"}, {0x0302, "a circumflex"}, {0x0303, "a tilde"},
    {0x0304, "a macron"},       {0x0306, "a breve"},         {0x0307, "a dot above"},  {0x0308, "a diaeresis"},
    {0x030A, "a ring above"},   {0x030B, "a double acute accent"}, {0x030C, "a caron"}, {0x0323, "a dot below"},
    {0x0324, "a diaeresis below"}, {0x0325, "a ring below"}, {0x0327, "a cedilla"}, {0x0328, "an ogonek"},
    {0x032D, "a circumflex below"}, {0x0330, "a tilde below"}, {0x0331, "a macron below"},
};

std::string CodeText(char32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

}  // namespace

// Gives, for example, "e with a tilde (U+1EBD)", or just the codes when there is no plain letter.
// The codes of following marks are listed after the first, and a mark missing from the table is
// called "a mark".
std::string CharacterName(const UnstorableCharacter& c) {
  std::string codes = CodeText(c.code);
  for (const char32_t mark : c.following) codes += " " + CodeText(mark);
  if (c.plain == 0) return codes;
  std::string mark = "a mark";
  for (const MarkName& m : kMarkNames) {
    if (m.mark == c.mark) mark = m.name;
  }
  return std::string(1, c.plain) + " with " + mark + " (" + codes + ")";
}

// Each undefined byte becomes one "?", so length and positions stay the same. `changed` may be
// null; otherwise it gains one entry for each replaced byte, in order and with repeats, after
// whatever it already holds.
std::string DefinedCp1252(std::string_view cp1252, std::vector<UnstorableCharacter>* changed) {
  std::string defined(cp1252);
  for (char& c : defined) {
    const auto byte = static_cast<unsigned char>(c);
    if (!undefinedByte(byte)) continue;
    if (changed) changed->push_back({byte});
    c = '?';
  }
  return defined;
}

// Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
// controls.
bool IsControlByte(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A tab between two letters shows as "a<09>b".
std::string ShownControlBytes(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    if (!IsControlByte(c)) {
      shown += c;
      continue;
    }
    char code[8];
    std::snprintf(code, sizeof code, "<%02X>", static_cast<unsigned>(static_cast<unsigned char>(c)));
    shown += code;
  }
  return shown;
}

// The reserve is only a lower bound, since a byte can grow to three: 0x80 becomes E2 82 AC.
std::string ToUtf8(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size());
  for (char c : cp1252) appendUtf8(out, codePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte's high bits tell how many bytes follow; -1 marks a byte that cannot start a
    // character.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + extra >= utf8.size()) {  // no lead byte, or cut short
      out += '?';
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three following
    // bytes.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out += valid ? byteFor(cp) : '?';
    // After a broken sequence only the lead byte is skipped, so readable bytes behind it survive:
    // E2 41 42 gives "?AB". A sound character without a Windows-1252 byte is consumed whole and
    // gives a single "?".
    i += valid ? extra + 1 : 1;
  }
  return out;
}

}  // namespace rt
