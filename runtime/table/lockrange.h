#pragma once
// Every byte-range lock the table engine takes, all inside the program's
// table lock region (os::kLockBase, runtime/os/file.h), on the file's own
// open description, so two areas of one process exclude each other as two
// processes do.
//
// .dbf  kShareRegion            read: opened shared; write: opened exclusive.
//                               Held from open to close; pack and zap lock the
//                               new file before it takes the table's name.
//       kAppendLock             write, for the moments of one append; covered
//                               by the file lock, so FLock refuses appends.
//       kRecordLockBase + n     write: record n is locked (RLock, DbRLock, append).
//       kRecordLockBase ..
//         + kFileLockLength     write: the file lock (FLock), every record at once.
//       kRecordJournalLock      write, while a record that crosses a 4 KB page
//                               is journalled, written and synced
//                               (recordjournal.h); tried once by an open that
//                               finds the journal: its writer is gone when free.
//       kRecordGuardBase + n    read while a shared open reads record n, write
//                               while one writes it: for that moment only, so
//                               that no reader meets a record half written.
// .dbt  kMemoLock               write, while the next-free block is read and advanced.
// .ntx  kIndexLock              read while pages are read; write while pages
//                               change, are journalled and written back.
//       kIndexWriterLock        read: this open has written to the index since
//                               it marked it unsynced (ntxindex.h); held until
//                               close. Write, tried once: no writer is left.
//
// Order: share region, then the file lock or record locks, then the append
// lock, then (tried once, never waited for) the new record's lock, then the
// memo lock, an index lock (one index at a time) or the record journal lock; a record guard is taken
// last and held only while no other lock is waited for. No holder of a later
// lock waits for an earlier one.

#include <cstdint>

#include "runtime/os/file.h"

namespace rt::table {

using os::LockKind;

constexpr int64_t kRecordLockBase = os::kLockBase;      // record n locks kRecordLockBase + n
constexpr int64_t kFileLockLength = 1'000'000'000;      // FLock covers every record lock
constexpr int64_t kAppendLock = kRecordLockBase;         // first byte of the file lock
constexpr int64_t kShareRegion = 0x7FFFFFFE;            // past every record lock
constexpr int64_t kRecordJournalLock = kShareRegion - 1;  // past every record lock
constexpr int64_t kRecordGuardBase = 0x80000000;        // record n guards kRecordGuardBase + n
constexpr int64_t kMemoLock = os::kLockBase;            // on the .dbt
constexpr int64_t kIndexLock = os::kLockBase;           // on the .ntx
constexpr int64_t kIndexWriterLock = os::kLockBase + 1;  // on the .ntx

}  // namespace rt::table
