/*
 * Looks up and changes single values in small text files under the user's configuration folder.
 * Reading and storing both find a line's key through keyOf, so StoreSetting replaces the very line
 * whose value ReadSettingsFile would return. Nothing is cached: a lookup reads the file again and
 * so sees what was stored before it. StoreSetting checks the value, makes the folder, reads the
 * lines, changes one, and only then hands the whole text to ReplaceWholeFile.
 */
#include "runtime/os/settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "runtime/os/filereplacer.h"

namespace rt::os {
namespace {

// An unset variable and an empty one both give "", since a string cannot be built from the null
// that getenv returns.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// "\r" counts as a blank, so files with Windows line ends read the same.
std::string trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// The line without its comment: "#" at the start or after a blank.
std::string_view withoutComment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    // "a#b" stays whole, while "a #b" is cut to "a ", whose blank trim removes later.
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  }
  return line;
}

// The key of a settings line; "" for a comment or a line without one.
std::string keyOf(std::string_view line) {
  std::string_view content = withoutComment(line);
  size_t equals = content.find('=');
  return equals == std::string_view::npos ? std::string() : trim(content.substr(0, equals));
}

// Why `value` would not read back as it was written; "" when it would.
std::string unstorable(std::string_view value) {
  // Each test mirrors a step of reading: "red #1" would come back as "red". A "#" at the very
  // start is refused too, because StoreSetting writes a blank before the value.
  if (value.find_first_of("\r\n") != std::string_view::npos) return "it holds a line break";
  if (!value.empty() && trim(value) != value) return "it begins or ends with a blank";
  if (withoutComment(value).size() != value.size()) return "it holds \"#\" after a blank";
  return "";
}

// A file that cannot be opened gives no lines, so StoreSetting then begins a new one.
std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::string SettingsFolder() {
  std::string base = environment("XDG_CONFIG_HOME");
  if (base.empty()) base = environment("HOME") + "/.config";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/varnholt";
}

std::string SettingsFile(std::string_view name) { return SettingsFolder() + "/" + std::string(name); }

std::map<std::string, std::string> ReadSettingsFile(const std::string& path) {
  std::map<std::string, std::string> settings;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::string key = keyOf(line);
    if (!key.empty()) {
      std::string_view content = withoutComment(line);
      // Only the first "=" divides the line: "a = b=c" gives "b=c". keyOf found a key, so there is
      // an "=" here.
      settings[key] = trim(content.substr(content.find('=') + 1));
    }
  }
  return settings;
}

std::string Setting(std::string_view name, std::string_view key) {
  auto settings = ReadSettingsFile(SettingsFile(name));
  auto found = settings.find(std::string(key));
  return found == settings.end() ? std::string() : found->second;
}

std::string StoreSetting(std::string_view name, std::string_view key, std::string_view value) {
  const std::string file = SettingsFile(name);
  if (const std::string why = unstorable(value); !why.empty())
    return "The value for " + std::string(key) + " cannot be stored in " + file + ": " + why + ".";
  std::error_code error;
  // create_directories answers true only when it made the folder, so one that already exists keeps
  // its permissions.
  if (std::filesystem::create_directories(SettingsFolder(), error)) ::chmod(SettingsFolder().c_str(), S_IRWXU);
  if (error) return "The settings folder " + SettingsFolder() + " cannot be made: " + error.message() + ".";

  std::vector<std::string> lines = readLines(file);
  const std::string line = std::string(key) + " = " + std::string(value);
  // The search runs from the end because the last line of a key wins on reading; changing an
  // earlier one would have no effect.
  auto last = std::find_if(lines.rbegin(), lines.rend(), [&](const std::string& l) { return keyOf(l) == key; });
  if (last == lines.rend()) lines.push_back(line);
  else *last = line;
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  if (const ReplaceFailure failure = ReplaceWholeFile(file, text))
    return file + " cannot be written: " + std::strerror(failure.errnoValue) + ".";
  return "";
}

}  // namespace rt::os
