// Whole-file operations: erase, rename, copy, read, atomic replace.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "runtime/os/files.h"
#include "runtime/os/native.h"

namespace rt {
namespace os {
namespace {

std::atomic<unsigned> gTemporaryCounter{0};
// Names tried before giving up on a folder full of leftovers.
constexpr int kTemporaryAttempts = 1000;

// A fresh hidden name beside `target`, so the rename stays within one file system.
std::string temporaryBeside(const std::string& target) {
  std::string folder = FolderOf(target);
  std::string name = "." + LastComponent(target) + "." + std::to_string(getpid()) + "." +
                     std::to_string(gTemporaryCounter.fetch_add(1)) + ".tmp";
  return JoinPath(folder, name);
}

void syncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // makes the rename durable; a failure here loses nothing already written
  close(fd);
}

// Checks that the entry at `native` is a file nobody holds open; sets the last error when not.
bool freeToRemove(const std::string& native) {
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) {
    FailWithErrno(errno, native);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    SetLastError(winerr::kAccessDenied);
    return false;
  }
  if (FileIsOpen(native)) {
    SetLastError(winerr::kSharingViolation);
    return false;
  }
  return true;
}

// Reads the handle to its end, handing each block to `sink` until it returns
// false. Returns the read error, 0 when none.
template <class Sink>
int readAll(int handle, Sink sink) {
  std::string block;
  for (;;) {
    int64_t n = FRead(handle, block, 1 << 16);
    if (FError() != winerr::kNone) return FError();
    if (n == 0 || !sink(block)) return winerr::kNone;
  }
}

}  // namespace

AtomicWriter::AtomicWriter(std::string_view name) : target_(ResolvePath(name)) {
  if (target_.empty()) {
    setError(winerr::kPathNotFound);
    return;
  }
  struct stat st;
  bool replacing = stat(target_.c_str(), &st) == 0;
  if (replacing) {
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) {
      setError(winerr::kAccessDenied);  // a folder, or a file with the read-only attribute
      return;
    }
    if (FileDeniesWriting(target_)) {
      setError(winerr::kSharingViolation);
      return;
    }
    mode_ = st.st_mode & 07777;
  }
  // 0666 lets the umask decide for a new file; an old file's permissions are kept.
  // A name taken already (left by a crashed writer of an earlier process with
  // this id) moves on to the next one.
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary_ = temporaryBeside(target_);
    fd_ = open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    FailWithErrno(errno, temporary_);
    error_ = LastError();
    return;
  }
  if (replacing && fchmod(fd_, mode_) != 0) fail(errno);
}

AtomicWriter::~AtomicWriter() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(temporary_.c_str());
  }
}

void AtomicWriter::setError(int code) {
  error_ = code;
  SetLastError(code);
}

void AtomicWriter::fail(int errnoValue) {
  setError(ErrorFromErrno(errnoValue));
  close(fd_);
  fd_ = -1;
  unlink(temporary_.c_str());
}

bool AtomicWriter::write(std::string_view bytes) {
  while (ok() && !bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail(n < 0 ? errno : ENOSPC);
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return ok();
}

bool AtomicWriter::commit() {
  if (!ok()) {
    SetLastError(error_);
    return false;
  }
  if (fsync(fd_) != 0) {
    fail(errno);
    return false;
  }
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 || rename(temporary_.c_str(), target_.c_str()) != 0) {
    setError(ErrorFromErrno(errno));
    unlink(temporary_.c_str());
    return false;
  }
  syncFolder(FolderOf(target_));
  SetLastError(winerr::kNone);
  return true;
}

bool WriteFileAtomic(std::string_view name, std::string_view bytes) {
  AtomicWriter writer(name);
  return writer.write(bytes) && writer.commit();
}

}  // namespace os

using namespace os;

int FErase(std::string_view name) {
  std::string native = ResolvePath(name);
  if (native.empty()) {
    SetLastError(winerr::kPathNotFound);
    return -1;
  }
  if (!freeToRemove(native)) return -1;
  struct stat st;
  if (lstat(native.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) {
    SetLastError(winerr::kAccessDenied);  // the read-only attribute protects from erasing
    return -1;
  }
  if (unlink(native.c_str()) != 0) {
    FailWithErrno(errno, native);
    return -1;
  }
  SetLastError(winerr::kNone);
  return 0;
}

int FRename(std::string_view oldName, std::string_view newName) {
  std::string from = ResolvePath(oldName);
  std::string to = ResolvePath(newName);
  if (from.empty() || to.empty()) {
    SetLastError(winerr::kPathNotFound);
    return -1;
  }
  if (to == from) {
    // The new name found the old file itself: at most its case changes.
    to = JoinPath(FolderOf(from), LastComponent(NativeForm(newName)));
  }
  if (!freeToRemove(from)) return -1;
  if (to == from) {
    SetLastError(winerr::kNone);
    return 0;
  }
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    FailWithErrno(errno, to);
    return -1;
  }
  SetLastError(winerr::kNone);
  return 0;
}

bool CopyFile(std::string_view source, std::string_view target) {
  int in = FOpen(source, kOpenRead | kShareDenyNone);
  if (in < 0) return false;
  AtomicWriter writer(target);
  int error = writer.ok() ? readAll(in, [&](const std::string& block) { return writer.write(block); })
                          : winerr::kNone;
  FClose(in);
  if (error == winerr::kNone && writer.commit()) return true;
  SetLastError(error != winerr::kNone ? error : writer.error());
  return false;
}

std::string MemoRead(std::string_view name) {
  int handle = FOpen(name, kOpenRead | kShareDenyNone);
  if (handle < 0) return {};
  std::string whole;
  int error = readAll(handle, [&](const std::string& block) {
    whole += block;
    return true;
  });
  FClose(handle);
  SetLastError(error);
  return error == winerr::kNone ? whole : std::string();
}

bool MemoWrit(std::string_view name, std::string_view bytes) { return WriteFileAtomic(name, bytes); }

}  // namespace rt
