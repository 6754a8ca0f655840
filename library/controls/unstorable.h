#pragma once
// What the entry fields say of a character they cannot hold: the program
// keeps its text in Windows-1252, as its tables and the files it sends do.
// A letter with a mark that no byte holds (a with a macron) goes in as its
// plain letter, and the user is told; a character without one (an arrow, a
// letter of another script) does not go in at all, and the user is told which.

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/text.h"

namespace controls {

// The lines of the box that tells of `changed`: the character each one is
// and what became of it; `pasted` says it came from the clipboard, where one
// without a plain letter refuses the whole paste.
std::vector<std::string> UnstorableLines(const std::vector<rt::UnstorableCharacter>& changed, bool pasted);

// Tells the user of `changed` (util::Message) once no key the user typed
// waits for the running thread any more: a box shown sooner would take the
// keys typed after the character. Until then what there is to tell waits,
// and every later call (an empty `changed` too) adds to it or tells it.
// `beforeBox`, when given, runs just before the box shows (a field shows
// its text as it now stands, and notes its caret).
void TellUnstorable(const std::vector<rt::UnstorableCharacter>& changed, bool pasted = false,
                    const std::function<void()>& beforeBox = {});

}  // namespace controls
