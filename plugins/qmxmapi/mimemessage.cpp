/*
 * Builds a whole mail as one string: BuildMime writes the headers, then a multipart/mixed body
 * with the text first and the attachments after it in their order. The subject, text, file names
 * and file bytes pass through encoders that yield printable ASCII, so none of them can break out
 * of its header or part. Addresses are written as they stand, so they must satisfy IsPlainAddress
 * before they get here.
 */
#include "plugins/qmxmapi/mimemessage.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>

namespace qmx {

namespace {

constexpr char kCrLf[] = "\r\n";

// Packs three bytes into 24 bits and cuts them into four 6-bit digits; a short last group is
// filled with zero bits and marked with '='. The single byte "A" (0x41) gives the group 0x410000
// and so "QQ==".
std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    // Without the unsigned cast a byte from 0x80 up could be sign-extended and overwrite the bytes
    // already in the group.
    for (size_t k = 0; k < 3; ++k) group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return out;
}

bool IsPlainHeaderText(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F) return false;
  }
  // Such text goes out unfolded, so the limit leaves room for the header's name within the 998
  // characters a mail line may have.
  return text.size() <= 900;
}

// Where the next encoded word ends: at most `most` bytes after `from`, never
// inside a character's UTF-8 sequence.
size_t WordEnd(const std::string& text, size_t from, size_t most) {
  size_t end = std::min(text.size(), from + most);
  while (end < text.size() && end > from + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

// A header value; anything but printable ASCII goes into encoded words, so
// no byte of the text can end the header or start another.
std::string HeaderText(const std::string& text) {
  if (IsPlainHeaderText(text)) return text;
  std::string out;
  for (size_t i = 0, end; i < text.size(); i = end) {
    // 45 bytes become 60 base64 digits, 72 characters with the markers, within the 75 allowed for
    // an encoded word.
    end = WordEnd(text, i, 45);
    if (i > 0) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(text.substr(i, end - i)) + "?=";
  }
  return out;
}

// filename="name" for plain names, else the RFC 2231 form with the bytes escaped.
std::string FileNameParameter(const std::string& name) {
  bool plain = IsPlainHeaderText(name);
  // A quote or backslash would end or alter the quoted string.
  for (char c : name) plain = plain && c != '"' && c != '\\';
  if (plain) return "filename=\"" + name + "\"";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "filename*=UTF-8''";
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

std::string RandomHex(int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string out;
  for (int i = 0; i < digits; ++i) out += kHex[random() & 15];
  return out;
}

std::string DateHeader() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The names are spelled out because a mail date needs English ones, while strftime's follow the
  // locale.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char zone[8];
  std::strftime(zone, sizeof zone, "%z", &local);
  char out[64];
  std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d %s", kDays[local.tm_wday], local.tm_mday,
                kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, zone);
  return out;
}

std::string Domain(const std::string& address) {
  const auto at = address.rfind('@');
  return at == std::string::npos ? "localhost" : address.substr(at + 1);
}

}  // namespace

// Characters that could end a command or a header, or make more of an
// address than a mailbox: a display name, a group, a route, a comment.
constexpr std::string_view kNotInPlainAddress = "<>,;:\"()[]\\";

bool IsPlainAddress(const std::string& address) {
  const auto at = address.find('@');
  // Both sides of the single '@' must be non-empty, so "@host" and "name@" fail.
  const bool oneAt = at != std::string::npos && at > 0 && at + 1 < address.size() &&
                     address.find('@', at + 1) == std::string::npos;
  return oneAt && std::all_of(address.begin(), address.end(), [](unsigned char c) {
           return c > 0x20 && c < 0x7F && kNotInPlainAddress.find(static_cast<char>(c)) == std::string_view::npos;
         });
}

std::string Base64Lines(const std::string& bytes) {
  const std::string encoded = Base64(bytes);
  std::string out;
  // 58 bytes encode to 80 digits, giving lines of 76 and 4; empty input gives no line.
  for (size_t i = 0; i < encoded.size(); i += 76) out += encoded.substr(i, 76) + kCrLf;
  return out;
}

std::string BuildMime(const MailMessage& m) {
  // Base64 has no '_', so no encoded part can contain the boundary, whatever the random digits
  // are.
  const std::string boundary = "=_vh_" + RandomHex(24);
  std::string out;
  out += "From: <" + m.from + ">\r\n";
  if (!m.to.empty()) out += "To: " + Join(m.to) + kCrLf;
  if (!m.cc.empty()) out += "Cc: " + Join(m.cc) + kCrLf;
  out += "Subject: " + HeaderText(m.subject) + kCrLf;
  out += "Date: " + DateHeader() + kCrLf;
  out += "Message-ID: <" + RandomHex(32) + "@" + Domain(m.from) + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  // The boundary is quoted because it contains '=', and the empty line ends the mail's headers.
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  out += "--" + boundary + kCrLf;
  out += "Content-Type: text/plain; charset=UTF-8\r\n";
  out += "Content-Transfer-Encoding: base64\r\n\r\n";
  out += Base64Lines(m.text);
  for (const Attachment& a : m.attachments) {
    out += "--" + boundary + kCrLf;
    out += "Content-Type: application/octet-stream\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; " + FileNameParameter(a.name) + "\r\n\r\n";
    out += Base64Lines(a.bytes);
  }
  out += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace qmx
