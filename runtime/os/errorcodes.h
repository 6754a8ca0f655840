#pragma once
// Windows-style error codes: what FError, the error objects' OS code and the
// error log report for a failed system call, whichever layer made it.

#include <string>

namespace rt::os {

namespace winerr {
constexpr int kNone = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kNotEnoughMemory = 8;
constexpr int kNotSameDevice = 17;
constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;
constexpr int kGeneralFailure = 31;
constexpr int kSharingViolation = 32;
constexpr int kLockViolation = 33;
constexpr int kFileExists = 80;
constexpr int kInvalidParameter = 87;
constexpr int kDiskFull = 112;
constexpr int kDirectoryNotEmpty = 145;
constexpr int kLockFailed = 167;
constexpr int kFilenameTooLong = 206;
constexpr int kStoppedOnSymlink = 681;  // a symbolic link at a name the program writes through none
// What stands at the name is no regular file (a pipe, a socket, a device):
// refused at once rather than waited on. Windows gives this code for such
// entries of other systems' file systems.
constexpr int kNotRegularFile = 1920;
}  // namespace winerr

// The Windows-style code for an errno value (0 for 0). A full disk, a quota
// and a file grown past its limit all read as kDiskFull; a lock the system
// refuses (ENOLCK) as kLockFailed; ELOOP, which an open that does not follow
// links gives for a symbolic link at its name, as kStoppedOnSymlink.
int ErrorFromErrno(int errnoValue);

}  // namespace rt::os

namespace rt {

// The operating system's text for a Windows-style code ("Access denied");
// "Unknown error" for a code it has no text for.
std::string DosErrorMessage(int code);

}  // namespace rt
