#pragma once
// Files and folders as the program sees them.
//
// Names are program texts (Windows-1252 bytes); "\" and "/" both separate
// folders and there are no drive letters. Every operation resolves its names
// without regard to case (ResolvePath). Failing operations set the running
// thread's last error to a Windows-style code (FError); succeeding ones set 0.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/date.h"
#include "runtime/core/value.h"
#include "runtime/os/errorcodes.h"
#include "runtime/os/filereplacer.h"

namespace rt {
namespace os {

// FOpen modes: one access value plus one sharing value (65 = write, deny none;
// 32 = read, deny write). Compatibility sharing (0) is treated as deny none.
constexpr int kOpenRead = 0;
constexpr int kOpenWrite = 1;
constexpr int kOpenReadWrite = 2;
constexpr int kShareCompat = 0;
constexpr int kShareExclusive = 16;
constexpr int kShareDenyWrite = 32;
constexpr int kShareDenyRead = 48;
constexpr int kShareDenyNone = 64;

// FCreate attributes; only read-only has a meaning here.
constexpr int kAttrNormal = 0;
constexpr int kAttrReadOnly = 1;

// FSeek origins.
constexpr int kSeekStart = 0;
constexpr int kSeekCurrent = 1;
constexpr int kSeekEnd = 2;

// File names cross between the program and the system here, and only here:
// a program name (Windows-1252, "\" or "/") becomes a native one (UTF-8, "/")
// through NativeForm, unresolved; a native name (from a listing, the
// environment or another library) becomes the program's through ProgramForm.
// A byte sequence the system holds that is no UTF-8 comes back as "?".
std::string NativeForm(std::string_view name);
std::string ProgramForm(std::string_view nativeName);

// The native path (UTF-8, "/") for a program name: the exact name when it
// exists, else the single entry of that folder that matches without regard to
// case (folders along the path are resolved the same way), else the name as
// given, for a file about to be made. An empty name gives "".
std::string ResolvePath(std::string_view name);

// True when `name` matches `pattern` ("*" any run, "?" one character, "*.*"
// everything), compared without regard to case.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// The running thread's last error code, and setting it.
int LastError();
void SetLastError(int code);

// One row of a directory listing.
struct DirEntry {
  std::string name;        // program text, without folder
  int64_t size = 0;        // bytes; 0 for folders
  Date date;               // last write, local time
  std::string time;        // last write "hh:mm:ss"
  std::string attributes;  // "R" read-only, "H" hidden, "D" folder, "A" ordinary file
};

// The entries matching `pattern` (a name or wildcard pattern, possibly with a
// folder; a folder ending in a separator lists all of it), sorted by name.
// Without "D" in `attributes` folders are left out; without "H" hidden
// entries (names starting with ".") are left out. A missing folder lists nothing.
std::vector<DirEntry> ListDirectory(std::string_view pattern, std::string_view attributes = {});

// What stands at a name, a symbolic link not followed.
enum class EntryKind { kNothing, kFile, kFolder, kLink, kPipe, kSocket, kDevice };
// What stands at `name` itself, found without opening it (a pipe is not waited on).
EntryKind KindAt(std::string_view name);

// Makes the folder; its parent must exist. False (and the last error) when it fails.
bool MakeFolder(std::string_view name);
// Removes the empty folder.
bool RemoveFolder(std::string_view name);

// Replaces the whole file `name` with `bytes` without ever leaving a partial
// file: writes a temporary file in the same folder, flushes it to disk and
// renames it into place. On failure the old file is unchanged and the last
// error is set. Refused with 32 while a handle denies others writing, with 5
// for a file with the read-only attribute, and with 681 (kStoppedOnSymlink)
// when a symbolic link stands at the name itself, which stays as it was, its
// target untouched (links in the folders above the name are followed).
bool WriteFileAtomic(std::string_view name, std::string_view bytes);

// The same for writers that produce their bytes in steps:
//   AtomicWriter w("x.dat"); w.write(a); w.write(b); if (!w.commit()) ...
// Dropping the writer without commit() leaves the old file as it was.
class AtomicWriter {
 public:
  explicit AtomicWriter(std::string_view name);
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  // False once any step has failed (error() tells why) and after commit().
  bool ok() const { return replacer_ && replacer_->ok(); }
  int error() const { return replacer_ ? replacer_->failure().code : refusal_; }
  bool write(std::string_view bytes);
  // Flushes, renames into place and syncs the folder; sets the last error.
  // REQUIRES: called once.
  bool commit();

 private:
  std::optional<FileReplacer> replacer_;  // none when the target was refused
  int refusal_ = 0;                       // why it was refused
};

// Sharing between handles, in this and other processes: every handle holds
// shared locks on a few bytes far past any data, one for each access it has
// and each access it denies (open-file-description locks, so two handles of
// one process conflict as two processes do). Layers that open files
// themselves call TakeShareLocks so that erase, rename and replace see them.
//
// Takes the locks for an open with `mode` (access | sharing) on `fd`.
// False, holding none, when another handle conflicts (one being opened at the
// same instant by another process included). REQUIRES: fd is open for reading.
bool TakeShareLocks(int fd, int mode);
// True when some handle has the file open (any access), or denies writing to it.
bool FileIsOpen(const std::string& nativePath);
bool FileDeniesWriting(const std::string& nativePath);

// The system file descriptor behind an FOpen/FCreate handle; -1 when none.
int NativeHandle(int handle);

}  // namespace os

// True when a file (not a folder, not hidden, unless named exactly) matches
// `pattern`, which may hold "*" and "?".
bool File(std::string_view pattern);
// The listing as an array of {name, size, date, time, attributes} rows.
ArrayPtr Directory(std::string_view pattern, std::string_view attributes = {});

// 0 when the file was erased, else -1 and the last error (32 while any
// handle has the file open, 5 for a folder or a read-only file).
int FErase(std::string_view name);
// 0 when renamed, else -1; an existing target is not replaced (80).
int FRename(std::string_view oldName, std::string_view newName);
// Renames `oldName` to `newName`, replacing a file of that name in one step
// (both resolved without regard to case): true, or false and the last error
// when either file is open (32), the target is a folder or read-only (5), or
// the rename fails; nothing changes then.
bool FRenameReplacing(std::string_view oldName, std::string_view newName);
// Copies the file, replacing the target through a temporary file as
// WriteFileAtomic does; a symbolic link at the target's name is replaced, its
// target untouched (the program copies tables and reference files here).
bool CopyFile(std::string_view source, std::string_view target);
// The current folder, absolute, without a final separator ("/" at the root).
std::string CurDir();

// Low-level handles. A handle is a positive number; -1 means failure (see FError).
int FOpen(std::string_view name, int mode = os::kOpenRead | os::kShareCompat);
// Creates the file or empties an existing one; opened read-write, deny none.
int FCreate(std::string_view name, int attribute = os::kAttrNormal);
// Reads up to `count` bytes; `buffer` receives the bytes read. Fewer than
// `count` means the end of the file. Returns the number read, 0 on failure.
int64_t FRead(int handle, std::string& buffer, int64_t count);
// Writes `bytes`; returns the number written (less on failure).
int64_t FWrite(int handle, std::string_view bytes);
// Moves to `offset` from `origin` (kSeekStart...); returns the new position, -1 on failure.
int64_t FSeek(int handle, int64_t offset, int origin = os::kSeekStart);
bool FClose(int handle);
// The last error of the running thread's file operations, 0 after success.
int FError();

// The whole file as bytes; "" when it cannot be read (see FError). Never
// waits on the name: a pipe, a socket or a device there is refused at once
// with kNotRegularFile (1920), a folder with 5.
std::string MemoRead(std::string_view name);
// Replaces the whole file with `bytes` as WriteFileAtomic does; false on failure.
bool MemoWrit(std::string_view name, std::string_view bytes);

}  // namespace rt
