#include "runtime/os/wholefilelock.h"

#include <sys/file.h>
#include <sys/vfs.h>

#include <atomic>
#include <cerrno>

namespace rt::os {
namespace {

// statfs types (linux/magic.h and the file systems' own sources).
constexpr int64_t kNfs = 0x6969;
constexpr int64_t kSmb = 0x517B;
constexpr int64_t kCifs = 0xFF534D42;
constexpr int64_t kSmb2 = 0xFE534D42;
constexpr int64_t kFuse = 0x65735546;  // fuse and fuseblk

constexpr int64_t kNoSimulation = -1;
std::atomic<int64_t> gSimulatedType{kNoSimulation};

}  // namespace

FileSystemKind KindOfFileSystem(int64_t type) {
  switch (type) {
    case kNfs:
    case kSmb:
    case kCifs:
    case kSmb2: return FileSystemKind::Network;
    case kFuse: return FileSystemKind::Fuse;
    default: return FileSystemKind::Local;
  }
}

FileSystemKind FileSystemKindOf(int fd) {
  if (int64_t simulated = gSimulatedType.load(); simulated != kNoSimulation) return KindOfFileSystem(simulated);
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return FileSystemKind::Local;
  // f_type is signed on some targets: the magic numbers are 32 bits.
  return KindOfFileSystem(int64_t(uint32_t(fs.f_type)));
}

bool TryWholeFileLock(const File& file, LockKind kind) {
  if (FileSystemKindOf(file.descriptor()) != FileSystemKind::Local) return true;
  const int operation = (kind == LockKind::Write ? LOCK_EX : LOCK_SH) | LOCK_NB;
  for (;;) {
    if (::flock(file.descriptor(), operation) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void SimulateFileSystemType(std::optional<int64_t> type) { gSimulatedType = type.value_or(kNoSimulation); }

}  // namespace rt::os
