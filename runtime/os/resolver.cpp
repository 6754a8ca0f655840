// The case-insensitive name resolver and wildcard matching.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/os/native.h"

namespace rt::os {
namespace {

// lstat does not follow a symbolic link, so a link whose target is gone still counts as there and
// its name is kept as spelled.
bool entryExists(const std::string& nativePath) {
  struct stat st;
  return lstat(nativePath.c_str(), &st) == 0;
}

// Empty parts are dropped: "/a//b/" gives "a" and "b". A slash at either end is lost here, so
// ResolvePath puts both back.
std::vector<std::string> splitComponents(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The one entry of `folder` whose name equals `component` without regard to
// case; "" when there is none or more than one.
std::string singleMatch(const std::string& folder, const std::string& component) {
  // An empty folder is the start of a relative path, whose first component is looked up in the
  // current folder.
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  // Both names go through ProgramForm before Upper, so that the two sides are compared in the same
  // character set.
  std::string wanted = Upper(ProgramForm(component));
  std::string match;
  int matches = 0;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (Upper(ProgramForm(name)) == wanted) {
      match = name;
      ++matches;
    }
  }
  closedir(dir);
  // With both "Data" and "DATA" there, "data" fits two entries. The empty answer makes ResolvePath
  // keep the spelling it was given.
  return matches == 1 ? match : std::string();
}

}  // namespace

// An exact hit is returned unchanged. Otherwise the path is walked from the left, each component
// looked up in the folder resolved so far: "DATA\Cust.DBF" becomes "data", then "data/cust.dbf",
// when those are the names on disk.
std::string ResolvePath(std::string_view name) {
  std::string path = NativeForm(name);
  if (path.empty() || entryExists(path)) return path;
  std::vector<std::string> parts = splitComponents(path);
  std::string resolved = path.front() == '/' ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string candidate = JoinPath(resolved, parts[i]);
    if (parts[i] != "." && parts[i] != ".." && !entryExists(candidate)) {
      std::string match = singleMatch(resolved, parts[i]);
      if (match.empty()) {
        // Not there: the rest stays as given, for a file or folder about to be made.
        for (size_t j = i + 1; j < parts.size(); ++j) candidate = JoinPath(candidate, parts[j]);
        resolved = candidate;
        break;
      }
      candidate = JoinPath(resolved, match);
    }
    resolved = candidate;
  }
  // resolved cannot be empty here: a path ending in "/" either begins with one or has a component
  // before it.
  if (path.back() == '/' && resolved.back() != '/') resolved += '/';
  return resolved;
}

// "*.*" is answered here so that it also takes names without a dot, such as "README".
bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  return WildcardMatch(pattern, name);
}

// Backslashes are replaced after the conversion: in UTF-8 the byte of "\" is never part of a
// longer character.
std::string NativeForm(std::string_view name) {
  std::string path = ToUtf8(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string ProgramForm(std::string_view nativeName) { return FromUtf8(nativeName); }

std::string JoinPath(const std::string& folder, const std::string& component) {
  if (folder.empty()) return component;
  if (folder.back() == '/') return folder + component;
  return folder + "/" + component;
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// "data/x.dbf" gives "data", "/x" gives "/" and "x" gives ".", so the result can always be opened
// as a folder name.
std::string FolderOf(const std::string& nativePath) {
  size_t slash = nativePath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return nativePath.substr(0, slash);
}

// A path ending in "/" gives "".
std::string LastComponent(const std::string& nativePath) {
  size_t slash = nativePath.rfind('/');
  return slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
}

}  // namespace rt::os
