#pragma once
// DispTxt: a text file shown read-only in a large modal window, closed by
// Esc, Enter, its "[Esc] Exit" button or the window's close.

#include <string>

#include "runtime/core/value.h"

// Shows the file cFS (as given; no folder added), scrolled so that its last
// 15 lines show when lAtEnd is true (any other value: from the top).
// Returns true once the viewer has been closed; NIL, after the alert
// "File <cFS> not found", when there is no such file, and after an alert
// naming it and saying why, when it cannot be read: a pipe or a socket at the
// name is refused at once, never waited on.
rt::Value DispTxt(const std::string& cFS, const rt::Value& lAtEnd = {});

namespace popups {

// The position (from 1) where line `line` starts when `text` is broken into
// lines at its line ends and every `width` characters; beyond the last
// line, the position after the text.
int LineStart(const std::string& text, int line, int width);
// The number of such lines (0 for an empty text).
int LineCount(const std::string& text, int width);

}  // namespace popups
