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

struct Journal {
  int64_t offset = 0;
  std::string old, fresh;
};

// The journal in `bytes`; false when it is not whole (a power loss came before it was synced).
bool ParseJournal(const std::string& bytes, Journal& journal) {
  if (bytes.size() < kHeadSize + 4 || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin())) return false;
  const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = U32(head + 12);
  if (bytes.size() != kHeadSize + 2 * uint64_t(size) + 4) return false;
  if (U32(head + bytes.size() - 4) != Checksum(std::string_view(bytes).substr(0, bytes.size() - 4))) return false;
  journal.offset = int64_t(U32(head + 4)) | int64_t(U32(head + 8)) << 32;
  journal.old = bytes.substr(kHeadSize, size);
  journal.fresh = bytes.substr(kHeadSize + size, size);
  return true;
}

// Whether `now` holds each page's part of the record from one image or the
// other, and not all from the new one: the write began and did not finish.
bool Torn(const Journal& journal, const std::string& now) {
  if (now == journal.fresh || now == journal.old) return false;
  for (size_t from = 0; from < now.size();) {
    const size_t to = std::min<size_t>(now.size(), size_t((journal.offset + int64_t(from)) / kDiskPage + 1) * kDiskPage -
                                                       size_t(journal.offset));
    const std::string_view part = std::string_view(now).substr(from, to - from);
    if (part != std::string_view(journal.old).substr(from, to - from) &&
        part != std::string_view(journal.fresh).substr(from, to - from)) {
      return false;  // written by something else since
    }
    from = to;
  }
  return true;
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
  if (file.error() == EEXIST) {  // one whose write finished, and a power loss took its removal back
    RemoveJournal(path);
    file = os::File::Create(path);
  }
  const std::string bytes = JournalBytes(offset, old, fresh);
  if (!file.valid() || !file.writeAt(bytes.data(), bytes.size(), 0) || !file.sync() || !os::SyncFolder(FolderOf(path))) {
    const int error = file.error() != 0 ? file.error() : errno;
    RemoveJournal(path);
    Fail(gen::kWrite, "Record journal cannot be written", path, error);
  }
}

void DropRecordJournal(const std::string& tablePath) { RemoveJournal(JournalPath(tablePath)); }

bool RecoverTornRecord(os::File& table, const std::string& tablePath) {
  const std::string path = JournalPath(tablePath);
  os::File file = os::File::Open(path, false);
  if (!file.valid()) return false;
  std::string bytes(size_t(std::max<int64_t>(file.size(), 0)), '\0');
  Journal journal;
  bool torn = false;
  if (file.readAt(bytes.data(), bytes.size(), 0) && ParseJournal(bytes, journal)) {
    std::string now(journal.old.size(), '\0');
    torn = table.readAt(now.data(), now.size(), journal.offset) && Torn(journal, now);
    if (torn && !(table.writeAt(journal.old.data(), journal.old.size(), journal.offset) && table.sync())) {
      Fail(gen::kWrite, "A record a power loss left half-written cannot be put back", tablePath, table.error());
    }
  }
  RemoveJournal(path);
  return torn;
}

}  // namespace rt::table
