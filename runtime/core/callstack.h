#pragma once
// The per-thread call stack that error texts and problem reports print.
// Every library and client procedure the program knows by name (kpStrnum,
// ToText, a window's kpc... function) opens with RT_PROC("Name"), so error
// texts and logs show where it failed; helpers inside a file (anonymous
// namespace) and runtime functions open no frame.

#include <string>

namespace rt {

class ProcFrame {
 public:
  // Pushes a frame for the running thread; the destructor pops it.
  // REQUIRES: `name` lives as long as the frame (a literal).
  ProcFrame(const char* name, int line);
  ~ProcFrame();
  ProcFrame(const ProcFrame&) = delete;
  ProcFrame& operator=(const ProcFrame&) = delete;
  // Records the line the procedure has reached, for ProcLine().
  void setLine(int line);
};

// Name of the procedure `level` calls up: 0 the running one, 1 its caller.
// An empty text past the outermost frame.
std::string ProcName(int level = 0);
// The line recorded for that level; 0 past the outermost frame.
int ProcLine(int level = 0);

}  // namespace rt

#define RT_PROC(name) ::rt::ProcFrame rt_proc_frame_(name, __LINE__)
#define RT_LINE() rt_proc_frame_.setLine(__LINE__)
