#pragma once
// What the Qt thread does for a close of a window whose close ends the
// program once it is posted (EventQueue::postEndingClose): it bounds the
// close's wait for its thread's main loop (kEndingCloseBound) and, while
// that thread winds its work down for the close (rt::WindingDown), shows
// after a second a small window of its own: what the program finishes, how
// long the close has waited, and a button that stops waiting (the work's
// own cut). No Qt modality: the window manager's close stays with the
// program's windows. Qt thread only.

#include "runtime/gui/bridge/eventqueue.h"

namespace rt::gui {

// How long a close waits for work winding down before it shows what it waits for.
inline constexpr std::chrono::milliseconds kFinishingShownAfter{1000};

// Watches the close just posted to `queue`, whose main loop had taken
// `takenBefore` such closes before it was posted.
void WatchEndingClose(const QueuePtr& queue, int takenBefore);

// Raises the window of a close waiting for work winding down, when one
// shows: a second close asks for it. False when none shows.
bool RaiseFinishingWindow();

// The title of that window, for those who look for it.
inline constexpr char kFinishingWindowTitle[] = "Finishing";

}  // namespace rt::gui
