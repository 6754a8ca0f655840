#pragma once
// A record rewritten in place across a 4 KB page boundary is two writes for
// the disk, and a power loss (or a kill that cuts the write short) may keep
// one of them: the record would then hold neither its committed value nor its
// new one. Such a write is journalled: its old and new images go first to a
// hidden file beside the table (".NAME.journal"), synced with its name; the
// table is synced after the write, and the file goes. All of it under the
// table's record journal lock (lockrange.h), so one writer at a time journals.
// A journal found with that lock free is a dead writer's: an open for writing
// that finds it, and every writer before it journals a write of its own,
// puts the old image back when the record holds some pages of each image
// (the write did not finish), syncs the table and removes the file; a
// read-only open reads such a record as its old image. A record inside one
// page is one write for the disk and needs none of this.
//
// Journal file: "RECJ", the record's offset (8 bytes), the image size (4),
// the old image, the new one, and the checksum of all before it (4). An image
// is a record, with the end mark after an exclusive open's last one, so a
// whole journal is 16 + 2 x (record length + 1) + 4 bytes at most.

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

// Journals the write of `fresh` over `old` at `offset` of the table at
// `tablePath`, on the disk before it returns. Throws TableFault.
// REQUIRES: the record journal lock held, and no journal left beside the
// table (RecoverTornRecord took it).
void JournalRecordWrite(const std::string& tablePath, int64_t offset, std::string_view old, std::string_view fresh);
// Removes the journal once the write it holds is on the disk.
void DropRecordJournal(const std::string& tablePath);

// The journal beside `tablePath`, a table of records `recordLength` bytes
// long, when there is one and it is whole; a file longer than a whole journal
// can be is not read.
std::optional<JournalledWrite> ReadRecordJournal(const std::string& tablePath, int recordLength);
// Whether `now`, the bytes at the journal's offset, hold each page's part from
// one image or the other and not all from either: the write began and did
// not finish.
bool Torn(const JournalledWrite& write, std::string_view now);
// Puts back the record that the journal beside `tablePath` finds torn in
// `table`, syncs the table, and then removes the journal, whole or not; true
// when it wrote. Throws TableFault when the record cannot be put back.
// REQUIRES: the record journal lock held.
bool RecoverTornRecord(os::File& table, const std::string& tablePath, int recordLength);

}  // namespace rt::table
