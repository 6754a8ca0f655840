#include "runtime/table/filenames.h"

#include <filesystem>
#include <system_error>

#include "runtime/core/text.h"

namespace rt::table {
namespace fs = std::filesystem;

std::string WithDefaultExtension(std::string_view name, std::string_view extension) {
  fs::path p{std::string(name)};
  if (p.has_extension()) return std::string(name);
  return std::string(name) + std::string(extension);
}

std::string ResolveCase(const std::string& path) {
  std::error_code ec;
  if (fs::exists(path, ec)) return path;
  fs::path p{path};
  fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  std::string wanted = Upper(p.filename().string());
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (Upper(entry.path().filename().string()) == wanted) {
      return p.has_parent_path() ? (p.parent_path() / entry.path().filename()).string()
                                 : entry.path().filename().string();
    }
  }
  return path;
}

std::string BaseAlias(std::string_view path) {
  return Upper(fs::path{std::string(path)}.stem().string());
}

}  // namespace rt::table
