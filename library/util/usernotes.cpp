/*
 * One process-wide slot, empty at first, joins the two functions: one swaps the writer in it, the
 * other calls a local copy.
 */
#include "library/util/usernotes.h"

#include "library/util/replaceable.h"

namespace util {
namespace {

using Writer = std::function<void(const std::string&)>;

Replaceable<Writer>& Installed() {
  static Replaceable<Writer> writer{Writer()};
  return writer;
}

}  // namespace

void UserNote(const std::string& note) {
  Writer writer = Installed().get();
  if (writer) writer(note);
}

Writer SetUserNoteWriter(Writer writer) { return Installed().set(std::move(writer)); }

}  // namespace util
