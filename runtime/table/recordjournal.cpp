#include "runtime/table/recordjournal.h"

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

std::string JournalPath(const std::string& tablePath) {
  const std::filesystem::path table(tablePath);
  return (table.parent_path() / ("." + table.filename().string() + ".journal")).string();
}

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

// The journal `file` holds, when it is whole. A file longer than a whole
// journal of a record `recordLength` bytes long can be is not whole either,
// and is not read.
std::optional<JournalledWrite> ReadJournal(const os::File& file, int recordLength) {
  const int64_t size = file.size(), most = int64_t(kHeadSize) + 2 * (int64_t(recordLength) + 1) + 4;
  if (size < 0 || size > most) return std::nullopt;
  std::string bytes(size_t(size), '\0');
  if (!file.readAt(bytes.data(), bytes.size(), 0)) return std::nullopt;
  return ParseJournal(bytes);
}

void RemoveJournal(const std::string& path) {
  os::NoteDiskChange({os::DiskChange::Kind::kRemove, 0, path});
  ::unlink(path.c_str());
}

}  // namespace

bool CrossesPage(int64_t offset, size_t size) {
  return size > 0 && offset / kDiskPage != (offset + int64_t(size) - 1) / kDiskPage;
}

void JournalRecordWrite(const std::string& tablePath, int64_t offset, std::string_view old, std::string_view fresh) {
  const std::string path = JournalPath(tablePath);
  os::File file = os::File::Create(path);
  if (!file.valid()) Fail(gen::kWrite, "Record journal cannot be made", path, file.error());
  const std::string bytes = JournalBytes(offset, old, fresh);
  if (!file.writeAt(bytes.data(), bytes.size(), 0) || !file.sync() || !os::SyncFolder(FolderOf(path))) {
    const int error = file.error() != 0 ? file.error() : errno;
    RemoveJournal(path);
    Fail(gen::kWrite, "Record journal cannot be written", path, error);
  }
}

void DropRecordJournal(const std::string& tablePath) { RemoveJournal(JournalPath(tablePath)); }

std::optional<JournalledWrite> ReadRecordJournal(const std::string& tablePath, int recordLength) {
  const os::File file = os::File::Open(JournalPath(tablePath), false);
  return file.valid() ? ReadJournal(file, recordLength) : std::nullopt;
}

bool Torn(const JournalledWrite& write, std::string_view now) {
  if (now == write.fresh || now == write.old) return false;
  for (size_t from = 0; from < now.size();) {
    const int64_t pageEnd = ((write.offset + int64_t(from)) / kDiskPage + 1) * kDiskPage;
    const size_t to = std::min<size_t>(now.size(), size_t(pageEnd - write.offset));
    const std::string_view part = now.substr(from, to - from);
    if (part != std::string_view(write.old).substr(from, to - from) &&
        part != std::string_view(write.fresh).substr(from, to - from)) {
      return false;  // written by something else since
    }
    from = to;
  }
  return true;
}

bool RecoverTornRecord(os::File& table, const std::string& tablePath, int recordLength) {
  const std::string path = JournalPath(tablePath);
  const os::File file = os::File::Open(path, false);
  if (!file.valid()) return false;
  const std::optional<JournalledWrite> journal = ReadJournal(file, recordLength);
  bool torn = false;
  if (journal) {
    std::string now(journal->old.size(), '\0');
    torn = table.readAt(now.data(), now.size(), journal->offset) && Torn(*journal, now);
    // Synced before the journal goes: a power loss after that must find the record whole.
    if (torn && !(table.writeAt(journal->old.data(), journal->old.size(), journal->offset) && table.sync())) {
      Fail(gen::kWrite, "A record left half-written cannot be put back", tablePath, table.error());
    }
  }
  RemoveJournal(path);
  return torn;
}

}  // namespace rt::table
