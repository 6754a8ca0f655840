// Whole-file operations: erase, rename, copy, read, atomic replace.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "runtime/os/file.h"
#include "runtime/os/files.h"
#include "runtime/os/native.h"

namespace rt {
namespace os {
namespace {

// Checks that the entry at `native` is a file nobody holds open; sets the last error when not.
bool freeToRemove(const std::string& native) {
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) {
    FailWithErrno(errno, native);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    SetLastError(winerr::kAccessDenied);
    return false;
  }
  if (FileIsOpen(native)) {
    SetLastError(winerr::kSharingViolation);
    return false;
  }
  return true;
}

// Reads the handle to its end, handing each block to `sink` until it returns
// false. Returns the read error, 0 when none.
template <class Sink>
int readAll(int handle, Sink sink) {
  std::string block;
  for (;;) {
    int64_t n = FRead(handle, block, 1 << 16);
    if (FError() != winerr::kNone) return FError();
    if (n == 0 || !sink(block)) return winerr::kNone;
  }
}

// True for a file with the read-only attribute (no write permission for its owner).
bool isReadOnly(const std::string& native) {
  struct stat st;
  return lstat(native.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// Checks that the existing file at `native` may be erased or replaced; sets the last error when not.
bool freeToErase(const std::string& native) {
  if (!freeToRemove(native)) return false;
  if (isReadOnly(native)) {
    SetLastError(winerr::kAccessDenied);  // the read-only attribute protects the file
    return false;
  }
  return true;
}

// FRename and FRenameReplacing: an existing target is replaced only when `replace` is set.
bool renameFile(std::string_view oldName, std::string_view newName, bool replace) {
  std::string from = ResolvePath(oldName);
  std::string to = ResolvePath(newName);
  if (from.empty() || to.empty()) {
    SetLastError(winerr::kPathNotFound);
    return false;
  }
  if (to == from) {
    // The new name found the old file itself: at most its case changes.
    to = JoinPath(FolderOf(from), LastComponent(NativeForm(newName)));
  }
  if (!freeToRemove(from)) return false;
  if (to != from) {
    struct stat st;
    if (replace && lstat(to.c_str(), &st) == 0 && !freeToErase(to)) return false;
    unsigned flags = replace ? 0 : RENAME_NOREPLACE;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) != 0) {
      FailWithErrno(errno, to);
      return false;
    }
  }
  SetLastError(winerr::kNone);
  return true;
}

}  // namespace

AtomicWriter::AtomicWriter(std::string_view name) {
  std::string target = ResolvePath(name);
  if (!target.empty() && FileDeniesWriting(target)) {
    refusal_ = winerr::kSharingViolation;
  } else {
    replacer_.emplace(std::move(target));
  }
  SetLastError(error());
}

bool AtomicWriter::write(std::string_view bytes) {
  bool written = ok() && replacer_->write(bytes);
  if (!written) SetLastError(error());
  return written;
}

bool AtomicWriter::commit() {
  bool committed = ok() && replacer_->commit();
  SetLastError(committed ? winerr::kNone : error());
  return committed;
}

bool WriteFileAtomic(std::string_view name, std::string_view bytes) {
  // The rename would replace a link rather than write through it; it is
  // refused all the same, as an append refuses it: in a folder shared with
  // other users, the program's files there are never what a link stands for.
  // One put there after this look is replaced, its target never written.
  if (KindAt(name) == EntryKind::kLink) {
    SetLastError(winerr::kStoppedOnSymlink);
    return false;
  }
  AtomicWriter writer(name);
  return writer.write(bytes) && writer.commit();
}

}  // namespace os

using namespace os;

int FErase(std::string_view name) {
  std::string native = ResolvePath(name);
  if (native.empty()) {
    SetLastError(winerr::kPathNotFound);
    return -1;
  }
  if (!freeToErase(native)) return -1;
  if (unlink(native.c_str()) != 0) {
    FailWithErrno(errno, native);
    return -1;
  }
  SetLastError(winerr::kNone);
  return 0;
}

int FRename(std::string_view oldName, std::string_view newName) {
  return renameFile(oldName, newName, false) ? 0 : -1;
}

bool FRenameReplacing(std::string_view oldName, std::string_view newName) {
  return renameFile(oldName, newName, true);
}

bool CopyFile(std::string_view source, std::string_view target) {
  int in = FOpen(source, kOpenRead | kShareDenyNone);
  if (in < 0) return false;
  AtomicWriter writer(target);
  int error = writer.ok() ? readAll(in, [&](const std::string& block) { return writer.write(block); })
                          : winerr::kNone;
  FClose(in);
  if (error == winerr::kNone && writer.commit()) return true;
  SetLastError(error != winerr::kNone ? error : writer.error());
  return false;
}

std::string MemoRead(std::string_view name) {
  const std::string native = ResolvePath(name);
  if (native.empty()) {
    SetLastError(winerr::kPathNotFound);
    return {};
  }
  // Opened without waiting: a pipe at the name would hold the open until
  // something wrote to it.
  const os::File file = os::File::Open(native, false);
  if (!file.valid()) {
    // A socket's open is refused with ENXIO; a folder, as an FOpen of it, with 5.
    const bool notAFile = file.error() == os::File::kNotRegular || file.error() == ENXIO;
    if (notAFile) SetLastError(winerr::kNotRegularFile);
    else FailWithErrno(file.error(), native);
    return {};
  }
  if (!TakeShareLocks(file.descriptor(), kOpenRead | kShareDenyNone)) {
    SetLastError(winerr::kSharingViolation);
    return {};
  }
  std::string whole;
  constexpr size_t kBlock = size_t{1} << 16;
  for (;;) {
    const size_t at = whole.size();
    whole.resize(at + kBlock);
    const int64_t got = file.readSomeAt(whole.data() + at, kBlock, int64_t(at));
    if (got < 0) {
      SetLastError(winerr::kReadFault);
      return {};
    }
    whole.resize(at + size_t(got));
    if (got < int64_t(kBlock)) break;  // the end of the file
  }
  SetLastError(winerr::kNone);
  return whole;
}

bool MemoWrit(std::string_view name, std::string_view bytes) { return WriteFileAtomic(name, bytes); }

}  // namespace rt
