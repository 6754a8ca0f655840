#pragma once
// Whether the program's end has reached the running thread: the quit event
// waits in its queue, or the close of a window whose close ends the program
// waits for its thread's main loop (gui::EventQueue::postEndingClose).

namespace rt {

// Whether the program's end has reached the running thread. A wait that sees
// it ends at once, a box as cancelled, and leaves the end to the thread's
// main loop (only its fetches take it): the quit, which ends that loop, or
// the close, which the main loop runs. A caller tells a box answered so from
// the user's cancel by asking here.
bool QuitPending();

// Held by a thread that has stopped its work for the program's end while it
// winds that work down (commits what it did, notes what it cut) on its way
// back to its main loop, or while it runs work that a close must not cut (a
// send, which the server may have taken whole): meanwhile the close that
// ends the program waits for that loop past its bound
// (gui::kEndingCloseBound), so that the close's questions still come. Only
// around work that ends by itself (a send, by its own time-outs).
class WindingDown {
 public:
  WindingDown();
  ~WindingDown();
  WindingDown(const WindingDown&) = delete;
  WindingDown& operator=(const WindingDown&) = delete;
};

}  // namespace rt
