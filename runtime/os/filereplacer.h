#pragma once
// Whole-file replacement, the one way every layer replaces a file.
//
// The new bytes go to a hidden temporary file beside the target
// (".NAME.PID.N.tmp", so the rename stays on one file system and two
// writers never share a temporary file), are flushed to the disk and renamed
// over the target; then the folder is flushed. A failure at any step leaves
// the old file as it was and no temporary file behind; a crash or a power
// loss may leave the temporary file, which RemoveLeftoverTemporaries takes away.
//
// Permissions: a replaced file keeps its own; a new file gets 0666 less the
// umask. A target with the read-only attribute (no write permission for its
// owner) or a folder is refused with kAccessDenied.
//
// A new file (WriteNewFile) is written the same way, but its rename never
// replaces a file that is there: a name taken meanwhile fails with kFileExists.
//
// Paths here are native (UTF-8, "/", resolved already); the program's own
// names go through AtomicWriter in files.h, which resolves them and honours
// other handles' sharing.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rt::os {

// Why a replacement failed: the step (making the temporary file, or writing
// and renaming it), the Windows-style code (errorcodes.h; kDiskFull for a
// full disk at any step) and the errno it came from, for the system's text
// of it. `code` 0 means no failure.
struct ReplaceFailure {
  enum class Step { kNone, kCreate, kWrite };
  Step step = Step::kNone;
  int code = 0;
  int errnoValue = 0;
  explicit operator bool() const { return code != 0; }
};

class FileReplacer {
 public:
  enum class Target { kReplace, kNew };

  // Starts replacing the file at `nativePath` (or making it, as kNew says);
  // failure() tells at once when the target is refused or no temporary file
  // can be made.
  explicit FileReplacer(std::string nativePath, Target target = Target::kReplace);
  // Drops the temporary file unless commit() succeeded.
  ~FileReplacer();
  FileReplacer(const FileReplacer&) = delete;
  FileReplacer& operator=(const FileReplacer&) = delete;

  // False once a step has failed, and after commit().
  bool ok() const { return fd_ >= 0; }
  const ReplaceFailure& failure() const { return failure_; }
  // Where the new contents wait until commit(), for a caller that must lock
  // them before they take the target's name.
  const std::string& temporaryPath() const { return temporary_; }
  // Appends `bytes` to the new contents.
  bool write(std::string_view bytes);
  // Flushes, renames into place and flushes the folder (the flushes left to
  // the thread's open SyncBatch, if any). REQUIRES: called once.
  bool commit();

 private:
  void fail(ReplaceFailure::Step step, int errnoValue);
  void removeTemporary();

  std::string target_;     // the file to replace
  bool replace_;           // false: the target must not exist
  std::string temporary_;  // the new contents while they are written
  int fd_ = -1;            // the temporary file while writing
  ReplaceFailure failure_;
};

// A run of replacements that reaches the disk at once. While a batch is open
// in a thread, the replacements that thread commits leave their syncs (the new
// file, its folder) to the batch, which makes them on commit(): every file's
// bytes written out together, each file synced, then each folder once. A
// killed process still leaves each file old or new (the system holds every
// byte given it, and each rename follows its file's bytes); a power loss
// before commit() may lose the files replaced since the last one.
// A batch opened while another is open in the thread joins it: the outer one
// commits.
class SyncBatch {
 public:
  SyncBatch();
  // Commits what is left; a failure then is not told (commit() first to hear it).
  ~SyncBatch();
  SyncBatch(const SyncBatch&) = delete;
  SyncBatch& operator=(const SyncBatch&) = delete;

  // Syncs the files replaced since the last commit and their folders. On a
  // failure (step kWrite) `failedPath` is the file or folder; every other
  // file is still synced.
  ReplaceFailure commit(std::string* failedPath = nullptr);

  // The batch open in this thread, if any.
  static SyncBatch* Open();
  // Takes the sync of `path`, just renamed into place, and of its folder.
  void defer(const std::string& path);

 private:
  SyncBatch* outer_;               // the batch this one joined, or none
  std::vector<std::string> files_;  // in the order they were replaced
  std::set<std::string> folders_;
};

// Replaces the file at `nativePath` with `bytes` in one call; an empty
// failure on success.
ReplaceFailure ReplaceWholeFile(const std::string& nativePath, std::string_view bytes);

// Makes the file at `nativePath` with `bytes`; kFileExists (step kWrite) when
// a file of that name is there, which stays as it was.
ReplaceFailure WriteNewFile(const std::string& nativePath, std::string_view bytes);

// Removes the temporary files that replacements of the file at `nativePath`
// left behind when their writer was killed or lost power. REQUIRES: nobody
// can be replacing that file now (its owner holds it exclusively), since a
// process id tells nothing about writers on other machines.
void RemoveLeftoverTemporaries(const std::string& nativePath);

}  // namespace rt::os
