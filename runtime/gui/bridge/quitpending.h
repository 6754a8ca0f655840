#pragma once
// Whether the program's end has reached the running thread: the quit event
// waits in its queue, or the close of a window whose close ends the program
// waits for its thread's main loop (gui::EventQueue::postEndingClose).

#include <functional>
#include <string>
#include <vector>

namespace rt {

// Whether the program's end has reached the running thread. A wait that sees
// it ends at once, a box as cancelled, and leaves the end to the thread's
// main loop (only its fetches take it): the quit, which ends that loop, or
// the close, which the main loop runs. A caller tells a box answered so from
// the user's cancel by asking here.
bool QuitPending();

// What a thread winding down finishes, for the window a close that waits
// for it shows (gui::EndingCloseWatch).
struct WindingDownWork {
  // As the user reads it after "Finishing before the program ends: ".
  std::string what;
  // Cuts the work at its safest point, the cut told by the work itself (kept
  // news, notes, the error log). Any thread; it never waits and takes no
  // lock of the queues. Empty: the work ends by itself and nothing cuts it.
  std::function<void()> stop;
  // The runtime threads (ThreadId) whose waits for another copy's lock are
  // the work's own, besides the thread that winds it down (a report's
  // thread): the window names those waits alone, and its stop covers them.
  std::vector<int> threads;
};

// Held by a thread that has stopped its work for the program's end while it
// winds that work down (commits what it did, notes what it cut) on its way
// back to its main loop, or while it runs work that a close must not cut
// unasked (a send, which the server may have taken whole): meanwhile the
// close that ends the program waits for that loop past its bound
// (gui::kEndingCloseBound), so that the close's questions still come, and
// shows, after a second, what it waits for, how long it has waited and,
// when the work can be cut, a way to stop waiting.
class WindingDown {
 public:
  WindingDown();
  explicit WindingDown(WindingDownWork work);
  ~WindingDown();
  WindingDown(const WindingDown&) = delete;
  WindingDown& operator=(const WindingDown&) = delete;

 private:
  int work_ = 0;  // the work's entry in the thread's queue; 0 for none
};

}  // namespace rt
