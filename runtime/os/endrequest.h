#pragma once
// The desktop's request to end the program: SIGTERM (logout, shutdown,
// kill), SIGHUP (the terminal went) and SIGINT (Ctrl+C). The first one asks
// the program to quit as a quit event would (RequestQuit(0)): every runtime
// thread hears the quit, ends its work and closes its tables. A second one
// ends the process at once, by the signal's default action.

namespace rt::os {

// Installs the handlers (once per process; later calls only re-arm the
// first-signal state for a new run of the program). Any thread.
void InstallEndRequest();

}  // namespace rt::os
