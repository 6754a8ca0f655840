#pragma once
// A dBase III memo file (.dbt): 512-byte blocks; block 0 holds the number of
// the next free block; a memo starts at a block and ends with 0x1A 0x1A.
// Only that double mark ends a memo, so a single 0x1A is text; a text that
// would hold the mark itself is refused. A memo keeps no length, so one
// without its mark runs on into the blocks after it, so new blocks are taken
// at the end of the file, whatever the header says. Blocks are padded with
// NULs after the mark: a memo read on past a block whose last byte is a NUL
// has lost its mark, unless the note after its mark gives its length (written
// for a text that has a NUL there itself; readers that stop at the mark never
// see it). A changed memo never
// overwrites the old one, which stays the committed memo until its record
// names the new blocks.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/os/file.h"

namespace rt::table {

class DbtFile {
 public:
  static constexpr int kBlockSize = 512;

  // Opens an existing memo file for a shared or an exclusive open of its
  // table, holding the whole-file lock of that kind (os/wholefilelock.h).
  // Throws TableFault when it is missing, is no regular file (a pipe would
  // block the open) or its header is bad, and 71 with osCode 32 when another
  // open's whole-file lock refuses this one.
  static std::unique_ptr<DbtFile> Open(const std::string& path, bool writable, bool shared);
  // Writes an empty memo file at `path` (through a temporary file).
  static void Create(const std::string& path);

  ~DbtFile();
  DbtFile(const DbtFile&) = delete;
  DbtFile& operator=(const DbtFile&) = delete;

  // The memo starting at `block`, up to its end mark or the end of the file;
  // empty for block 0. Throws TableFault when the block lies beyond the end
  // of the file, or the memo runs on past a padded block (it lost its mark).
  std::string read(uint32_t block) const;
  // Stores `text` in new blocks at the end and returns the block it starts
  // at (0 for an empty text).
  // Throws TableFault when the text holds the byte 0x1A or the file is full.
  uint32_t write(std::string_view text);
  // Flushes the memo file to the disk, when written since the last sync.
  // Throws TableFault when it fails.
  void sync();

 private:
  DbtFile(os::File file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}
  // Whether the length note of a memo of `length` bytes stands at `at`.
  bool noteAfter(int64_t at, size_t length) const;
  uint32_t appendBlocks(const std::string& bytes);

  os::File file_;
  std::string path_;
  bool unsynced_ = false;  // blocks written since the last sync
};

}  // namespace rt::table
