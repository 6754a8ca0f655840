#include "runtime/os/places.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/os/native.h"
#include "runtime/os/settings.h"

namespace rt {
namespace {

constexpr std::string_view kReferenceRoot = "\\WORK\\V5\\";

std::string withoutFinalSeparator(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::string ExeName() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : FromUtf8(exe.string());
}

namespace os {

std::string ProgramFolder() {
  std::string exe = ExeName();
  return exe.empty() ? std::string() : FolderOf(exe);
}

std::string SystemFolder() { return FromUtf8(SettingsFolder()); }

std::string DataFolder() { return CurDir(); }

std::string ReferenceFolder() {
  std::string configured = Setting("varnholt.conf", "reference_folder");
  return configured.empty() ? DataFolder() : withoutFinalSeparator(FromUtf8(configured));
}

std::string ReferencePath(std::string_view path) {
  std::string canonical = Upper(path);
  std::replace(canonical.begin(), canonical.end(), '/', '\\');
  if (!canonical.starts_with(kReferenceRoot)) return std::string(path);
  std::string rest(path.substr(kReferenceRoot.size()));
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return ReferenceFolder() + "/" + rest;
}

}  // namespace os
}  // namespace rt
