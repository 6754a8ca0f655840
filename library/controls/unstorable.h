#pragma once
// What the entry fields say of a character they cannot hold: the program
// keeps its text in Windows-1252, as its tables and the files it sends do.
// A letter with a mark that no byte holds (a with a macron) goes in as its
// nearest letter a byte holds, and the user is told; a character without one
// (an arrow, a letter of another script) does not go in at all, and the user
// is told which. A masked field changes no character of its secret: it takes
// none no byte holds, and names none.

#include <string>
#include <vector>

#include "runtime/core/text.h"
#include "runtime/gui/window.h"

namespace controls {

// The lines that tell of `changed`: the character each one is and what
// became of it; `pasted` says it came without a key, where one without a
// plain letter refuses the whole paste; `masked` names no character.
std::vector<std::string> UnstorableLines(const std::vector<rt::UnstorableCharacter>& changed, bool pasted,
                                         bool masked = false);

// Tells the user of `changed` (nothing when empty) in a note beside `field`
// (rt::gui::ShowControlNote), at once: the note takes no key,
// so the keys typed after the character go on where they were typed, and it
// shows before the next key can take the user to another field.
void TellUnstorable(rt::gui::Window& field, const std::vector<rt::UnstorableCharacter>& changed, bool pasted = false,
                    bool masked = false);

}  // namespace controls
