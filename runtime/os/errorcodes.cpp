#include "runtime/os/errorcodes.h"

#include <cerrno>

namespace rt::os {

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

}  // namespace rt::os
