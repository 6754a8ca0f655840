// SHELL32 equivalent: ShellExecuteA opens a document with the desktop's
// opener (xdg-open) or starts a program with the parameters split into an
// argument list. Nothing goes through a shell. Failures answer the codes the
// original gives (32 or less), which the program turns into texts.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/os/winapi/builtinlibrary.h"
#include "runtime/os/winapi/launch.h"

namespace rt::os {

namespace {

using vh::IsText;
using vh::Text;

constexpr int32_t kStarted = 42;  // any value above 32 means success
constexpr int32_t kOutOfResources = 0;
constexpr int32_t kFileNotFound = 2;
constexpr int32_t kPathNotFound = 3;
constexpr int32_t kAccessDenied = 5;
constexpr int32_t kNoAssociation = 31;

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool IsProgram(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string ParentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

struct Request {
  std::string operation;  // upper case; "" is the default action
  std::string file;       // Linux form
  std::string parameters;
  std::string folder;     // "" keeps the current folder
};

int32_t Start(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
  return StartDetached(program, args, folder) ? kStarted : kOutOfResources;
}

int32_t OpenDocument(const std::string& path, const Request& r) {
  if (!r.operation.empty() && r.operation != "OPEN") return kNoAssociation;
  const std::string opener = FindProgram("xdg-open");
  if (opener.empty()) return kNoAssociation;
  return Start(opener, {path}, r.folder);
}

// A file named with a folder, or found relative to the working folder.
// The path is made absolute, because the program starts in the request's folder.
int32_t RunPath(const std::string& given, const Request& r) {
  std::error_code ec;
  const std::string path = std::filesystem::absolute(given, ec).string();
  if (!Exists(path)) return IsFolder(ParentOf(path)) ? kFileNotFound : kPathNotFound;
  if (IsProgram(path) && (r.operation.empty() || r.operation == "OPEN")) {
    return Start(path, SplitParameters(r.parameters), r.folder);
  }
  if (access(path.c_str(), R_OK) != 0) return kAccessDenied;
  return OpenDocument(path, r);
}

int32_t Execute(const Request& r) {
  if (r.file.empty()) return kFileNotFound;
  if (!r.folder.empty() && !IsFolder(r.folder)) return kPathNotFound;
  const bool absolute = r.file.front() == '/';
  const std::string local = absolute || r.folder.empty() ? r.file : r.folder + "/" + r.file;
  if (r.file.find('/') != std::string::npos || Exists(local)) return RunPath(local, r);
  const std::string program = FindProgram(r.file);
  if (program.empty()) return kFileNotFound;
  if (!r.operation.empty() && r.operation != "OPEN") return kNoAssociation;
  return Start(program, SplitParameters(r.parameters), r.folder);
}

// (window, operation, file, parameters, folder, show mode). The show mode
// cannot be imposed on another program here and is not used.
int32_t ShellExecuteA(vh_arg* args, int32_t n) {
  Request r;
  r.operation = Upper(AllTrim(Text(args, n, 1)));
  r.file = ResolvePath(Text(args, n, 2));
  r.parameters = ToUtf8(Text(args, n, 3));
  r.folder = IsText(args, n, 4) ? ResolvePath(AllTrim(Text(args, n, 4))) : std::string();
  return Execute(r);
}

constexpr BuiltinEntry kEntries[] = {
    {"ShellExecuteA", ShellExecuteA},
};

}  // namespace

const BuiltinLibrary& Shell32Library() {
  static const BuiltinLibrary library{"SHELL32", kEntries};
  return library;
}

}  // namespace rt::os
