#pragma once
// Tests only: a recorder told of every change the engine makes to files,
// just before it is made, so that a test can keep what a disk would keep at
// a power loss (what was synced, and any part of what was not). The file
// class (file.h) and whole-file replacement (filereplacer.h) report through
// here; nothing is recorded while no recorder is set.

#include <cstdint>
#include <string>
#include <string_view>

namespace rt::os {

struct DiskChange {
  enum class Kind {
    kWrite,       // `bytes` at `offset` of `file`
    kTruncate,    // `file` cut or grown to `offset` bytes
    kSync,        // `file`'s data and length reach the disk
    kCreate,      // a new empty `file` named `path`
    kRename,      // the file named `from` takes the name `path`
    kRemove,      // the name `path` goes
    kSyncFolder,  // the names in folder `path` reach the disk
  };
  Kind kind;
  uint64_t file = 0;  // the file's inode number
  std::string_view path;
  std::string_view from;
  int64_t offset = 0;
  std::string_view bytes;
};

class DiskRecorder {
 public:
  virtual ~DiskRecorder() = default;
  virtual void record(const DiskChange& change) = 0;
};

// Sets the recorder of this process (nullptr: none).
void RecordDiskChanges(DiskRecorder* recorder);
// Whether a recorder is set: callers skip the work of describing a change otherwise.
bool RecordingDiskChanges();
// Tells the recorder, if any, of `change`.
void NoteDiskChange(const DiskChange& change);
// The inode number of the file open at `fd`, for a DiskChange.
uint64_t FileId(int fd);

}  // namespace rt::os
