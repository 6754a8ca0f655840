#pragma once
// A runtime thread's wait for a desktop helper (os::RunProgramFor) as the
// user meets it: the busy pointer over the program's windows while it lasts,
// the windows painting as ever (the Qt thread paints them on its own), and
// what the user gave this thread's windows meanwhile (keys, clicks, a menu's
// choice) dropped at its end, so that the box that follows the wait shows and
// hears only what is given to it. The program's end cuts the wait short
// (os::HelperWaitScope). A close of the window whose close ends the program,
// which the thread's main loop then runs as ever (with its questions), ends
// a wait for a helper program, which goes on by itself, but not a transfer
// (a plugin's send), which would be cut with nothing decided yet.

#include <memory>

#include "runtime/os/programrun.h"

namespace rt::gui {

class EventQueue;

class HelperWait {
 public:
  HelperWait();
  ~HelperWait();
  HelperWait(const HelperWait&) = delete;
  HelperWait& operator=(const HelperWait&) = delete;

 private:
  os::HelperWaitScope endedByQuit_;
  std::shared_ptr<EventQueue> queue_;
  int endWatch_ = 0;  // the close's end of the wait
};

}  // namespace rt::gui
