#include "runtime/table/filenames.h"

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
  return Upper(last.substr(0, last.rfind('.')));
}

}  // namespace rt::table
