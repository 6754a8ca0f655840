#pragma once
// A note shown over a control in its own window: a few lines that take no
// key, no click and never the focus, so that nothing typed meanwhile goes
// anywhere but where it was typed. It stays kControlNoteSeconds, or until
// the next note of that window replaces it, or the window goes.

#include <string>
#include <vector>

#include "runtime/gui/window.h"

namespace rt::gui {

constexpr int kControlNoteSeconds = 8;

// Shows `lines` (Windows-1252) just above `control` (below it when its
// window has no room above, and where it shows whole when it has room
// neither side), as wide as its lines within the control's top-level
// window. Returns at once; nothing when the control has no widget.
void ShowControlNote(Window& control, const std::vector<std::string>& lines);

// The lines of the note the top-level window of `control` shows, one line a
// line break; empty when none shows. The calling thread waits for the Qt thread.
std::string ControlNoteShown(const Window& control);

}  // namespace rt::gui
