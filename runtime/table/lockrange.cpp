/*
 * Every call here ends in SetLock, whose locks belong to the open file description: locking a held
 * range again through it converts the lock instead of conflicting.
 */
#include "runtime/table/lockrange.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace rt::table {
namespace {

bool SetLock(int fd, int64_t start, int64_t length, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  fl.l_pid = 0;  // required by OFD locks
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    // A signal can interrupt the call; EINTR tells nothing about the range, so only other errors
    // end the loop.
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool TryLockRange(int fd, int64_t start, int64_t length, LockKind kind) {
  return SetLock(fd, start, length, kind == LockKind::Write ? F_WRLCK : F_RDLCK, false);
}

// Polls, as the waiting fcntl takes no timeout. The range is tried before the clock is read, so a
// waitMs of 0 still makes one attempt.
bool LockRangeWithin(int fd, int64_t start, int64_t length, LockKind kind, int waitMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (TryLockRange(fd, start, length, kind)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void LockRangeWait(int fd, int64_t start, int64_t length, LockKind kind) {
  SetLock(fd, start, length, kind == LockKind::Write ? F_WRLCK : F_RDLCK, true);
}

void UnlockRange(int fd, int64_t start, int64_t length) { SetLock(fd, start, length, F_UNLCK, false); }

}  // namespace rt::table
