#pragma once
// Every byte-range lock the table engine takes, all but the memo header lock
// inside the program's table lock region (os::kLockBase, runtime/os/file.h),
// on the file's own open description, so two areas of one process exclude
// each other as two processes do. The layout meets other xBase programs'
// where they lock the same things.
//
// .dbf  kShareRegion            read: opened shared; write: opened exclusive.
//                               Held from open to close, beside a flock of the
//                               same kind on the .dbf and its .dbt where the file
//                               system keeps flock apart (os/wholefilelock.h), as
//                               other xBase programs lock their opens. Pack and zap
//                               lock the new file before it takes the table's name.
//       kAppendLock             write, for the moments of one append; the byte
//                               other xBase programs wait for to append.
//       kRecordLockBase + n     write: record n is locked (RLock, DbRLock, append).
//       kFileLockStart ..
//         + kFileLockLength     write: the file lock (FLock), every record at once.
//                               It leaves the append lock free, so another's append
//                               is refused at once by the new record's lock instead
//                               of waiting for the file lock to go.
//       kRecordJournalLock      write, while a record that crosses a 4 KB page
//                               is journalled, written and synced
//                               (recordjournal.h). A journal found while it
//                               is free is a dead writer's: an open that can
//                               write, and a taker of a record or file lock
//                               while a journal is there (before it tries that
//                               lock), try it once; every writer takes it
//                               before it journals. Each puts the torn record
//                               back under it, holding the record's lock
//                               (tried, never waited for) and guard (waited
//                               for by a writer only, tried by the others).
//       kLiveJournalLock        write, by a writer over its own journal only:
//                               taken under the record journal lock once no
//                               dead writer's journal is left torn, from before
//                               its journal is made until after it goes, and let
//                               go before the record journal lock. A copy that
//                               cannot read the journal reads on beside it only
//                               while this byte is held (or the journal went):
//                               a holder of the journal lock alone may be settling
//                               a dead writer's torn record.
//       kRecordGuardBase + n    read while a shared open reads record n, write
//                               while one writes it: for that moment only, so
//                               that no reader meets a record half written.
// .dbt  kMemoHeaderLock,        write, both, while the next-free block is read and
//       then kMemoLock          advanced and a memo written: byte 0 is the one other
//                               xBase programs take, kMemoLock the one copies of this
//                               program took before it.
// .ntx  kIndexLock              read while pages are read; write while pages
//                               change, are journalled and written back.
//       kIndexWriterLock        read: this open has written to the index since
//                               it marked it unsynced (ntxindex.h); held until
//                               close. Write, tried once: no writer is left.
//
// Order: share region, then the file lock or record locks, then the append
// lock, then (tried once, never waited for) the new record's lock, then the
// memo locks (header lock first), an index lock (one index at a time) or the
// record journal lock (then the live journal lock); a record guard is taken
// last and held only while no other lock is waited for. No holder of a later lock waits for an earlier one:
// a record or file lock taken under the record journal lock is only tried.
// Lock calls and opens wait for no other copy's journal lock or guard; a
// record or file lock that would hold a torn record it cannot put back lets
// go and is refused, as one another holds is.

#include <cstdint>

#include "runtime/os/file.h"

namespace rt::table {

using os::LockKind;

constexpr int64_t kRecordLockBase = os::kLockBase;      // record n locks kRecordLockBase + n
constexpr int64_t kAppendLock = kRecordLockBase;         // the byte before record 1's lock
constexpr int64_t kFileLockStart = kRecordLockBase + 1;  // FLock covers every record lock
constexpr int64_t kFileLockLength = 1'000'000'000;
constexpr int64_t kShareRegion = 0x7FFFFFFE;            // past every record lock
constexpr int64_t kRecordJournalLock = kShareRegion - 1;  // past every record lock
constexpr int64_t kLiveJournalLock = kRecordJournalLock - 1;  // past the file lock's last byte too
static_assert(kLiveJournalLock >= kFileLockStart + kFileLockLength, "no other xBase program locks it");
constexpr int64_t kRecordGuardBase = 0x80000000;        // record n guards kRecordGuardBase + n
constexpr int64_t kMemoHeaderLock = 0;                  // on the .dbt
constexpr int64_t kMemoLock = os::kLockBase;            // on the .dbt
constexpr int64_t kIndexLock = os::kLockBase;           // on the .ntx
constexpr int64_t kIndexWriterLock = os::kLockBase + 1;  // on the .ntx

}  // namespace rt::table
