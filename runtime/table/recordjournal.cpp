#include "runtime/table/recordjournal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "runtime/os/diskrecorder.h"
#include "runtime/table/checksum.h"
#include "runtime/table/littleendian.h"
#include "runtime/table/tablefault.h"

namespace rt::table {
namespace {

constexpr int64_t kDiskPage = 4096;
constexpr char kMagic[4] = {'R', 'E', 'C', 'J'};
constexpr size_t kHeadSize = 16;  // magic, offset (8), image size (4)
// A whole journal of any table is at most this long: a record is at most
// 65,535 bytes, and an image may carry the end mark after it.
constexpr int64_t kLongestJournal = int64_t(kHeadSize) + 2 * (65535 + 1) + 4;

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// "RECJ", the offset, the image size, the old image, the new one, the checksum of all before it.
std::string JournalBytes(int64_t offset, std::string_view old, std::string_view fresh) {
  std::string bytes(kHeadSize, '\0');
  auto* head = reinterpret_cast<unsigned char*>(bytes.data());
  std::copy(std::begin(kMagic), std::end(kMagic), bytes.begin());
  PutU32(head + 4, uint32_t(offset));
  PutU32(head + 8, uint32_t(uint64_t(offset) >> 32));
  PutU32(head + 12, uint32_t(old.size()));
  bytes.append(old).append(fresh);
  unsigned char sum[4];
  PutU32(sum, Checksum(bytes));
  return bytes.append(reinterpret_cast<const char*>(sum), sizeof sum);
}

// The journal in `bytes`, when it is whole (a power loss before it was synced may have cut it).
std::optional<JournalledWrite> ParseJournal(const std::string& bytes) {
  if (bytes.size() < kHeadSize + 4 || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin())) {
    return std::nullopt;
  }
  const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = U32(head + 12);
  if (bytes.size() != kHeadSize + 2 * uint64_t(size) + 4) return std::nullopt;
  const std::string_view summed = std::string_view(bytes).substr(0, bytes.size() - 4);
  if (U32(head + bytes.size() - 4) != Checksum(summed)) return std::nullopt;
  return JournalledWrite{int64_t(U32(head + 4)) | int64_t(U32(head + 8)) << 32, bytes.substr(kHeadSize, size),
                         bytes.substr(kHeadSize + size, size)};
}

// The journal `file` holds. A file longer than a whole journal of any table
// can be is not whole either, and is not read; one of another table's longer
// records is read whole, so that it is told from one cut short.
FoundJournal ReadJournal(const os::File& file) {
  using Kind = FoundJournal::Kind;
  const int64_t size = file.size();
  if (size < 0) return {Kind::kUnreadable, {}, errno, file.path()};
  if (size > kLongestJournal) return {Kind::kCutShort};
  std::string bytes(size_t(size), '\0');
  const int64_t got = file.readSomeAt(bytes.data(), bytes.size(), 0);
  if (got != size) return {Kind::kUnreadable, {}, got < 0 ? errno : EIO, file.path()};
  std::optional<JournalledWrite> write = ParseJournal(bytes);
  if (!write) return {Kind::kCutShort};
  return {Kind::kWhole, *std::move(write)};
}

void RemoveJournal(const std::string& path) {
  os::NoteDiskChange({os::DiskChange::Kind::kRemove, 0, path});
  ::unlink(path.c_str());
}

// Gives the journal the table's group and permission bits: whoever may
// write the table may read the journal and put its record back. Where the
// system refuses either (a writer in no group of the table's, a share whose
// files show a fixed owner), the journal stays as it was made: its write goes on.
void ShareLikeTheTable(os::File& journal, const std::string& tablePath) {
  struct stat table {};
  if (::stat(tablePath.c_str(), &table) != 0) return;
  journal.setGroup(table.st_gid);
  journal.setMode(table.st_mode & 0777);
}

}  // namespace

std::string RecordJournalPath(const std::string& tablePath) {
  const std::filesystem::path table(tablePath);
  return (table.parent_path() / ("." + table.filename().string() + ".journal")).string();
}

bool CrossesPage(int64_t offset, size_t size) {
  return size > 0 && offset / kDiskPage != (offset + int64_t(size) - 1) / kDiskPage;
}

void JournalRecordWrite(const std::string& tablePath, int64_t offset, std::string_view old, std::string_view fresh) {
  const std::string path = RecordJournalPath(tablePath);
  os::File file = os::File::Create(path);
  if (!file.valid()) Fail(gen::kWrite, "Record journal cannot be made", path, file.error());
  const std::string bytes = JournalBytes(offset, old, fresh);
  ShareLikeTheTable(file, tablePath);
  int error = 0;
  if (!file.writeAt(bytes.data(), bytes.size(), 0) || !file.sync()) {
    error = file.error();
  } else if (!os::SyncFolder(FolderOf(path))) {
    error = errno;
  }
  if (error != 0) {
    RemoveJournal(path);
    Fail(gen::kWrite, "Record journal cannot be written", path, error);
  }
}

void DropRecordJournal(const std::string& tablePath) { RemoveJournal(RecordJournalPath(tablePath)); }

bool SomethingAt(const std::string& journalPath) {
  struct stat there {};
  return ::lstat(journalPath.c_str(), &there) == 0 || errno != ENOENT;
}

FoundJournal FindRecordJournal(const std::string& journalPath) {
  using Kind = FoundJournal::Kind;
  // Opened first, never following a link: a link put at the name after a look would be followed.
  const os::File file = os::File::Open(journalPath, false, false);
  if (file.valid()) return ReadJournal(file);
  const int error = file.error();
  if (error == ENOENT) return {};
  if (error == os::File::kNotRegular || error == EISDIR || error == ELOOP) return {Kind::kNotAFile};
  // A file this user may not read, or a folder it may not search.
  struct stat there {};
  if (::lstat(journalPath.c_str(), &there) != 0) {
    if (errno == ENOENT) return {};  // gone since
    return {Kind::kUnreadable, {}, errno, FolderOf(journalPath)};
  }
  if (!S_ISREG(there.st_mode)) return {Kind::kNotAFile};
  // Empty, it holds no journal: a live writer's, made but not yet given the table's mode.
  if (there.st_size == 0) return {Kind::kCutShort};
  return {Kind::kUnreadable, {}, error, journalPath};
}

bool RemoveRecordJournal(const std::string& journalPath) {
  os::NoteDiskChange({os::DiskChange::Kind::kRemove, 0, journalPath});
  struct stat there {};
  if (::lstat(journalPath.c_str(), &there) != 0) return errno == ENOENT;
  return (S_ISDIR(there.st_mode) ? ::rmdir(journalPath.c_str()) : ::unlink(journalPath.c_str())) == 0;
}

std::string StaleJournalPath(const std::string& tablePath) {
  const std::filesystem::path table(tablePath);
  return (table.parent_path() / ("." + table.filename().string() + ".stale-journal-of-another-table")).string();
}

bool SetJournalAside(const std::string& journalPath, const std::string& stalePath) {
  os::NoteDiskChange({os::DiskChange::Kind::kRename, 0, stalePath, journalPath});
  if (os::TakeInjectedFault(stalePath, os::IoStep::Rename)) {
    errno = ENOSPC;  // as every step of the seam fails
    return false;
  }
  return ::rename(journalPath.c_str(), stalePath.c_str()) == 0;
}

std::string RealTablePath(const std::string& tablePath) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(tablePath, error);
  return error ? tablePath : real.string();
}

bool Torn(const JournalledWrite& write, std::string_view now) {
  const std::string_view old = std::string_view(write.old).substr(0, now.size()),
                         fresh = std::string_view(write.fresh).substr(0, now.size());
  if (now == fresh || now == old) return false;
  for (size_t from = 0; from < now.size();) {
    const int64_t pageEnd = ((write.offset + int64_t(from)) / kDiskPage + 1) * kDiskPage;
    const size_t to = std::min<size_t>(now.size(), size_t(pageEnd - write.offset));
    const std::string_view part = now.substr(from, to - from);
    if (part != old.substr(from, to - from) && part != fresh.substr(from, to - from)) {
      return false;  // written by something else since
    }
    from = to;
  }
  return true;
}

}  // namespace rt::table
