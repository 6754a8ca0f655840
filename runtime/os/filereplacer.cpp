#include "runtime/os/filereplacer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "runtime/os/diskrecorder.h"
#include "runtime/os/errorcodes.h"
#include "runtime/os/file.h"

namespace rt::os {
namespace {

std::atomic<unsigned> gTemporaryCounter{0};
// Names tried before giving up on a folder full of leftovers.
constexpr int kTemporaryAttempts = 1000;

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string temporaryBeside(const std::string& target) {
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + name + "." + std::to_string(getpid()) + "." +
         std::to_string(gTemporaryCounter.fetch_add(1)) + ".tmp";
}

// Whether the tests' fault seam fails this step; errno then says what a full disk would.
bool Injected(const std::string& target, IoStep step) {
  if (!TakeInjectedFault(target, step)) return false;
  errno = ENOSPC;
  return true;
}

}  // namespace

FileReplacer::FileReplacer(std::string nativePath, Target target)
    : target_(std::move(nativePath)), replace_(target == Target::kReplace) {
  if (target_.empty()) {
    fail(ReplaceFailure::Step::kCreate, ENOTDIR);
    return;
  }
  mode_t mode = 0666;  // a new file: the umask decides
  struct stat st;
  bool replacing = replace_ && stat(target_.c_str(), &st) == 0;
  if (replacing) {
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) {
      fail(ReplaceFailure::Step::kCreate, EACCES);  // a folder, or the read-only attribute
      return;
    }
    mode = st.st_mode & 07777;
  }
  // A name taken already (left by a crashed writer of an earlier process with
  // this id) moves on to the next one.
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary_ = temporaryBeside(target_);
    fd_ = open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ >= 0 && RecordingDiskChanges()) NoteDiskChange({DiskChange::Kind::kCreate, FileId(fd_), temporary_});
  if (fd_ < 0) {
    // O_CREAT fails with ENOENT only when the folder is missing.
    fail(ReplaceFailure::Step::kCreate, errno == ENOENT ? ENOTDIR : errno);
    return;
  }
  if (replacing && fchmod(fd_, mode) != 0) fail(ReplaceFailure::Step::kCreate, errno);
}

FileReplacer::~FileReplacer() {
  if (fd_ >= 0) {
    close(fd_);
    removeTemporary();
  }
}

void FileReplacer::removeTemporary() {
  NoteDiskChange({DiskChange::Kind::kRemove, 0, temporary_});
  unlink(temporary_.c_str());
}

void FileReplacer::fail(ReplaceFailure::Step step, int errnoValue) {
  failure_ = {step, ErrorFromErrno(errnoValue), errnoValue};
  if (failure_.code == 0) failure_.code = winerr::kGeneralFailure;
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
    removeTemporary();
  }
}

bool FileReplacer::write(std::string_view bytes) {
  if (!ok() || bytes.empty()) return ok();
  if (auto fault = TakeInjectedFault(target_, IoStep::GrowingWrite)) {
    if (fault == IoFault::Crash) std::_Exit(kCrashExit);
    if (fault == IoFault::ShortWrite) (void)::write(fd_, bytes.data(), bytes.size() / 2);
    fail(ReplaceFailure::Step::kWrite, ENOSPC);
    return false;
  }
  if (RecordingDiskChanges()) {
    NoteDiskChange({DiskChange::Kind::kWrite, FileId(fd_), temporary_, {}, int64_t(lseek(fd_, 0, SEEK_CUR)), bytes});
  }
  while (ok() && !bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail(ReplaceFailure::Step::kWrite, n < 0 ? errno : ENOSPC);
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return ok();
}

bool FileReplacer::commit() {
  if (!ok()) return false;
  SyncBatch* batch = SyncBatch::Open();
  if (!batch && RecordingDiskChanges()) NoteDiskChange({DiskChange::Kind::kSync, FileId(fd_), temporary_});
  if (!batch && (Injected(target_, IoStep::Sync) || fsync(fd_) != 0)) {
    fail(ReplaceFailure::Step::kWrite, errno);
    return false;
  }
  int fd = fd_;
  fd_ = -1;
  unsigned flags = replace_ ? 0 : RENAME_NOREPLACE;
  if (RecordingDiskChanges()) NoteDiskChange({DiskChange::Kind::kRename, 0, target_, temporary_});
  if (close(fd) != 0 || Injected(target_, IoStep::Rename) ||
      renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), flags) != 0) {
    const int error = errno;
    failure_ = {ReplaceFailure::Step::kWrite, ErrorFromErrno(error), error};
    removeTemporary();
    return false;
  }
  if (batch) {
    batch->defer(target_);
  } else {
    SyncFolder(folderOf(target_));  // makes the rename durable; a failure here loses nothing already written
  }
  return true;
}

namespace {

thread_local SyncBatch* gOpenBatch = nullptr;

// Writes `path`'s dirty pages out: `flags` start it, or wait for it too. The
// data of every file written and waited for first, the syncs that follow find
// their files' changes in one journal commit instead of one commit each.
void writeOut(const std::string& path, unsigned flags) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // the sync that follows tells
  sync_file_range(fd, 0, 0, flags);
  close(fd);
}

// The errno of syncing `path` (a file, or a folder), 0 when it is on the disk.
// A file gone meanwhile (erased or renamed; its folder is synced) needs nothing.
int syncPath(const std::string& path, int flags) {
  if (Injected(path, IoStep::Sync)) return ENOSPC;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return errno == ENOENT ? 0 : errno;
  if (RecordingDiskChanges()) {
    const bool folder = flags & O_DIRECTORY;
    NoteDiskChange({folder ? DiskChange::Kind::kSyncFolder : DiskChange::Kind::kSync, folder ? 0 : FileId(fd), path});
  }
  int error = ((flags & O_DIRECTORY) ? fsync(fd) : fdatasync(fd)) == 0 ? 0 : errno;
  close(fd);
  return error;
}

}  // namespace

SyncBatch::SyncBatch() : outer_(gOpenBatch) {
  if (!outer_) gOpenBatch = this;
}

SyncBatch::~SyncBatch() {
  if (outer_) return;
  commit();
  gOpenBatch = nullptr;
}

SyncBatch* SyncBatch::Open() { return gOpenBatch; }

void SyncBatch::defer(const std::string& path) {
  files_.push_back(path);
  folders_.insert(folderOf(path));
}

ReplaceFailure SyncBatch::commit(std::string* failedPath) {
  ReplaceFailure failure;
  auto note = [&](const std::string& path, int error) {
    if (error == 0 || failure) return;
    failure = {ReplaceFailure::Step::kWrite, ErrorFromErrno(error), error};
    if (failure.code == 0) failure.code = winerr::kGeneralFailure;
    if (failedPath) *failedPath = path;
  };
  if (outer_) return failure;
  for (const std::string& file : files_) writeOut(file, SYNC_FILE_RANGE_WRITE);
  for (const std::string& file : files_)
    writeOut(file, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  for (const std::string& file : files_) note(file, syncPath(file, 0));
  for (const std::string& folder : folders_) note(folder, syncPath(folder, O_DIRECTORY));
  files_.clear();
  folders_.clear();
  return failure;
}

namespace {

ReplaceFailure writeWhole(const std::string& nativePath, std::string_view bytes, FileReplacer::Target target) {
  FileReplacer replacer(nativePath, target);
  if (replacer.write(bytes)) replacer.commit();
  return replacer.failure();
}

}  // namespace

ReplaceFailure ReplaceWholeFile(const std::string& nativePath, std::string_view bytes) {
  return writeWhole(nativePath, bytes, FileReplacer::Target::kReplace);
}

ReplaceFailure WriteNewFile(const std::string& nativePath, std::string_view bytes) {
  return writeWhole(nativePath, bytes, FileReplacer::Target::kNew);
}

void RemoveLeftoverTemporaries(const std::string& nativePath) {
  const std::string folder = folderOf(nativePath);
  const size_t slash = nativePath.rfind('/');
  // ".NAME." then digits, ".", digits, ".tmp", as temporaryBeside names them.
  const std::string head = "." + nativePath.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!name.starts_with(head) || !name.ends_with(".tmp")) continue;
    std::string_view ids = name.substr(head.size(), name.size() - head.size() - 4);
    const size_t dot = ids.find('.');
    auto digits = [](std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; };
    if (dot == std::string_view::npos || !digits(ids.substr(0, dot)) || !digits(ids.substr(dot + 1))) continue;
    const std::string path = folder + "/" + std::string(name);
    NoteDiskChange({DiskChange::Kind::kRemove, 0, path});
    unlink(path.c_str());
  }
  closedir(dir);
}

}  // namespace rt::os
