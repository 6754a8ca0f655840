#pragma once
// The "File Access Delay" wait window, one for the whole program, and the
// fatal exit MyQuit. Waits of several threads share the window; it is
// guarded, so two threads never make or remove it at the same moment.

#include <functional>
#include <string>

#include "runtime/core/value.h"

// Shows or updates the wait window, 4 rows by 30 columns centred on the
// application window (on the screen when there is none), and gives it the
// focus as it shows, unless a window of another thread holds it (the keys
// typed there stay there): " Waiting for: " + Msg (fixed when the window is made), shortened
// in the middle when it is wider than its line, and "Seconds :" with the
// whole seconds of ctr half-seconds. Esc in it posts it the close event.
void MyWMsg(const std::string& Msg, int ctr);
// Removes the wait window when there is one.
void MyWClr();
// Closes the thread's tables, appends the date, time, machine, user and the
// reason (cMsg, or the call chain when it is no text) to Varnholt.PRN in the
// report folder, and ends the program. Does not return.
[[noreturn]] void MyQuit(const rt::Value& cMsg = {});

namespace data {

// The wait window's two lines while it is shown; empty texts when none.
struct WaitWindowText {
  std::string waitingFor;
  std::string seconds;
};
WaitWindowText CurrentWaitWindowText();
// `text` cut in the middle, "..." in place of what was cut, so that its
// `width` (what `measure` gives) is at most `maxWidth`; its first and last
// characters stay. A text that fits comes back whole.
std::string ShortenInMiddle(const std::string& text, double maxWidth,
                            const std::function<double(const std::string&)>& width);
// The report MyQuit appends, CR LF at its start, without the final CR LF.
std::string QuitReport(const rt::Value& cMsg);

}  // namespace data
