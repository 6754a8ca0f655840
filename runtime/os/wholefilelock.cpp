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
std::atomic<int> gSimulatedFlockError{0};

// flock(operation) on `fd`: 0 when taken, else the errno the system refused it with.
int Flock(int fd, int operation) {
  if (int simulated = gSimulatedFlockError.load()) return simulated;
  for (;;) {
    if (::flock(fd, operation) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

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
  // Only another open's lock refuses: a refusal for another reason (ENOLCK,
  // EOPNOTSUPP, EINVAL) comes from a file system that does not keep flock,
  // taken then as a network one is.
  return Flock(file.descriptor(), operation) != EWOULDBLOCK;
}

void SimulateFileSystemType(std::optional<int64_t> type, int flockError) {
  gSimulatedType = type.value_or(kNoSimulation);
  gSimulatedFlockError = type ? flockError : 0;
}

}  // namespace rt::os
