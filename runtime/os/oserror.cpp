// The last error of file operations, as Windows-style codes.

#include <sys/stat.h>

#include <cerrno>

#include "runtime/os/files.h"
#include "runtime/os/native.h"

namespace rt {
namespace os {
namespace {

// Kept per thread, so a failing call on one thread doesn't disturb the code another is about to
// read.
thread_local int tLastError = 0;

bool folderExists(const std::string& folder) {
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int LastError() { return tLastError; }

void SetLastError(int code) { tLastError = code; }

void FailWithErrno(int errnoValue, const std::string& nativePath) {
  int code = ErrorFromErrno(errnoValue);
  // The folder check calls stat, which can overwrite errno, so the failure's value comes in as a
  // parameter and is translated first.
  if (code == winerr::kFileNotFound && !folderExists(FolderOf(nativePath))) {
    code = winerr::kPathNotFound;
  }
  tLastError = code;
}

}  // namespace os

int FError() { return os::LastError(); }

}  // namespace rt
