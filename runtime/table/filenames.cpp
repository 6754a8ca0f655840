/*
 * Derives file names and aliases from the text of a path; only SiblingPath looks at the disk, and
 * it falls back to the plain derived path when its search settles nothing.
 */
#include "runtime/table/filenames.h"

#include <filesystem>
#include <system_error>

#include "runtime/core/text.h"

namespace rt::table {
namespace {

// The last path component; the program may write either separator.
std::string_view LastComponent(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string WithDefaultExtension(std::string_view name, std::string_view extension) {
  if (LastComponent(name).find('.') != std::string_view::npos) return std::string(name);
  return std::string(name) + std::string(extension);
}

std::string BaseAlias(std::string_view path) {
  std::string_view last = LastComponent(path);
  // Without a dot, rfind gives npos and substr keeps the whole name; "a.b.dbf" gives "A.B".
  return Upper(last.substr(0, last.rfind('.')));
}

std::string SiblingPath(const std::string& path, std::string_view extension) {
  namespace fs = std::filesystem;
  fs::path sibling = fs::path(path).replace_extension(extension);
  std::error_code ec;
  if (fs::exists(sibling, ec)) return sibling.string();
  std::string wanted = Upper(sibling.filename().string());
  std::string match;
  // A bare file name has an empty parent path, which cannot be listed, so "." stands in.
  fs::path folder = sibling.has_parent_path() ? sibling.parent_path() : fs::path(".");
  // With ec, a folder that cannot be opened gives an empty loop, not an exception.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (Upper(entry.path().filename().string()) != wanted) continue;
    if (!match.empty()) return sibling.string();  // more than one: none is the one
    match = entry.path().string();
  }
  return match.empty() ? sibling.string() : match;
}

}  // namespace rt::table
