#include "library/controls/unstorable.h"

#include <algorithm>
#include <utility>

#include "library/util/prompts.h"
#include "runtime/gui/bridge/eventqueue.h"

namespace controls {
namespace {

// What waits to be told in this thread, and whether any of it was pasted.
struct Untold {
  std::vector<rt::UnstorableCharacter> changed;
  bool pasted = false;
};
thread_local Untold tUntold;

bool TypedKeysWait() {
  const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
  return queue && queue->typedAhead.load() > 0;
}

}  // namespace

std::vector<std::string> UnstorableLines(const std::vector<rt::UnstorableCharacter>& changed, bool pasted) {
  std::vector<std::string> lines = {"This field cannot hold every character given: the program keeps its text in "
                                    "Windows-1252."};
  std::vector<rt::UnstorableCharacter> told;
  bool refused = false;
  for (const rt::UnstorableCharacter& c : changed) {
    if (std::find(told.begin(), told.end(), c) != told.end()) continue;
    told.push_back(c);
    refused = refused || c.plain == 0;
    lines.push_back(c.plain ? rt::CharacterName(c) + " was put in as " + std::string(1, c.plain) + "."
                            : "The character " + rt::CharacterName(c) + " cannot be put in.");
  }
  if (refused) lines.push_back(pasted ? "Nothing was pasted." : "It was not typed.");
  return lines;
}

void TellUnstorable(const std::vector<rt::UnstorableCharacter>& changed, bool pasted,
                    const std::function<void()>& beforeBox) {
  tUntold.changed.insert(tUntold.changed.end(), changed.begin(), changed.end());
  tUntold.pasted = tUntold.pasted || (pasted && !changed.empty());
  if (tUntold.changed.empty() || TypedKeysWait()) return;
  const Untold untold = std::exchange(tUntold, {});
  if (beforeBox) beforeBox();
  util::Message(UnstorableLines(untold.changed, untold.pasted));
}

}  // namespace controls
