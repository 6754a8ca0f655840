/*
 * Keeps one process-wide list of open edits behind a mutex and hands out copies, so a caller can
 * run an entry's callbacks without holding the lock.
 */
#include "library/window/openedits.h"

#include <algorithm>
#include <mutex>

namespace window {
namespace {

std::mutex gMutex;
std::vector<OpenEditEntry> gEdits;
int gNextId = 0;

}  // namespace

int RegisterOpenEdit(OpenEdit edit) {
  std::lock_guard lock(gMutex);
  // Ids count up from 1.
  gEdits.push_back({++gNextId, std::move(edit)});
  return gNextId;
}

void UnregisterOpenEdit(int id) {
  std::lock_guard lock(gMutex);
  std::erase_if(gEdits, [id](const OpenEditEntry& entry) { return entry.id == id; });
}

std::vector<OpenEditEntry> OpenEdits() {
  std::lock_guard lock(gMutex);
  return gEdits;
}

}  // namespace window
