#include "runtime/os/settings.h"

#include <cstdlib>
#include <fstream>

namespace rt::os {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// The line without its comment: "#" at the start or after a blank.
std::string_view withoutComment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  }
  return line;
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
    std::string_view content = withoutComment(line);
    size_t equals = content.find('=');
    if (equals == std::string_view::npos) continue;
    std::string key = trim(content.substr(0, equals));
    if (!key.empty()) settings[key] = trim(content.substr(equals + 1));
  }
  return settings;
}

std::string Setting(std::string_view name, std::string_view key) {
  auto settings = ReadSettingsFile(SettingsFile(name));
  auto found = settings.find(std::string(key));
  return found == settings.end() ? std::string() : found->second;
}

}  // namespace rt::os
