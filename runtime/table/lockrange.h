#pragma once
// Byte-range locks on open file descriptions (F_OFD_SETLK). Two descriptors of
// one process exclude each other just as two processes do, and closing one
// descriptor drops only its own locks. Ranges may lie beyond the end of file.

#include <cstdint>

namespace rt::table {

// Lock offsets shared with every copy of the program.
constexpr int64_t kLockBase = 1'000'000'000;       // record n locks kLockBase + n
constexpr int64_t kFileLockLength = 1'000'000'000;  // FLock covers all record locks
constexpr int64_t kShareRegion = 0x7FFFFFFE;        // read lock: shared open; write lock: exclusive
constexpr int64_t kHeaderLock = kLockBase;          // held briefly while appending
constexpr int64_t kIndexLock = kLockBase;           // on an index file: page reads and writes

enum class LockKind { Read, Write };

// Tries once to lock [start, start + length) for `fd`. False when another
// description holds a conflicting lock (or the descriptor cannot take it).
bool TryLockRange(int fd, int64_t start, int64_t length, LockKind kind);
// Tries until it succeeds or `waitMs` milliseconds passed.
bool LockRangeWithin(int fd, int64_t start, int64_t length, LockKind kind, int waitMs);
// Blocks until the lock is granted.
void LockRangeWait(int fd, int64_t start, int64_t length, LockKind kind);
void UnlockRange(int fd, int64_t start, int64_t length);

}  // namespace rt::table
