#pragma once
// A dBase III table file (.dbf) with its memo file (.dbt): header, field
// descriptors, fixed-length records, the share-mode lock of the open and the
// record and file locks, all on this object's own file description.
//
// Layout: header of 32 bytes, 32 bytes per field, 0x0D, records of
// `recordLength` bytes (a flag byte, ' ' live or '*' deleted, then the
// fields), 0x1A. A C field wider than 255 keeps the width's high byte in the
// decimals byte. D fields are 8 wide (YYYYMMDD), L fields 1 and M fields 10
// (the memo's first block in digits); a file with other widths is refused.
// Appends write the record and the end mark before the header
// count, so a writer killed half-way leaves the committed records and a count
// that matches them (readers take the smaller of the count and the length).
// A shared open reads and writes records under a brief record guard
// (lockrange.h), so a reader without the record's lock never sees one half
// written by another copy, within a page or across one; nor one a dead
// writer left torn across a page (recordjournal.h), which it reads as it was.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/os/file.h"
#include "runtime/table/recordcache.h"
#include "runtime/table/recordjournal.h"

namespace rt::table {

class DbtFile;

// The width field descriptor `descriptor` (32 bytes) gives: its width byte,
// and for a text field (type C, in either case) the decimals byte as the
// width's high byte, as a text field wider than 255 keeps it.
int DescriptorWidth(const unsigned char* descriptor);

struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // C N D L M
  int width = 0;
  int decimals = 0;
  int offset = 0;  // within the record, after the flag byte; set by DbfFile
};

class DbfFile {
 public:
  // Opens `path` (and its .dbt when it has memo fields). A shared open takes a
  // read lock on the share region, an exclusive one a write lock, and the
  // whole-file lock of that kind on both files (lockrange.h); a refusal
  // throws TableFault 71 with osCode 32. A bad header throws TableFault 32.
  static std::unique_ptr<DbfFile> Open(const std::string& path, bool shared, bool readOnly);
  // Writes an empty table (and an empty .dbt when a field is M) at `path`,
  // replacing a file of that name. Throws TableFault on a bad field list, and
  // with osCode 32 when the table at `path` is open.
  static void Create(const std::string& path, std::vector<FieldDef> fields);

  ~DbfFile();
  DbfFile(const DbfFile&) = delete;
  DbfFile& operator=(const DbfFile&) = delete;

  const std::string& path() const { return path_; }
  const std::vector<FieldDef>& fields() const { return fields_; }
  // 1-based position of the field named `name` (case and blanks ignored), 0 when none.
  int fieldPos(std::string_view name) const;
  int recordLength() const { return recordLength_; }
  bool shared() const { return shared_; }
  bool readOnly() const { return readOnly_; }

  // Number of records; in a shared open read again from the header once what
  // was read may be stale (recordcache.h).
  uint32_t recordCount();
  // The count as last read, without reading the header.
  uint32_t knownCount() const { return knownCount_; }
  // A live record with every field blank.
  std::string blankRecord() const;
  // REQUIRES: 1 <= n <= recordCount(). Throws TableFault on a failed read.
  // Reading on or back serves the next records from one block read at once.
  void readRecord(uint32_t n, std::string& record) const;
  // REQUIRES: 1 <= n <= recordCount() and record.size() == recordLength().
  // A failed write puts `before` back (the record as the file held it; null
  // for a new record of an exclusive open) and throws TableFault. A record a
  // count on the disk takes in that crosses a 4 KB page is journalled, and the
  // table synced after it (recordjournal.h); a dead writer's journal in the
  // way that cannot be settled (unreadable, or its torn record locked by
  // another program) fails the write, writing nothing.
  void writeRecord(uint32_t n, const std::string& record, const std::string* before);
  // Adds `record` after the last record and returns its number; 0 when the
  // append lock stayed taken by another writer, or another description holds
  // the new record's lock (nothing is written then). In a shared open the new
  // record is locked when the caller holds no file lock, and `beforeCount`
  // runs with its number after the record is written and before the header
  // counts it (a failure there undoes the append). In an exclusive open the
  // record reaches the file with the caller's writeRecord and the count on
  // commit or close. `haveFileLock`: the caller holds the file lock through
  // this description, which covers the new record's lock (not the append lock).
  uint32_t append(const std::string& record, bool haveFileLock,
                  const std::function<void(uint32_t)>& beforeCount = {});
  // Takes back this open's append of record n whose first writeRecord failed
  // (or never came), so that no blank record stays counted: an exclusive
  // open's count goes back; a shared open's record is cut off, count and
  // length, while it is still the last one, and is marked deleted when others
  // appended after it. True when the record is gone; never throws, since a
  // failure is on its way already. REQUIRES (shared): the caller holds record
  // n's lock, or the file lock.
  bool cancelAppend(uint32_t n);

  // The value of field `pos` (1-based) in `record`; memo fields are read from the .dbt.
  Value decode(const std::string& record, int pos) const;
  // Stores `value` into field `pos` of `record`; a memo text goes to the .dbt at once.
  // Throws TableFault 33 when the value's type does not suit the field.
  void encode(std::string& record, int pos, const Value& value);

  // A record (n) or the file lock, tried. Taken while a dead writer's journal
  // is there (and, for a record, when it crosses a page), it first tries the
  // journal lock and, when it has it, puts the torn record back (its guard
  // only tried) before its holder reads it. A torn record under the lock
  // that it cannot put back (the journal lock or the guard held) refuses the
  // lock as a lock held does, and so does a journal that cannot be read and
  // is no live writer's own (any open, read-only too). Never waits for
  // another copy. Throws
  // TableFault, holding nothing new, when the put-back fails or the record
  // cannot be read to tell.
  bool lockRecord(uint32_t n);
  void unlockRecord(uint32_t n);
  bool lockFile();
  // After a lock call refused: throws TableFault, its text led by `cannot`,
  // naming the journal (or folder) that could not be read and what to do,
  // when that refused it rather than another's lock.
  void failIfRefusedForUnreadableJournal(const std::string& cannot) const;
  // Releases every record lock and the file lock of this description.
  void unlockAll();
  // Releases the file lock but for the locks of the records in `kept`.
  void unlockFileKeeping(const std::set<uint32_t>& kept);

  // Throws TableFault unless the table is open exclusive and writable, as zap and pack need.
  void requireRewritable() const;
  // Removes every record (zap) or every deleted record (pack), through a
  // temporary file renamed into place. REQUIRES: opened exclusive.
  void zap();
  void pack();
  // Writes the count of an exclusive open's appends to the header and flushes
  // the table and its memo file to the disk. Throws TableFault when a flush fails.
  // What reaches the disk first never points at what is not there yet: memo
  // blocks are synced before a record that names them is written, a shared
  // append's record before the count that takes it in, an exclusive open's
  // records (and the memos they name) before the count is written; a record
  // rewritten in place across a 4 KB page has its old image journalled, synced,
  // before the write, until the table is synced after it.
  void commit();
  // Writes the count of an exclusive open's appends to the header, after the records.
  void flushCount();
  // Forgets every record and count read, so the next read goes to the file.
  void forgetReads() const;

 private:
  DbfFile() = default;
  void readHeader();
  // The count from the header and the file's length, read now.
  uint32_t readCount();
  // What settling a dead writer's record journal left in the way of a new
  // one, or what a read met at the journal's name that it cannot use.
  // kCannotTell: the journal's record could not be read to tell whether it is torn.
  enum class Left { kNothing, kUnreadable, kUnremovable, kNotThisTables, kTornRecordLocked, kCannotTell };
  struct Settled {
    Left left = Left::kNothing;
    int error = 0;        // kUnreadable, kUnremovable, kNotThisTables, kCannotTell: why
    uint32_t record = 0;  // kTornRecordLocked, kCannotTell: the journal's record
    std::string unreadable;  // kUnreadable: the journal, or its folder
  };
  // The block (reading on or back) or the span holding record n at `at`,
  // read now; returns the record's bytes in it. Throws TableFault when the
  // record crosses a page and a journal beside the table cannot be read.
  const char* readBlock(uint32_t n, off_t at) const;
  // Reads up to `size` bytes at `start` under the guard of the records they
  // touch; the number read, -1 on failure; `journal` tells of a journal that
  // could not be read. Throws TableFault when the guard cannot be taken.
  int64_t readGuarded(char* into, size_t size, off_t start, Settled& journal) const;
  off_t offsetOf(uint32_t n) const { return headerLength_ + off_t(n - 1) * recordLength_; }
  // Writes record n's `bytes` at `at`; a failure puts `before` back (or, for
  // none, the end mark) and throws TableFault.
  void writeInPlace(uint32_t n, std::string_view bytes, off_t at, const std::string* before);
  // writeInPlace for a record that crosses a 4 KB page: journalled, and the
  // table synced, so that a power loss cannot tear it (recordjournal.h).
  void writeAcrossPages(uint32_t n, std::string_view bytes, off_t at, const std::string* before);
  // Whether the settling of a journal waits for a record's guard: a write
  // does; a lock call and an open only try it, and leave what they cannot settle.
  enum class Waiting { kWaits, kTriesOnce };
  // Settles the journal a dead writer left (recordjournal.h): what is no
  // journal, or no whole one, is removed; a torn record is put back under
  // its lock and its guard, the table synced, and the journal removed, as it
  // is when its record is whole. A torn record another holds the lock of
  // (or, tried, the guard) stays, and its journal with it, as does one that
  // cannot be read; a journal of no record of this table is set aside.
  // Throws TableFault when the put-back or the sync fails.
  // REQUIRES: the record journal lock held.
  Settled settleDeadJournal(Waiting waiting);
  // Moves a journal of no record of this table out of the way, noting it in the error log.
  Settled setAside();
  // settleDeadJournal, at an open for writing, when no live writer holds the journal lock.
  void settleAtOpen();
  // Throws TableFault, naming what stands in the way, unless `settled` left
  // the journal's name free for the journal of record n's write.
  void requireJournalFree(uint32_t n, const Settled& settled) const;
  // Throws TableFault `genCode` (gen::kRead or gen::kWrite) for record n,
  // which cannot be read or written while the journal, or its folder, cannot
  // be read (`settled`), naming what to make readable.
  [[noreturn]] void failForUnreadableJournal(uint32_t n, int genCode, const Settled& settled) const;
  // The same for any `cannot`, for a journal or folder that cannot be read.
  [[noreturn]] void failForUnreadable(int genCode, const std::string& cannot, const Settled& settled) const;
  // Puts `write`'s old image back when its record n reads torn; tells when
  // it is torn still (its guard tried and held by another) or cannot be read.
  // REQUIRES: record n's lock held.
  Settled putBackIfTorn(const JournalledWrite& write, uint32_t n, Waiting waiting);
  // Whether record n, whose lock another holds, reads torn under its guard
  // (kTornRecordLocked also when the guard, tried, is held).
  Settled leftToItsHolder(const JournalledWrite& write, uint32_t n, Waiting waiting) const;
  // Whether record n, which `write` journals, reads torn (kTornRecordLocked)
  // or cannot be read (kCannotTell); a record past the file's end is not torn.
  // REQUIRES: its guard held (shared), or its lock and the journal lock.
  Settled judge(const JournalledWrite& write, uint32_t n) const;
  // Whether `write` is of a record of this table: at a record's start, a
  // record long, and a record whose lock lies in the file lock's range.
  bool ofThisTable(const JournalledWrite& write) const;
  // Takes record n's lock (0: the file lock) through `take`, and while it
  // holds it settles a dead writer's journal that may hold a record under
  // it; `release` lets go of the lock when a torn record under it stays
  // (false, as for a lock held) or the settling fails (throws).
  bool lockSettling(uint32_t n, const std::function<bool()>& take, const std::function<void()>& release);
  // What a dead writer's journal leaves torn under record n's lock just
  // taken (0: the file lock) while another holds the journal lock.
  Settled tornBesideALiveWriter(uint32_t n) const;
  // A read-only open's lock: taken through `take`, and let go through
  // `release` (false, as for a lock held) when a journal it cannot read may
  // hold a dead writer's torn record under it.
  bool takeBesideUnreadJournal(const std::function<bool()>& take, const std::function<void()>& release);
  // The journal at its name, for a copy that does not settle it to judge
  // the records it read or locked by. One it cannot read is looked for again
  // after a look at the live journal lock (lockrange.h), a few times: none
  // when another copy holds that lock (the journal is a live writer's own),
  // or when it went or reads since; else still kUnreadable. Sound under the
  // guard of the records read, or the lock of the record locked: a dead
  // writer's journal of a torn record among them cannot go meanwhile (its
  // put-back needs them), nor can a writer take the live journal lock while
  // it is there (it takes it once none is left torn); a live writer writes
  // its own record under its guard and lock.
  FoundJournal journalToJudgeBy() const;
  bool takeRecordLock(uint32_t n);
  // Puts the old image of a torn record, which a dead writer's journal holds,
  // over its part of the `size` bytes read at `start` into `bytes`; tells of
  // a journal that cannot be read (kUnreadable).
  // REQUIRES: the guard of the records read held (shared).
  Settled showTornRecordAsItWas(char* bytes, off_t start, size_t size) const;
  // The record whose bytes hold `offset` (1 for the header's).
  uint32_t recordAt(off_t offset) const;
  // Writes `bytes` at `at`, within record n, under its guard; false (file_.error() set) on failure.
  // Throws TableFault, writing nothing, when the guard cannot be taken.
  bool writeInRecord(uint32_t n, std::string_view bytes, off_t at);
  // The memo block a memo field's text names; 0 for none. Throws TableFault past 2^32.
  uint32_t memoBlock(std::string_view raw) const;
  void writeCount(uint32_t count);
  // Flushes the table file to the disk, when written since the last sync;
  // throws TableFault when that fails.
  void sync();
  void rewrite(bool keepLive);

  std::string path_;
  mutable os::File file_;  // a read takes the record guard
  bool shared_ = true;
  bool readOnly_ = false;
  unsigned char version_ = 0x03;
  unsigned char language_ = 0x03;
  int headerLength_ = 0;
  int recordLength_ = 0;
  uint32_t knownCount_ = 0;  // last count read; authoritative while opened exclusive
  int64_t knownLength_ = -1;  // the file's length as the count was last read
  bool countDirty_ = false;  // exclusive appends not yet counted in the header
  uint32_t headerCount_ = 0;  // the header's count while countDirty_
  bool unsynced_ = false;    // written since the last sync
  mutable RecordCache cache_;
  mutable uint32_t lastRead_ = 0;  // the record read last, 0 after a write
  std::string realPath_;     // the table's real file, which names its journal (recordjournal.h)
  std::string journalPath_;  // the record journal's
  // Whether reads look for a dead writer's journal: all but an exclusive
  // writer's that settled it at its open (nobody else writes).
  bool readsLookForJournal_ = true;
  std::set<uint32_t> lockedRecords_;  // the record locks this open holds
  Settled refusedBeside_;  // kUnreadable: the last lock call was refused for a journal it cannot read
  bool fileLocked_ = false;
  std::vector<FieldDef> fields_;
  std::unique_ptr<DbtFile> memo_;
};

}  // namespace rt::table
