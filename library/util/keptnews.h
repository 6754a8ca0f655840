#pragma once
// News of how some work went that the program's end kept from the user. A
// close of the main window ends every box while it waits for its question
// (rt::QuitPending), so a box that tells the outcome of work the close let
// finish (a send) or stopped (an import) is cancelled, or never made. The
// close tells the news it kept once the user stays in the program; when the
// program ends, the work's own notes and log keep it.

#include <functional>
#include <string>
#include <vector>

namespace util {

// Keeps `tell` for TellKeptNews. Any thread.
void KeepUntilTheProgramGoesOn(std::function<void()> tell);

// Keeps `lines` for TellKeptNews when the program's end has reached the
// running thread: a box that told them just now was cancelled or not made.
// Any thread.
void KeepIfEnding(const std::vector<std::string>& lines);

// Tells `lines` (Notify with "OK"), then KeepIfEnding(lines).
void TellDone(const std::vector<std::string>& lines);

// Tells the news kept so far, in the order it came, and forgets it: the
// user stayed in the program.
void TellKeptNews();

}  // namespace util
