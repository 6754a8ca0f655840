// The last error of file operations, as Windows-style codes.

#include <sys/stat.h>

#include <cerrno>

#include "runtime/os/files.h"
#include "runtime/os/native.h"

namespace rt {
namespace os {
namespace {

thread_local int tLastError = 0;

bool folderExists(const std::string& folder) {
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int LastError() { return tLastError; }

void SetLastError(int code) { tLastError = code; }

int ErrorFromErrno(int errnoValue) {
  switch (errnoValue) {
    case 0: return winerr::kNone;
    case ENOENT: return winerr::kFileNotFound;
    case ENOTDIR: return winerr::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return winerr::kAccessDenied;
    case EMFILE:
    case ENFILE: return winerr::kTooManyOpenFiles;
    case EBADF: return winerr::kInvalidHandle;
    case ENOMEM: return winerr::kNotEnoughMemory;
    case EXDEV: return winerr::kNotSameDevice;
    case EBUSY:
    case ETXTBSY: return winerr::kSharingViolation;
    case EEXIST: return winerr::kFileExists;
    case EINVAL: return winerr::kInvalidParameter;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return winerr::kDiskFull;
    case ENOTEMPTY: return winerr::kDirectoryNotEmpty;
    case ENAMETOOLONG: return winerr::kFilenameTooLong;
    default: return winerr::kGeneralFailure;
  }
}

void FailWithErrno(int errnoValue, const std::string& nativePath) {
  int code = ErrorFromErrno(errnoValue);
  if (code == winerr::kFileNotFound && !folderExists(FolderOf(nativePath))) {
    code = winerr::kPathNotFound;
  }
  tLastError = code;
}

}  // namespace os

int FError() { return os::LastError(); }

}  // namespace rt
