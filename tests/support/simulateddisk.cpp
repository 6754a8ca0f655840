/*
 * Rebuilds a real folder as a power loss could leave it. The constructor copies the folder's files
 * into memory and registers for disk changes; record() then queues writes and truncates per file
 * until a sync applies them to the synced bytes. Names are tracked apart from contents and become
 * lasting at a folder sync. When the armed cut is reached, or cutNow is called, losePower() writes
 * the folder again from the synced names and what kept() chooses for each file, and ends the
 * process.
 */
#include "tests/support/simulateddisk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace rt::testing {
namespace {

constexpr int64_t kPageSize = 4096;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes `bytes` as the whole file `path`, past every recorder.
void PutFile(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // Exits with a code other than kPowerLostExit, so a folder that could not be rebuilt is not
  // taken for a simulated power loss.
  if (fd < 0) _exit(2);
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) _exit(2);
    done += size_t(n);
  }
  ::close(fd);
}

}  // namespace

const char* PowerLossName(PowerLoss loss) {
  switch (loss) {
    case PowerLoss::kAllUnsynced: return "every unsynced write lost";
    case PowerLoss::kPrefix: return "a prefix of each file's writes kept";
    case PowerLoss::kRandomPages: return "random 4 KB pages kept";
    case PowerLoss::kPagesOutOfOrder: return "each 4 KB page kept as of a moment of its own";
  }
  return "";
}

SimulatedDisk::SimulatedDisk(std::string folder) : folder_(std::filesystem::absolute(folder).string()) {
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    if (!entry.is_regular_file()) continue;
    struct stat st {};
    ::stat(entry.path().c_str(), &st);
    // Writes and syncs are looked up by inode and names by path; the id joins the two and stays
    // the same through a rename.
    int id = nextId_++;
    idOfInode_[st.st_ino] = id;
    files_[id].synced = Contents(entry.path().string());
    names_[entry.path().string()] = id;
  }
  syncedNames_ = names_;
  os::RecordDiskChanges(this);
}

SimulatedDisk::~SimulatedDisk() { os::RecordDiskChanges(nullptr); }

// Arms the cut without making it. The loss and the random generator are shared with cutBeforeSync,
// so if both are armed the later call's loss and seed hold for whichever cut comes first.
void SimulatedDisk::cutBefore(int at, PowerLoss loss, unsigned seed) {
  cutAt_ = at;
  loss_ = loss;
  random_.seed(seed);
}

void SimulatedDisk::cutBeforeSync(int sync, PowerLoss loss, unsigned seed) {
  cutAtSync_ = sync;
  loss_ = loss;
  random_.seed(seed);
}

void SimulatedDisk::cutNow(PowerLoss loss, unsigned seed) {
  cutBefore(changes_, loss, seed);
  losePower();
}

bool SimulatedDisk::inFolder(std::string_view path) const {
  std::string absolute = std::filesystem::absolute(std::string(path)).lexically_normal().string();
  // Direct children of the folder match; a file in a subfolder does not.
  return std::filesystem::path(absolute).parent_path() == std::filesystem::path(folder_).lexically_normal();
}

void SimulatedDisk::record(const os::DiskChange& c) {
  using Kind = os::DiskChange::Kind;
  // A folder sync is matched by its own path, a change of name by the parent of its path, and a
  // change of contents by an inode already known.
  const bool mine = c.kind == Kind::kSyncFolder ? std::filesystem::path(std::string(c.path)).lexically_normal() ==
                                                      std::filesystem::path(folder_).lexically_normal()
                    : c.kind == Kind::kCreate || c.kind == Kind::kRename || c.kind == Kind::kRemove
                        ? inFolder(c.path)
                        : idOfInode_.count(c.file) > 0;
  if (!mine) return;
  const bool sync = c.kind == Kind::kSync || c.kind == Kind::kSyncFolder;
  // Tested before the change is counted or stored, so the change at the cut is itself lost. With
  // cutBeforeSync(1), the first sync finds syncs_ at 0 and passes; the second finds 1 and the
  // power goes.
  if (changes_ == cutAt_ || (sync && syncs_ == cutAtSync_)) losePower();
  ++changes_;
  switch (c.kind) {
    case Kind::kWrite:
      files_[idOfInode_[c.file]].unsynced.push_back({false, c.offset, std::string(c.bytes)});
      break;
    case Kind::kTruncate:
      files_[idOfInode_[c.file]].unsynced.push_back({true, c.offset, {}});
      break;
    // Makes the contents last, but not the name: that waits for kSyncFolder.
    case Kind::kSync: {
      ++syncs_;
      FileState& f = files_[idOfInode_[c.file]];
      for (const Change& change : f.unsynced) Apply(f.synced, change);
      f.unsynced.clear();
      break;
    }
    case Kind::kCreate: {
      int id = nextId_++;
      idOfInode_[c.file] = id;  // a number the system gave again names a new file
      names_[std::string(c.path)] = id;
      break;
    }
    case Kind::kRename: {
      auto from = names_.find(std::string(c.from));
      // A source name that is not tracked leaves the names as they are, though the change has been
      // counted.
      if (from == names_.end()) break;
      int id = from->second;
      names_.erase(from);
      // Takes the name from the file that had it. That file's state stays in files_, because
      // syncedNames_ may still point to it until the folder is synced.
      names_[std::string(c.path)] = id;
      break;
    }
    case Kind::kRemove:
      names_.erase(std::string(c.path));
      break;
    case Kind::kSyncFolder:
      ++syncs_;
      syncedNames_ = names_;
      break;
  }
}

void SimulatedDisk::Apply(std::string& bytes, const Change& change) {
  if (change.truncate) {
    bytes.resize(size_t(change.offset), '\0');
    return;
  }
  size_t end = size_t(change.offset) + change.bytes.size();
  // A write past the end fills the gap with zeros: one at 8192 in a file of 4096 bytes leaves
  // zeros from 4096 to 8191.
  if (bytes.size() < end) bytes.resize(end, '\0');
  bytes.replace(size_t(change.offset), change.bytes.size(), change.bytes);
}

std::string SimulatedDisk::kept(const FileState& f) {
  std::string bytes = f.synced;
  switch (loss_) {
    case PowerLoss::kAllUnsynced: break;
    case PowerLoss::kPrefix: {
      // Both ends are possible, from no change kept to all of them, and each file draws its own
      // count.
      size_t count = std::uniform_int_distribution<size_t>(0, f.unsynced.size())(random_);
      for (size_t i = 0; i < count; ++i) Apply(bytes, f.unsynced[i]);
      break;
    }
    case PowerLoss::kRandomPages: {
      std::string now = f.synced;
      for (const Change& change : f.unsynced) Apply(now, change);
      if (now == bytes) break;
      const std::string& longer = now.size() > bytes.size() ? now : bytes;
      std::string mixed = longer;
      for (size_t page = 0; page * kPageSize < longer.size(); ++page) {
        const std::string& from = random_() % 2 ? now : bytes;
        size_t at = page * kPageSize, n = size_t(std::min<int64_t>(kPageSize, int64_t(longer.size() - at)));
        std::string part = at < from.size() ? from.substr(at, n) : std::string();
        part.resize(n, '\0');  // a page the file did not reach yet reads as zeros
        mixed.replace(at, n, part);
      }
      // The length is drawn apart from the pages, so a file that grew from 4 pages to 6 may keep 6
      // with zeros in the last two, or 4 with new bytes in the first ones.
      mixed.resize(random_() % 2 ? now.size() : bytes.size());
      bytes = mixed;
      break;
    }
    case PowerLoss::kPagesOutOfOrder: bytes = pagesOfTheirOwnMoments(f); break;
  }
  return bytes;
}

// Moment m is the file after its first m unsynced changes: the system may
// have written each page out at any of them, and the length at another.
std::string SimulatedDisk::pagesOfTheirOwnMoments(const FileState& f) {
  // Two unsynced changes give three moments: 0 as synced, 1 after the first, 2 after both.
  const size_t moments = f.unsynced.size() + 1;
  size_t length = f.synced.size(), longest = length;
  for (const Change& change : f.unsynced) {
    // Replays the lengths alone, to find the longest the file ever was; a later truncate must not
    // hide pages that an earlier moment had.
    length = change.truncate ? size_t(change.offset) : std::max(length, change.offset + change.bytes.size());
    longest = std::max(longest, length);
  }
  std::uniform_int_distribution<size_t> anyMoment(0, moments - 1);
  const size_t lengthMoment = anyMoment(random_);
  // Sorted by moment, so one replay of the changes serves every page. With "r" written to page 1
  // of "aa" and then "c" to page 0, drawing moment 2 for page 0 and 0 for page 1 gives "ca".
  std::multimap<size_t, size_t> pagesByMoment;
  for (size_t page = 0; page * kPageSize < longest; ++page) pagesByMoment.emplace(anyMoment(random_), page);
  std::string kept(longest, '\0');  // a page the file had not reached at its moment reads as zeros
  std::string now = f.synced;
  auto page = pagesByMoment.begin();
  for (size_t m = 0; m < moments; ++m) {
    if (m == lengthMoment) length = now.size();
    for (; page != pagesByMoment.end() && page->first == m; ++page) {
      const size_t at = page->second * kPageSize;
      // Copies as much of the page as the file held at that moment: of 5000 bytes, page 1 gets 904
      // and the rest stays zeros.
      if (at < now.size()) kept.replace(at, std::min<size_t>(kPageSize, now.size() - at), now, at, kPageSize);
    }
    if (m + 1 < moments) Apply(now, f.unsynced[m]);
  }
  kept.resize(length, '\0');
  return kept;
}

void SimulatedDisk::losePower() {
  os::RecordDiskChanges(nullptr);
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) std::filesystem::remove_all(entry.path());
  // The map's path order fixes the order of the random draws, so the same changes and seed give
  // the same result.
  for (const auto& [path, id] : syncedNames_) PutFile(path, kept(files_[id]));
  // Ends without running destructors or flushing streams, which could otherwise still write to the
  // rebuilt folder.
  _exit(kPowerLostExit);
}

}  // namespace rt::testing
