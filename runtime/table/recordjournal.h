#pragma once
// A record rewritten in place across a 4 KB page boundary is two writes for
// the disk, and a power loss may keep one of them: the record would then hold
// neither its committed value nor its new one. Such a write is journalled:
// its old and new images go first to a hidden file beside the table
// (".NAME.journal"), synced with its name; the table is synced after the
// write, and the file goes. An open for writing that finds the file puts the
// old image back when the record holds some pages of each image (the write
// did not finish), and removes the file. A record inside one page is one
// write for the disk and needs none of this.

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/os/file.h"

namespace rt::table {

// Whether `size` bytes at `offset` lie on more than one 4 KB page.
bool CrossesPage(int64_t offset, size_t size);

// Journals the write of `fresh` over `old` at `offset` of the table at
// `tablePath`, on the disk before it returns. Throws TableFault.
void JournalRecordWrite(const std::string& tablePath, int64_t offset, std::string_view old, std::string_view fresh);
// Removes the journal once the write it holds is on the disk.
void DropRecordJournal(const std::string& tablePath);
// Puts back the record that the journal beside `tablePath` finds torn in
// `table`, syncs the table and removes the journal; true when it wrote.
// Throws TableFault when the record cannot be put back.
bool RecoverTornRecord(os::File& table, const std::string& tablePath);

}  // namespace rt::table
