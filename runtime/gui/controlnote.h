#pragma once
// A note shown beside a control: a few lines in a small window of their own
// that take no key and never the focus, so that nothing typed meanwhile goes
// anywhere but where it was typed. It lies on the screen of the control's
// window where it covers no control, nor caption, of the program's shown
// windows: in the free space that window shows nearest the control, else
// beside the window; where the screen has no such place, where it covers
// least. It shows only while its window has the keys: one told while the
// window has them not waits for them up to kControlNoteSeconds, else is
// dropped. Shown, it lasts kControlNoteSeconds, or until the next note of
// that window replaces it, a click on it takes it away, its control hides,
// or its window goes or hides; while its window has not the keys within
// those seconds, it is hidden. It is placed anew as the program's windows
// and controls show, hide, move or change size.

#include <string>
#include <vector>

#include "runtime/gui/window.h"

namespace rt::gui {

constexpr int kControlNoteSeconds = 8;

// Shows `lines` (Windows-1252) beside `control`, in one line each where the
// place has room, else wrapped. Returns at once; nothing when the control
// has no widget.
void ShowControlNote(Window& control, const std::vector<std::string>& lines);

// The lines of the note the top-level window of `control` shows, one line a
// line break; empty when none shows. The calling thread waits for the Qt thread.
std::string ControlNoteShown(const Window& control);

}  // namespace rt::gui
