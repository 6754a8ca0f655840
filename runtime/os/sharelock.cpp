// Sharing modes between handles, kept as open-file-description locks.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <mutex>

#include "runtime/os/files.h"
#include "runtime/os/native.h"

namespace rt::os {
namespace {

// Lock bytes at the very end of the offset range, never reached by data or by
// the table engine's record and file locks.
constexpr off_t kLockBase = std::numeric_limits<off_t>::max() - 8;
enum LockByte { kHasRead = 0, kHasWrite = 1, kDeniesRead = 2, kDeniesWrite = 3 };

// Checks and takes are one step for the handles of this process; between
// processes a conflicting open in the same instant may slip through.
std::mutex gShareMutex;

struct flock lockAt(LockByte byte, short type) {
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + byte;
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

  std::lock_guard lock(gShareMutex);
  if ((reads && heldElsewhere(fd, kDeniesRead)) || (writes && heldElsewhere(fd, kDeniesWrite)) ||
      (deniesRead && heldElsewhere(fd, kHasRead)) || (deniesWrite && heldElsewhere(fd, kHasWrite))) {
    return false;
  }
  // The locks go when the descriptor is closed, so a failed take needs no undo.
  return (!reads || takeShared(fd, kHasRead)) && (!writes || takeShared(fd, kHasWrite)) &&
         (!deniesRead || takeShared(fd, kDeniesRead)) &&
         (!deniesWrite || takeShared(fd, kDeniesWrite));
}

bool FileIsOpen(const std::string& nativePath) {
  return probe(nativePath,
               [](int fd) { return heldElsewhere(fd, kHasRead) || heldElsewhere(fd, kHasWrite); });
}

bool FileDeniesWriting(const std::string& nativePath) {
  return probe(nativePath, [](int fd) { return heldElsewhere(fd, kDeniesWrite); });
}

}  // namespace rt::os
