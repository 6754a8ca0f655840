// Low-level file handles: FOpen, FCreate, FRead, FWrite, FSeek, FClose.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>

#include "runtime/os/files.h"
#include "runtime/os/native.h"

namespace rt {
namespace os {
namespace {

struct OpenFile {
  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
};

// Handles are the descriptors themselves; only those opened here are accepted.
// Never destroyed: threads nobody joins may still close files while the program exits.
std::mutex& handlesMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::map<int, OpenFile>& handles() {
  static auto* table = new std::map<int, OpenFile>;
  return *table;
}

int registerHandle(OpenFile file) {
  std::lock_guard lock(handlesMutex());
  handles()[file.fd] = file;
  SetLastError(winerr::kNone);
  return file.fd;
}

std::optional<OpenFile> findHandle(int handle) {
  std::lock_guard lock(handlesMutex());
  auto it = handles().find(handle);
  if (it == handles().end()) {
    SetLastError(winerr::kInvalidHandle);
    return std::nullopt;
  }
  return it->second;
}

bool validMode(int mode) {
  int access = mode & 0x03;
  int sharing = mode & ~0x03;
  return access != 3 && (sharing == kShareCompat || sharing == kShareExclusive ||
                         sharing == kShareDenyWrite || sharing == kShareDenyRead ||
                         sharing == kShareDenyNone);
}

// Opens `native` for the access of `mode`. A write-only open is made read-write
// when allowed, so that the handle can carry its sharing locks.
int openForAccess(const std::string& native, int access) {
  if (access == kOpenRead) return open(native.c_str(), O_RDONLY | O_CLOEXEC);
  int fd = open(native.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == EACCES && access == kOpenWrite) fd = open(native.c_str(), O_WRONLY | O_CLOEXEC);
  return fd;
}

// Finishes an open: refuses folders and conflicting sharing, then registers.
int finishOpen(int fd, int mode) {
  if (fd < 3) {
    // With a standard stream closed the system hands out 0, 1 or 2; the
    // program takes a handle of 0 as a failure, so move it out of that range.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    if (moved < 0) {
      SetLastError(ErrorFromErrno(errno));
      return -1;
    }
    fd = moved;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    SetLastError(winerr::kAccessDenied);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  bool readable = (flags & O_ACCMODE) != O_WRONLY;
  if (readable && !TakeShareLocks(fd, mode)) {
    close(fd);
    SetLastError(winerr::kSharingViolation);
    return -1;
  }
  int access = mode & 0x03;
  return registerHandle({fd, access != kOpenWrite, access != kOpenRead});
}

}  // namespace

int NativeHandle(int handle) {
  std::optional<OpenFile> file = findHandle(handle);
  return file ? file->fd : -1;
}

}  // namespace os

using namespace os;

int FOpen(std::string_view name, int mode) {
  if (!validMode(mode)) {
    SetLastError(winerr::kInvalidParameter);
    return -1;
  }
  std::string native = ResolvePath(name);
  if (native.empty()) {
    SetLastError(winerr::kPathNotFound);
    return -1;
  }
  struct stat st;
  if ((mode & 0x03) != kOpenRead && stat(native.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) {
    SetLastError(winerr::kAccessDenied);  // the read-only attribute holds for everyone
    return -1;
  }
  int fd = openForAccess(native, mode & 0x03);
  if (fd < 0) {
    FailWithErrno(errno, native);
    return -1;
  }
  return finishOpen(fd, mode);
}

int FCreate(std::string_view name, int attribute) {
  std::string native = ResolvePath(name);
  if (native.empty()) {
    SetLastError(winerr::kPathNotFound);
    return -1;
  }
  struct stat st;
  if (stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR)) {
    SetLastError(winerr::kAccessDenied);  // a read-only file is not emptied, whoever asks
    return -1;
  }
  mode_t permissions = (attribute & kAttrReadOnly) ? 0444 : 0666;
  int fd = open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, permissions);
  if (fd < 0) {
    FailWithErrno(errno, native);
    return -1;
  }
  // Emptied only once the sharing check has let the handle in.
  int handle = finishOpen(fd, kOpenReadWrite | kShareDenyNone);
  if (handle < 0) return -1;
  if (ftruncate(handle, 0) != 0 || ((attribute & kAttrReadOnly) && fchmod(handle, 0444) != 0)) {
    int error = errno;
    FClose(handle);
    FailWithErrno(error, native);
    return -1;
  }
  return handle;
}

int64_t FRead(int handle, std::string& buffer, int64_t count) {
  buffer.clear();
  std::optional<OpenFile> file = findHandle(handle);
  if (!file) return 0;
  if (!file->canRead) {
    SetLastError(winerr::kAccessDenied);
    return 0;
  }
  // The buffer grows with what arrives, so a large count costs nothing past the end.
  constexpr size_t kStep = size_t{1} << 20;
  size_t wanted = count > 0 ? static_cast<size_t>(count) : 0;
  size_t done = 0;
  while (done < wanted) {
    buffer.resize(done + std::min(wanted - done, kStep));
    ssize_t n = read(file->fd, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      buffer.resize(done);
      SetLastError(winerr::kReadFault);
      return static_cast<int64_t>(done);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  buffer.resize(done);
  SetLastError(winerr::kNone);
  return static_cast<int64_t>(done);
}

int64_t FWrite(int handle, std::string_view bytes) {
  std::optional<OpenFile> file = findHandle(handle);
  if (!file) return 0;
  if (!file->canWrite) {
    SetLastError(winerr::kAccessDenied);
    return 0;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(file->fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int code = ErrorFromErrno(n < 0 ? errno : ENOSPC);
      SetLastError(code == winerr::kGeneralFailure ? winerr::kWriteFault : code);
      return static_cast<int64_t>(done);
    }
    done += static_cast<size_t>(n);
  }
  SetLastError(winerr::kNone);
  return static_cast<int64_t>(done);
}

int64_t FSeek(int handle, int64_t offset, int origin) {
  std::optional<OpenFile> file = findHandle(handle);
  if (!file) return -1;
  int whence = origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
  if (origin < kSeekStart || origin > kSeekEnd) {
    SetLastError(winerr::kInvalidParameter);
    return -1;
  }
  off_t position = lseek(file->fd, static_cast<off_t>(offset), whence);
  if (position < 0) {
    SetLastError(ErrorFromErrno(errno));
    return -1;
  }
  SetLastError(winerr::kNone);
  return static_cast<int64_t>(position);
}

bool FClose(int handle) {
  {
    std::lock_guard lock(handlesMutex());
    if (handles().erase(handle) == 0) {
      SetLastError(winerr::kInvalidHandle);
      return false;
    }
  }
  if (close(handle) != 0 && errno != EINTR) {
    SetLastError(ErrorFromErrno(errno));
    return false;
  }
  SetLastError(winerr::kNone);
  return true;
}

}  // namespace rt
