#pragma once
// A note shown beside a control: a few lines in a small window of their own
// that take no key and never the focus, so that nothing typed meanwhile goes
// anywhere but where it was typed. It lies where it covers no control of the
// control's window: in that window's free space nearest the control, else
// beside the window on its screen. It stays kControlNoteSeconds, or until
// the next note of that window replaces it, a click on it takes it away, or
// its window goes, hides or loses the keys to another; it follows its window
// as that is moved or resized.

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
