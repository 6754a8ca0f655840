/*
 * Words the note about characters a field could not take as given, and shows it beside the field.
 * TellUnstorable() does nothing for an empty list; otherwise it shows the lines UnstorableLines()
 * builds.
 */
#include "library/controls/unstorable.h"

#include <algorithm>

#include "runtime/gui/controlnote.h"

namespace controls {

std::vector<std::string> UnstorableLines(const std::vector<rt::UnstorableCharacter>& changed, bool pasted,
                                         bool masked) {
  std::vector<std::string> lines = {"This field cannot hold every character given: the program keeps its text in "
                                    "Windows-1252."};
  // Returns before the loop, so no character of a masked field reaches the text.
  if (masked) {
    lines.push_back(pasted ? "Nothing was pasted." : "A character typed was not put in.");
    return lines;
  }
  std::vector<rt::UnstorableCharacter> told;
  bool refused = false;
  for (const rt::UnstorableCharacter& c : changed) {
    // A character repeated in the input is told once: two equal entries give one line.
    if (std::find(told.begin(), told.end(), c) != told.end()) continue;
    told.push_back(c);
    // A plain of 0 means there is no substitute; one such entry is enough to add the closing
    // refusal line.
    refused = refused || c.plain == 0;
    lines.push_back(c.plain ? rt::CharacterName(c) + " was put in as " + std::string(1, c.plain) + "."
                            : "The character " + rt::CharacterName(c) + " cannot be put in.");
  }
  if (refused) lines.push_back(pasted ? "Nothing was pasted." : "It was not typed.");
  return lines;
}

void TellUnstorable(rt::gui::Window& field, const std::vector<rt::UnstorableCharacter>& changed, bool pasted,
                    bool masked) {
  if (changed.empty()) return;
  rt::gui::ShowControlNote(field, UnstorableLines(changed, pasted, masked));
}

}  // namespace controls
