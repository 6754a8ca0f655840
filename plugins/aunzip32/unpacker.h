#pragma once
// Unpacks a zip archive into a folder, reporting progress and errors as
// messages of fields ended by "|". Paths, entry names and messages are
// UTF-8 (an entry name not flagged as UTF-8 is read as UTF-8 when it is
// valid UTF-8, else as code page 437); the masks are the program's
// (Windows-1252) and match names without regard to case.
//
// Progress, before (12) and after (14) each file:
//   archive|entry|entry size|packed size|target|file count|file number|total bytes|bytes done|
// Errors: 21 for an entry left out (refused, not overwritten, failed to
// write), 22 when the archive cannot be read at all; the text says why.
//
// An entry is refused, and nothing of it is written, when its name is
// absolute, has a drive, or has a ".." part, or when it is a link or any
// other kind of file than a plain one. Files are written under a temporary
// name in their folder and renamed into place; folders are entered without
// following links, so nothing lands outside the target folder.
//
// The whole archive is refused (22), before anything is written or the target
// folder is made, when it holds more than kMaxEntries entries, when a name is
// longer than the target's file system takes, when the sizes its entries
// declare add up to more than the room allows, when their files need more
// blocks of the target's file system than are free (each at least one), or
// when two entries would land on one file, their names compared without
// regard to case as on the system the archives come from (or one on a folder
// another needs). An entry that inflates past its declared size is stopped
// there, removed and reported (21).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace unzip {

// The most one archive may unpack to, all its entries together.
inline constexpr uint64_t kMaxUnpackedBytes = uint64_t{256} << 20;
// The most entries one archive may hold, folders included.
inline constexpr uint64_t kMaxEntries = 10000;

// The room left in a file system, in its own blocks.
struct FreeSpace {
  uint64_t blockSize = 0;
  uint64_t freeBlocks = 0;
};

// The blocks free to this user in the file system of the existing `folder`;
// nothing when that cannot be told.
std::optional<FreeSpace> FreeBlocks(const std::string& folder);

// What an archive may fill. The library always unpacks with the defaults.
struct Room {
  uint64_t maxTotal = kMaxUnpackedBytes;
  std::function<std::optional<FreeSpace>(const std::string& folder)> freeSpace = FreeBlocks;
};

enum class Overwrite { Always = 11, Never = 12 };

struct UnpackSettings {
  std::string archive;             // Linux path
  std::string include = "*.*";     // wildcard mask of the file names to unpack
  std::string exclude;             // mask of the file names to leave out; "" for none
  bool restoreStructure = false;   // false: every file goes straight into the target
  Overwrite overwrite = Overwrite::Always;
  std::string target = ".";        // Linux path, created when missing
};

using MessageSink = std::function<void(int32_t message, const std::string& text)>;

// Unpacks and returns the number of files written.
int32_t Unpack(const UnpackSettings& settings, const MessageSink& report, const Room& room = {});

}  // namespace unzip
