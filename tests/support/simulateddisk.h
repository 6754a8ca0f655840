#pragma once
// A power loss for the tests, in the manner of a crash-test file layer: the
// disk under one folder is recorded change by change (os::DiskRecorder), and
// at a chosen change the power goes. The folder then holds what a disk may
// keep: every synced byte, and of what was not synced none, a prefix of each
// file's writes, a random choice of its 4 KB pages, or each 4 KB page as it
// stood at a moment of its own (so a later write may be kept while an earlier
// one on another page is lost, and a write across two pages kept in one of
// them only), with the file's length of yet another moment; a created,
// renamed or removed name only once its folder was synced. Then the process
// ends, as everything does at a power loss, with kPowerLostExit.

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "runtime/os/diskrecorder.h"

namespace rt::testing {

constexpr int kPowerLostExit = 87;

enum class PowerLoss { kAllUnsynced, kPrefix, kRandomPages, kPagesOutOfOrder };
const char* PowerLossName(PowerLoss loss);

class SimulatedDisk : public os::DiskRecorder {
 public:
  // Takes what `folder` holds now as synced and records every change made
  // to it from now on, until destroyed.
  explicit SimulatedDisk(std::string folder);
  ~SimulatedDisk() override;
  SimulatedDisk(const SimulatedDisk&) = delete;
  SimulatedDisk& operator=(const SimulatedDisk&) = delete;

  // The power goes just before change number `at` (from 0), losing what
  // `loss` says; `seed` picks the parts kept.
  void cutBefore(int at, PowerLoss loss, unsigned seed);
  // The power goes just before sync number `sync` (from 0; files' and
  // folders' syncs counted alike), when all since the last sync waits.
  void cutBeforeSync(int sync, PowerLoss loss, unsigned seed);
  // The power goes now, losing what `loss` says.
  [[noreturn]] void cutNow(PowerLoss loss, unsigned seed);
  // Changes recorded so far, and syncs among them.
  int changes() const { return changes_; }
  int syncs() const { return syncs_; }

  void record(const os::DiskChange& change) override;

 private:
  struct Change {
    bool truncate;
    int64_t offset;  // the new length of a truncate
    std::string bytes;
  };
  struct FileState {
    std::string synced;
    std::vector<Change> unsynced;
  };

  bool inFolder(std::string_view path) const;
  [[noreturn]] void losePower();
  // What file `id` holds on the disk after the power loss.
  std::string kept(const FileState& file);
  static void Apply(std::string& bytes, const Change& change);
  // kPagesOutOfOrder: each page of `file` as some moment since its last sync left it.
  std::string pagesOfTheirOwnMoments(const FileState& file);

  std::string folder_;
  std::map<uint64_t, int> idOfInode_;  // inodes of the folder's files now
  std::map<int, FileState> files_;
  std::map<std::string, int> names_;        // the names now
  std::map<std::string, int> syncedNames_;  // the names on the disk
  int nextId_ = 0;
  int changes_ = 0, syncs_ = 0;
  int cutAt_ = -1;
  int cutAtSync_ = -1;
  PowerLoss loss_ = PowerLoss::kAllUnsynced;
  std::mt19937 random_;
};

}  // namespace rt::testing
