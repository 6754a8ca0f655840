#pragma once
// The whole-file lock (flock) other xBase programs take on a table and its
// memo file while they have them open: shared by a shared open, exclusive by
// an exclusive one. It is taken only where the file system keeps it apart
// from byte-range locks. On NFS, Linux emulates flock by a byte-range lock
// over the whole file, which would refuse every record lock of the other
// machines, and SMB servers may enforce a whole-file lock on every reader and
// writer; a FUSE file system may be either. There the byte-range share lock
// of the open stands alone, as it does where the system refuses flock for
// another reason than a conflicting lock (9p, Ceph, Lustre, vboxsf ...).

#include <cstdint>
#include <optional>

#include "runtime/os/file.h"

namespace rt::os {

enum class FileSystemKind { Local, Network, Fuse };

// The kind of file system whose statfs type (f_type) is `type`.
FileSystemKind KindOfFileSystem(int64_t type);
// The kind of file system that holds the open file `fd`; Local when the
// system cannot tell.
FileSystemKind FileSystemKindOf(int fd);

// Takes flock(LOCK_SH, or LOCK_EX for a write lock, | LOCK_NB) on `file`, held
// until its open file description is closed; false only when another open
// holds a conflicting one. True, taking nothing, on network and FUSE file
// systems and where the system refuses flock otherwise (ENOLCK, EOPNOTSUPP,
// EINVAL ...).
bool TryWholeFileLock(const File& file, LockKind kind);

// Tests only: every file is taken to lie on a file system of the statfs type
// `type`, whose flock the system refuses with the errno `flockError` (0: flock
// is the system's own); std::nullopt lets the system answer again.
void SimulateFileSystemType(std::optional<int64_t> type, int flockError = 0);

}  // namespace rt::os
