// Sharing modes between handles, kept as open-file-description locks.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <utility>

#include "runtime/os/file.h"
#include "runtime/os/files.h"
#include "runtime/os/native.h"

namespace rt::os {
namespace {

enum LockByte { kHasRead = 0, kHasWrite = 1, kDeniesRead = 2, kDeniesWrite = 3 };

// Serialises opens within this process, so that two of its handles never both
// refuse each other (see TakeShareLocks).
std::mutex gShareMutex;

struct flock lockAt(LockByte byte, short type) {
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kShareLockBase + byte;
  fl.l_len = 1;
  return fl;
}

bool heldElsewhere(int fd, LockByte byte) {
  struct flock fl = lockAt(byte, F_WRLCK);
  return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

bool takeShared(int fd, LockByte byte) {
  struct flock fl = lockAt(byte, F_RDLCK);
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

void release(int fd, LockByte byte) {
  struct flock fl = lockAt(byte, F_UNLCK);
  fcntl(fd, F_OFD_SETLK, &fl);
}

// Runs `test` on a read-only descriptor of the file; false when it cannot be opened.
template <class Test>
bool probe(const std::string& nativePath, Test test) {
  int fd = open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool result = test(fd);
  close(fd);
  return result;
}

}  // namespace

bool TakeShareLocks(int fd, int mode) {
  int access = mode & 0x03;
  int sharing = mode & 0x70;
  bool reads = access == kOpenRead || access == kOpenReadWrite;
  bool writes = access == kOpenWrite || access == kOpenReadWrite;
  bool deniesRead = sharing == kShareExclusive || sharing == kShareDenyRead;
  bool deniesWrite = sharing == kShareExclusive || sharing == kShareDenyWrite;
  // The handle's own locks are taken before the check: of two processes
  // opening at the same instant, the later checker sees the other, so two
  // conflicting opens can both be refused but never both let in.
  const std::pair<bool, LockByte> own[] = {
      {reads, kHasRead}, {writes, kHasWrite}, {deniesRead, kDeniesRead}, {deniesWrite, kDeniesWrite}};
  const std::pair<bool, LockByte> conflicting[] = {
      {reads, kDeniesRead}, {writes, kDeniesWrite}, {deniesRead, kHasRead}, {deniesWrite, kHasWrite}};

  std::lock_guard lock(gShareMutex);
  bool ok = true;
  for (auto [wanted, byte] : own) ok = ok && (!wanted || takeShared(fd, byte));
  for (auto [wanted, byte] : conflicting) ok = ok && !(wanted && heldElsewhere(fd, byte));
  if (!ok) {
    for (auto [wanted, byte] : own) {
      if (wanted) release(fd, byte);
    }
  }
  return ok;
}

bool FileIsOpen(const std::string& nativePath) {
  return probe(nativePath,
               [](int fd) { return heldElsewhere(fd, kHasRead) || heldElsewhere(fd, kHasWrite); });
}

bool FileDeniesWriting(const std::string& nativePath) {
  return probe(nativePath, [](int fd) { return heldElsewhere(fd, kDeniesWrite); });
}

}  // namespace rt::os
