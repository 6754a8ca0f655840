#pragma once
// The process's two sides: the Qt loop in the main thread and the program in
// the first runtime thread.

#include <functional>

namespace rt::gui {

// Starts `body` in the first runtime thread and runs the Qt loop in the
// calling thread until the body returns or the program asks to quit from any
// thread (every runtime thread is then sent the quit event). The first
// thread's exit hooks run as it ends. Returns the exit code: the one given to
// Quit, else 0.
// REQUIRES: called in the main thread, with the QApplication made and no
// runtime thread started before.
int RunProgram(std::function<void()> body);

}  // namespace rt::gui
