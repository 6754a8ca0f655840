#include "runtime/os/places.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/os/native.h"
#include "runtime/os/settings.h"

namespace rt {
namespace {

// The Windows folders that stand for folders of their own here, upper-cased.
constexpr std::string_view kReferenceRoot = "\\WORK\\V5";
constexpr std::string_view kVornRoot = "C:\\VORN";

std::string withoutFinalSeparator(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// `path` with `root` (or the folder itself) at its start moved into `folder`;
// nullopt when it does not start with `root`.
std::optional<std::string> movedInto(std::string_view path, std::string_view root, const std::string& folder) {
  std::string canonical = Upper(path);
  std::replace(canonical.begin(), canonical.end(), '/', '\\');
  if (!canonical.starts_with(root)) return std::nullopt;
  if (canonical.size() == root.size()) return folder;
  if (canonical[root.size()] != '\\') return std::nullopt;
  std::string rest(path.substr(root.size() + 1));
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return folder + "/" + rest;
}

// The folder a setting of varnholt.conf names, else `fallback`.
std::string configuredFolder(std::string_view key, std::string fallback) {
  std::string configured = os::Setting("varnholt.conf", key);
  return configured.empty() ? fallback : withoutFinalSeparator(os::ProgramForm(configured));
}

}  // namespace

std::string ExeName() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : os::ProgramForm(exe.string());
}

namespace os {

std::string ProgramFolder() {
  std::string exe = ExeName();
  return exe.empty() ? std::string() : FolderOf(exe);
}

std::string SystemFolder() { return ProgramForm(SettingsFolder()); }

std::string DataFolder() { return CurDir(); }

std::string ReferenceFolder() { return configuredFolder("reference_folder", DataFolder()); }

std::string VornFolder() {
  const char* home = std::getenv("HOME");
  return configuredFolder("vorn_folder", withoutFinalSeparator(ProgramForm(home ? home : "")) + "/vorn");
}

std::string ReferencePath(std::string_view path) {
  return movedInto(path, kReferenceRoot, ReferenceFolder()).value_or(std::string(path));
}

std::string VornPath(std::string_view path) {
  return movedInto(path, kVornRoot, VornFolder()).value_or(std::string(path));
}

}  // namespace os
}  // namespace rt
