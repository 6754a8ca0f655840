#pragma once
// The get base class's editing of a marked part of the text, done on the edit
// engine: the field passes its marking and shows the engine's buffer after.

#include <algorithm>
#include <string>
#include <string_view>

#include "library/controls/getvalue.h"
#include "runtime/core/get.h"
#include "runtime/gui/bridge/keys.h"

namespace controls {

// A marking as the edit reports it: the first marked position and the one
// after the last, either way round; equal when nothing is marked.
struct Marking {
  int start = 1;
  int end = 1;

  int low() const { return std::min(start, end); }
  int high() const { return std::max(start, end); }
  int length() const { return high() - low(); }
};

// The characters `place` replaces (none marked for a point between two), in
// a text of `textLength` characters whose caret stands at `caret`; within it.
inline Marking MarkingOf(const rt::gui::TextPlace& place, int caret, int textLength) {
  const int start = std::clamp(place.fromCaret ? caret + place.from : place.from, 1, textLength + 1);
  return Marking{start, std::clamp(start + place.length, start, textLength + 1)};
}

// Delete (kpDeleteMarked): with nothing marked the character at the cursor;
// otherwise the marked places, and the cursor goes to the marking's start.
void DeleteMarked(rt::Get& get, Marking marked);

// Prepares typing over a marking (kpHandleMarked), in a field of any type.
// Text pictures with "-", "(" or ":" literals keep their layout: the marked
// places are blanked. Otherwise the marked places are deleted as Delete does
// (a date's are blanked), but for the first in overwrite mode, which the typed
// character replaces. The cursor goes to the marking's start; nothing changes
// when nothing is marked.
void TypeOverMarked(rt::Get& get, Marking marked, bool insertMode);

// The marked characters as the buffer shows them.
std::string ShownMarkedText(const rt::Get& get, Marking marked);

// The text that Copy puts on the clipboard (kpmCopyMarked): a text field gives
// its marked characters without the picture's literals, or its untransformed
// value when all is marked; a number its marked digits with their sign and
// decimal point, without thousands marks or other literals; other fields the
// marked characters as shown.
std::string MarkedText(const rt::Get& get, Marking marked);

// Paste (kpPasteMarked) of clipboard text into the engine at the marking,
// which is deleted first; each character goes in as if typed, and those the
// picture refuses are dropped. A number is cleaned (kpNumClean), rounded to
// the engine's decimals (its whole part when it has none) and entered without
// thousands marks. False, with the engine as it was, when the text holds no
// digit, the number does not fit the picture or a digit finds no place: the
// caller sounds a tone.
bool PasteText(rt::Get& get, std::string_view text, Marking marked, bool insertMode,
               const NumberReading& field);

}  // namespace controls
