#pragma once
// One running copy per user and main-window title.
//
// The first copy that asks for a title claims it: it holds a lock on a file
// in a folder of this user only and answers on a local socket beside it. A
// later copy (or one started at the same moment, which loses the lock) gets a
// remote window handle for the running copy and can ask it to show and raise
// its window. The lock goes with the process, so a copy that died leaves
// the title free.
//
// The folder is $XDG_RUNTIME_DIR/varnholt, or /tmp/varnholt-<uid> when that
// is not set; it must belong to the user and be closed to others. Requests
// from other users are refused.

#include <cstdint>
#include <string>
#include <string_view>

namespace rt::os {

// Claims `title` for this process and returns 0, or returns the remote handle
// of the copy that holds it (above kLastLocalWindow). A title this process
// already holds answers 0 again.
int32_t FindOrClaimInstance(std::string_view title);

// True for a handle FindOrClaimInstance returned for another copy.
bool IsRemoteWindow(int32_t window);

// Asks the copy behind `window` to make its window the foreground window
// ("foreground"), show it with a mode ("show 9") or raise it ("top" and the
// asker's ThisDisplay()), and waits for the answer. Returns false when that
// copy cannot be reached or refuses; a raise counts only on the asker's
// display, where the user who started the asker looks.
bool AskRemoteWindow(int32_t window, std::string_view request);

// Where this copy's windows show: its platform and display, from the
// environment it was started in.
std::string ThisDisplay();

}  // namespace rt::os
