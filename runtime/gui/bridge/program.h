#pragma once
// The process's two sides: the Qt loop in the main thread and the program in
// the first runtime thread.

#include <functional>

namespace rt::gui {

// Starts `body` in the first runtime thread and runs the Qt loop in the
// calling thread. The program ends when the body returns, any thread asks
// to quit or the desktop asks it to end (os/endrequest.h): every runtime thread is then sent the quit event (also one that
// makes its queue later), open boxes are answered as cancelled, and the Qt
// thread serves their calls while each thread ends and runs its own exit
// hooks. Returns the exit code: the one given to Quit, 1 after an error
// nobody handled, else 0. A thread that has not ended after a time limit is
// named on stderr and the process ends at once with that code.
// REQUIRES: called in the main thread, with the QApplication made and no
// runtime thread running.
int RunProgram(std::function<void()> body);

}  // namespace rt::gui
