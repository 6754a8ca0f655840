/*
 * Translates failures in two independent steps: an errno value becomes a Windows-style code, and
 * such a code becomes a message. Both are plain switches without shared state, so they can run on
 * any thread. The first step loses detail, since several errno values share a code, and the errno
 * cannot be recovered from the result.
 */
#include "runtime/os/errorcodes.h"

#include <cerrno>

namespace rt::os {

// Takes a saved errno value and does not read errno itself, so the caller must capture it before
// another call changes it.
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
    case ENOLCK: return winerr::kLockFailed;
    case ENAMETOOLONG: return winerr::kFilenameTooLong;
    case ELOOP: return winerr::kStoppedOnSymlink;
    // EAGAIN, which File::lockWithin leaves after a timeout, and File::kNotRegular (-1) have no
    // case of their own and would come out as kGeneralFailure.
    default: return winerr::kGeneralFailure;
  }
}

}  // namespace rt::os

namespace rt {

// Also has texts for codes that ErrorFromErrno does not produce: kWriteFault, kReadFault,
// kLockViolation and kNotRegularFile. A code added to winerr reads "Unknown error" until it gets a
// case here.
std::string DosErrorMessage(int code) {
  using namespace os::winerr;
  switch (code) {
    case kNone: return "The operation completed successfully";
    case kFileNotFound: return "The system cannot find the file specified";
    case kPathNotFound: return "The system cannot find the path specified";
    case kTooManyOpenFiles: return "The system cannot open the file";
    case kAccessDenied: return "Access is denied";
    case kInvalidHandle: return "The handle is invalid";
    case kNotEnoughMemory: return "Not enough storage is available to process this command";
    case kNotSameDevice: return "The system cannot move the file to a different disk drive";
    case kWriteFault: return "The system cannot write to the specified device";
    case kReadFault: return "The system cannot read from the specified device";
    case kGeneralFailure: return "A device attached to the system is not functioning";
    case kSharingViolation:
      return "The process cannot access the file because it is being used by another process";
    case kLockViolation:
      return "The process cannot access the file because another process has locked a portion of the file";
    case kFileExists: return "The file exists";
    case kInvalidParameter: return "The parameter is incorrect";
    case kDiskFull: return "There is not enough space on the disk";
    case kDirectoryNotEmpty: return "The directory is not empty";
    case kLockFailed: return "Unable to lock a region of a file";
    case kFilenameTooLong: return "The filename or extension is too long";
    case kStoppedOnSymlink: return "The create operation stopped after reaching a symbolic link";
    case kNotRegularFile: return "The file cannot be accessed by the system";
    default: return "Unknown error";
  }
}

}  // namespace rt
