#pragma once
// Opening, locking and appending to tables that other copies of the program
// share. Each function tries at once; while another copy is in the way it
// retries at a fixed tick (1 s for NetUse, 0.5 s for the others), shows the
// "File Access Delay" window from the third failed tick, lets Esc offer
// "Continue" or "Timeout", and every 241 ticks (at once after "Timeout") asks
// " Retry " or " Quit "; " Quit " ends the program through MyQuit. The
// program's end (the quit event waiting in the thread's queue) refuses a wait
// at its next tick, with no question, and leaves the quit for the thread's
// own loop.
//
// A time limit in seconds that is not a number, or 0 (NetUse and RecLock:
// also negative), means no limit; AddRec and FilLock with a negative limit
// try once only.

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/value.h"

// Opens cDatabase shared, or exclusive when lExcl is true or a text beginning
// "EXCL", under cAlias (when a non-empty text), in a new area unless lNew is
// false or a text not beginning "NEW"; empties it when lZap; read-only when
// lReadOnly is true (a table the caller only reads: a read-only file or
// share opens all the same). msg goes before the window's text. True when
// open, with its area current; false when the limit ran out (the area is
// left empty).
bool NetUse(const std::string& cDatabase, const rt::Value& lExcl = {}, const rt::Value& cAlias = {},
            const rt::Value& nSeconds = {}, const rt::Value& lNew = {}, const rt::Value& lZap = {},
            const rt::Value& msg = {}, const rt::Value& lReadOnly = {});
// Locks the current record of the current area.
bool RecLock(const rt::Value& nSeconds = {});
// Appends a blank record (current and locked) to the current area's table.
bool AddRec(const rt::Value& nWaitSeconds = {});
// Locks the whole table of the current area.
bool FilLock(const rt::Value& nSeconds = {});
// Takes the append lock (the first record's lock) within 20 seconds; the
// record pointer is where it was afterwards. True also for an empty table.
bool AddLock();

namespace data {

// What a wait needs from outside; tests put in a fake clock and answers.
struct WaitServices {
  // One tick: waits up to `seconds` and returns the key pressed, 0 for none.
  std::function<int(double seconds)> tick;
  // Asks the user; the chosen option's number, 0 when the box is closed.
  std::function<int(const std::vector<std::string>& lines, const std::vector<std::string>& options)> notify;
  // Shows or updates the wait window (MyWMsg) and removes it (MyWClr).
  std::function<void(const std::string& text, int halfSeconds)> showWindow;
  std::function<void()> clearWindow;
  // Ends the program with the reason (MyQuit).
  std::function<void(const std::string& reason)> quit;
};

// The services in force, and replacing them (the previous ones come back).
WaitServices CurrentWaitServices();
WaitServices SetWaitServices(WaitServices services);

// One wait of the functions above.
struct WaitSpec {
  std::function<bool()> attempt;  // one try; true on success
  double tickSeconds = 0.5;
  bool unlimited = true;            // no limit; a member named "forever" would meet Qt's macro
  double limitSeconds = 0;
  bool escapeAsks = true;           // AddRec ignores keys
  bool attemptAfterTick = false;    // FilLock ticks before each retry
  int halfSecondsPerTick = 1;       // 2 for NetUse's one-second tick
  std::function<std::string()> windowText;
  std::function<std::vector<std::string>()> retryQuitLines;
  // The reason given to MyQuit; none: " Quit " gives up the wait (AddLock).
  std::function<std::string()> quitReason;
};

// Runs the wait loop after the first try failed: true when a try succeeded,
// false when the limit ran out, the program ends (or AddLock's " Quit "). The
// window is removed before it returns.
bool WaitFor(const WaitSpec& spec);

// Builds the index `file` on `keyText` for the current area (DbCreateIndex)
// under the table's file lock, which it waits for as FilLock does
// (nSeconds): another copy's lock refuses a build while the table is shared.
// The file lock goes again after, and with it any record lock of the area.
// False, with no index built, when the lock was not had or the build failed
// (the error handler told why): the caller says so and leaves that step.
bool CreateIndexUnderFileLock(const std::string& file, const std::string& keyText, const rt::Value& nSeconds);

}  // namespace data
