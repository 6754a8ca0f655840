#pragma once
// What the program's end cut short in the main window's thread (an import
// stopped between two rows), told once the program goes on: the user stayed
// in the program at the close's question. While the close waits no box can
// show; once the program has ended, its notes and logs are what tells.

#include <functional>

namespace client {

// Keeps `tell` for when the close is taken back. Any thread.
void TellIfTheProgramGoesOn(std::function<void()> tell);

// Runs what was kept, in the order kept, and forgets it: the user stayed.
void TellWhatTheCloseCut();

}  // namespace client
