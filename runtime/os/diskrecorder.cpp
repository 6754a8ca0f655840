/*
 * Keeps one recorder pointer for the process and passes reported changes to it, doing nothing
 * while it is null.
 */
#include "runtime/os/diskrecorder.h"

#include <sys/stat.h>

#include <atomic>

namespace rt::os {
namespace {

// Not owned: the recorder must stay alive while it is set.
std::atomic<DiskRecorder*> gRecorder{nullptr};

}  // namespace

void RecordDiskChanges(DiskRecorder* recorder) { gRecorder = recorder; }

bool RecordingDiskChanges() { return gRecorder.load(std::memory_order_relaxed) != nullptr; }

void NoteDiskChange(const DiskChange& change) {
  if (DiskRecorder* recorder = gRecorder.load(std::memory_order_relaxed)) recorder->record(change);
}

uint64_t FileId(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? uint64_t(st.st_ino) : 0;
}

}  // namespace rt::os
