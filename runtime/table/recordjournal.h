#pragma once
// A record rewritten in place across a 4 KB page boundary is two writes for
// the disk, and a power loss (or a kill that cuts the write short) may keep
// one of them: the record would then hold neither its committed value nor its
// new one. Such a write is journalled: its old and new images go first to a
// hidden file beside the table (".NAME.journal"), synced with its name; the
// table is synced after the write, and the file goes. All of it under the
// table's record journal lock (lockrange.h), so one writer at a time journals.
// A journal found with that lock free is a dead writer's. Its record, when it
// holds some pages of each image (the write did not finish), is put back
// under the record's lock by an open for writing, by a writer before it
// journals a write of its own and by a taker of a record or file lock; the
// table is synced and the file goes. The open and the lock calls only try the
// journal lock and the record's guard, so that no stopped copy holds them up,
// and leave what they cannot settle to the next; a lock that would hold a
// torn record left so is refused. A read that fails while a tear is judged
// cannot tell: the journal stays, and what judged it fails. Until then every read shows
// the record as its old image. A record inside one page is one write for the disk and
// needs none of this. The journal has the table's permission bits and, where
// its writer may give it that, the table's group, so whoever may write the
// table may read it and put its record back; where the system refuses both
// (a share whose files show a fixed owner), it stays as it was made. A
// journal that cannot be read fails the writes and the reads of every record
// it may hold (those that cross a page), and refuses their locks and the
// file lock as held ones, unless it is a live writer's own: a writer holds
// the live journal lock (lockrange.h) over its own journal only, taken once
// no dead writer's journal is left torn, while a copy that settles a dead
// writer's torn record holds the journal lock alone. A live writer's record
// is never met torn under its guard or lock; a dead writer's torn record
// cannot be put back while a reader holds its guard or a locker its lock, so
// what such a copy reads or locks beside the byte held (or the journal gone
// since) is whole. A journal
// whose offset is no record's start (or a record past those the file lock
// covers), or whose images are not a record of this table long, can be no
// writer's of this table, live or dead (a table made anew under the name of
// one whose writer died): whoever settles journals sets it aside under a name
// that says so, and notes that in the error log; one that cannot be set aside
// fails the write that needs the name. The journal is named from the table's
// real file (every link resolved), so copies that reach the table through a
// link meet the journal of those that open it by its own path. DbCreate makes
// the new table with the journal lock taken before it has the name, and
// removes the replaced table's journal under it once the name is synced: no
// copy can have journalled a write of the new table by then.
//
// Journal file: "RECJ", the record's offset (8 bytes), the image size (4),
// the old image, the new one, and the checksum of all before it (4). An image
// is a record, with the end mark after an exclusive open's last one, so a
// whole journal is 16 + 2 x (record length + 1) + 4 bytes at most, and no
// journal of any table is longer than 16 + 2 x 65,536 + 4. A file whose head,
// image size, length and checksum do not agree is one cut short (a power loss
// before it was synced: its write had not begun) and is removed; a whole one
// of images of another length than this table's records, longer or shorter,
// is of another table, and is set aside as above.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/os/file.h"

namespace rt::table {

// Whether `size` bytes at `offset` lie on more than one 4 KB page.
bool CrossesPage(int64_t offset, size_t size);

// A record write as its journal holds it: where, and the images before and after.
struct JournalledWrite {
  int64_t offset = 0;
  std::string old, fresh;
  bool operator==(const JournalledWrite&) const = default;
};

// Where the journal of the table at `tablePath` lies: ".NAME.journal" beside it.
std::string RecordJournalPath(const std::string& tablePath);

// Journals the write of `fresh` over `old` at `offset` of the table at
// `tablePath`, on the disk before it returns, with the table's permission
// bits and group where the system lets it. Throws TableFault.
// REQUIRES: the record journal lock held, and nothing at the journal's name
// (a dead writer's journal was settled).
void JournalRecordWrite(const std::string& tablePath, int64_t offset, std::string_view old, std::string_view fresh);
// Removes the journal once the write it holds is on the disk.
void DropRecordJournal(const std::string& tablePath);

// Whether anything may have the journal's name at `journalPath` (true when
// the folder cannot be looked in).
bool SomethingAt(const std::string& journalPath);
// What the name at `journalPath` holds. A symbolic link is not followed; a
// file longer than a whole journal of any table can be is not read. A whole
// journal (its head, its image size agreeing with its length, its checksum)
// is kWhole whatever table's records it holds: the caller tells whether they
// are its table's.
struct FoundJournal {
  enum class Kind {
    kNone,        // nothing
    kWhole,       // a whole journal: `write`
    kCutShort,    // a regular file that holds no whole journal
    kUnreadable,  // a regular file that cannot be read, or a folder that cannot be searched: `unreadable`, `error`
    kNotAFile,    // a folder, a link, a pipe ...: no journal
  };
  Kind kind = Kind::kNone;
  JournalledWrite write;
  int error = 0;
  std::string unreadable;  // the journal, or its folder
};
FoundJournal FindRecordJournal(const std::string& journalPath);
// Removes what has the journal's name, never following it; false (errno
// set) when it cannot.
bool RemoveRecordJournal(const std::string& journalPath);
// Where a journal of no record of the table at `tablePath` is set aside:
// ".NAME.stale-journal-of-another-table" beside it.
std::string StaleJournalPath(const std::string& tablePath);
// Renames the journal at `journalPath` to `stalePath`; false (errno set) when it cannot.
bool SetJournalAside(const std::string& journalPath, const std::string& stalePath);

// The table's real file: `tablePath` with every symbolic link resolved (as
// given when it cannot be), which the journal is named from, so that copies
// reaching the table through a link and by its own path meet one journal.
std::string RealTablePath(const std::string& tablePath);

// Whether `now`, the record's own bytes at the journal's offset (the images
// may run on to the end mark after it, which another program's append
// overwrites), hold each page's part from one image or the other and not all
// from either: the write began and did not finish.
bool Torn(const JournalledWrite& write, std::string_view now);

}  // namespace rt::table
