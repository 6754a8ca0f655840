// Directory listings, exists tests, folders.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "runtime/core/array.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/os/native.h"

namespace rt {
namespace os {
namespace {

// Kinds of entry a wildcard listing leaves out unless asked for. With both false it gives visible
// entries that are not folders.
struct ListFilter {
  bool folders = false;  // "D"
  bool hidden = false;   // "H"
};

// The letters count in either case and anywhere in the text, and other letters are ignored: "dr"
// gives folders true and hidden false.
ListFilter filterFrom(std::string_view attributes) {
  std::string upper = Upper(attributes);
  return {upper.find('D') != std::string::npos, upper.find('H') != std::string::npos};
}

bool isHidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

// `st` must come from stat, not lstat, for a link to show the size, date and kind of what it
// points to. The hidden mark comes from the name alone.
DirEntry entryFrom(const std::string& nativeName, const struct stat& st) {
  DirEntry e;
  e.name = ProgramForm(nativeName);
  bool folder = S_ISDIR(st.st_mode);
  e.size = folder ? 0 : static_cast<int64_t>(st.st_size);
  std::tm local{};
  localtime_r(&st.st_mtime, &local);
  // struct tm counts years from 1900 and months from 0: 124 and 0 become January 2024.
  e.date = Date::fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  e.time = time;
  // R looks at the owner's write bit, not at whether this process may write. The letters keep a
  // fixed order, so a read-only hidden folder reads "RHD".
  if (!(st.st_mode & S_IWUSR)) e.attributes += 'R';
  if (isHidden(nativeName)) e.attributes += 'H';
  e.attributes += folder ? 'D' : 'A';
  return e;
}

// The native folder and the name pattern (program text) of a listing pattern.
std::pair<std::string, std::string> splitPattern(std::string_view pattern) {
  std::string text(pattern);
  std::replace(text.begin(), text.end(), '\\', '/');
  size_t slash = text.rfind('/');
  if (slash == std::string::npos) return {".", text.empty() ? "*" : text};
  std::string name = text.substr(slash + 1);
  // The slash stays with the folder part, so "/a*" looks in "/" and not in a folder with an empty
  // name.
  std::string folder = ResolvePath(text.substr(0, slash + 1));
  return {folder, name.empty() ? "*" : name};
}

// Names that differ only in case compare as equal here, and std::sort leaves the order between
// them open.
void sortByName(std::vector<DirEntry>& entries) {
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return Upper(a.name) < Upper(b.name); });
}

}  // namespace

// A name without wildcards is looked up directly, and a pattern is matched against the folder's
// entries. Finding nothing gives an empty list, not an error.
std::vector<DirEntry> ListDirectory(std::string_view pattern, std::string_view attributes) {
  ListFilter filter = filterFrom(attributes);
  std::vector<DirEntry> entries;
  auto [folder, namePattern] = splitPattern(pattern);
  if (!HasWildcard(namePattern)) {
    // One named entry: listed whatever its name, if its kind is wanted.
    std::string native = ResolvePath(pattern);
    struct stat st;
    // The hidden flag plays no part here: naming a dot file is enough to list it. A folder still
    // needs "D".
    if (stat(native.c_str(), &st) == 0 && (filter.folders || !S_ISDIR(st.st_mode))) {
      entries.push_back(entryFrom(LastComponent(native), st));
    }
    return entries;
  }
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened gives the same empty list as one without matches.
  if (!dir) return entries;
  while (dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    if (isHidden(name) && !filter.hidden) continue;
    // The pattern is program text, so it is compared with the program form of the name, while the
    // path for stat is built from the native name.
    if (!MatchesWildcard(namePattern, ProgramForm(name))) continue;
    struct stat st;
    std::string full = JoinPath(folder, name);
    if (stat(full.c_str(), &st) != 0) continue;  // a dangling link or an entry gone meanwhile
    // stat followed any link, so a link to a folder counts as a folder here.
    if (S_ISDIR(st.st_mode) && !filter.folders) continue;
    entries.push_back(entryFrom(name, st));
  }
  closedir(dir);
  sortByName(entries);
  return entries;
}

// lstat does not follow a link at the name itself, so a link is told as kLink even when its target
// is gone. File() and ListDirectory look through links instead.
EntryKind KindAt(std::string_view name) {
  const std::string native = ResolvePath(name);
  struct stat st;
  if (native.empty() || lstat(native.c_str(), &st) != 0) return EntryKind::kNothing;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
  if (S_ISLNK(st.st_mode)) return EntryKind::kLink;
  if (S_ISFIFO(st.st_mode)) return EntryKind::kPipe;
  if (S_ISSOCK(st.st_mode)) return EntryKind::kSocket;
  // On Linux, character and block devices are what remains.
  return EntryKind::kDevice;
}

// Makes the last folder of the path only; a missing parent is a failure. The process's umask takes
// its bits away from 0777.
bool MakeFolder(std::string_view name) {
  std::string native = ResolvePath(name);
  if (mkdir(native.c_str(), 0777) != 0) {
    FailWithErrno(errno, native);
    return false;
  }
  SetLastError(winerr::kNone);
  return true;
}

// rmdir takes only an empty folder, so contents are never removed along with it.
bool RemoveFolder(std::string_view name) {
  std::string native = ResolvePath(name);
  if (rmdir(native.c_str()) != 0) {
    FailWithErrno(errno, native);
    return false;
  }
  SetLastError(winerr::kNone);
  return true;
}

}  // namespace os

bool File(std::string_view pattern) {
  std::string text(pattern);
  std::replace(text.begin(), text.end(), '\\', '/');
  // The last component alone decides: a wildcard in a folder part does not start a listing.
  if (os::HasWildcard(os::LastComponent(text))) return !os::ListDirectory(pattern).empty();
  std::string native = os::ResolvePath(pattern);
  struct stat st;
  return !native.empty() && stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A row holds name, size, date, time and attributes, in that order. The texts are moved out of the
// temporary list, which lives until the loop ends.
ArrayPtr Directory(std::string_view pattern, std::string_view attributes) {
  ArrayPtr rows = NewArray();
  for (os::DirEntry& e : os::ListDirectory(pattern, attributes)) {
    rows->items.push_back(Value(NewArray({Value(std::move(e.name)), Value(e.size), Value(e.date),
                                          Value(std::move(e.time)), Value(std::move(e.attributes))})));
  }
  return rows;
}

std::string CurDir() {
  std::string buffer(4096, '\0');
  // A path that does not fit in the buffer with its closing NUL makes getcwd fail, which gives an
  // empty text.
  if (!getcwd(buffer.data(), buffer.size())) return {};
  buffer.resize(buffer.find('\0'));
  return os::ProgramForm(buffer);
}

}  // namespace rt
