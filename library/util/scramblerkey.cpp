/*
 * Settles the key by checks in a fixed order: a missing file ends the search with the default,
 * then file type, permissions, opening and content are tested. The first test that fails returns
 * an empty key with an error naming the path. Both successful ways out pass through kept, so a key
 * is registered with the log filter before a caller sees it.
 */
#include "library/util/scramblerkey.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "library/util/logsecrets.h"
#include "runtime/os/settings.h"

namespace util {
namespace {

namespace fs = std::filesystem;

// The value the data files' receiver reverses the key record with unless both
// sides are configured otherwise.
constexpr char kDefaultKey[] =
    "gEDrri67Z~h*R-zoFr6tk7_03j*SlueqXc:,a:>GWzgK~K!:|TZsk#p7)@m4>4Z8&C4xqjXF@gPe}#&8";
static_assert(sizeof kDefaultKey - 1 == 80);

constexpr fs::perms kNotOwner = fs::perms::group_all | fs::perms::others_all;

std::string dropLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

bool isPrintableAscii(const std::string& text) {
  // Bytes from 0x80 up fail whether char is signed or not. Empty text passes, so the caller tests
  // for that itself.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

ScramblerKey refused(const fs::path& path, const char* why) {
  return {{}, "Scrambler key file " + path.string() + " " + why};
}

// The key, registered so that no log writes it.
ScramblerKey kept(ScramblerKey key) {
  KeepOutOfLogs(key.key);
  return key;
}

}  // namespace

fs::path ScramblerKeyPath() { return rt::os::SettingsFile("scrambler.key"); }

ScramblerKey LoadScramblerKey() {
  fs::path path = ScramblerKeyPath();
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  // Tested before ec, since a missing file may set ec as well and would then be refused.
  if (status.type() == fs::file_type::not_found) return kept({kDefaultKey, {}});
  if (ec || status.type() != fs::file_type::regular) return refused(path, "is not a readable file");
  // Mode 0640 leaves 0040 under the mask and is refused; 0600 leaves nothing and passes.
  if ((status.permissions() & kNotOwner) != fs::perms::none)
    return refused(path, "may be read or changed by other users; allow its owner only (chmod 600)");
  std::ifstream in(path, std::ios::binary);
  if (!in) return refused(path, "cannot be read");
  // Every trailing CR and LF goes, but trailing blanks stay part of the key. A line break further
  // in remains and fails the printable test.
  std::string key = dropLineEnd(std::string(std::istreambuf_iterator<char>(in), {}));
  if (key.empty() || !isPrintableAscii(key))
    return refused(path, "must hold one line of printable ASCII characters");
  return kept({std::move(key), {}});
}

}  // namespace util
