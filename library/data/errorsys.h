#pragma once
// The program-wide error handler: every runtime error of every thread reaches
// StandardEH through the error block that ErrorSys installs.
//
// StandardEH decides in this order:
//   1. while the program is already ending after an error: no box (the guard)
//   2. silent cases, answered without a box:
//        a  genCode 11 (a non-finite result, a date out of range)     -> 0
//        b  genCode 12 on "/" or "%", args {0}                          -> 0
//        c  genCode 12 on "/" or "%", args {0, 0, ...}                  -> 0
//        d  genCode 71 with osCode 32 (sharing violation), canDefault  -> false
//        e  genCode 78 (append refused), canDefault                     -> false
//   3. anything else: the error box. Retry -> true, Ignore -> false; any other
//      answer writes the error log and ends the program with error level 1.

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "runtime/core/error.h"
#include "runtime/core/value.h"

// Installs the error block that hands every error to StandardEH, and has
// the table engine's notes written to the error log.
void ErrorSys();
// The program's handler: the answer to the runtime by the error-block contract
// (true retry, false default, 0 the result, NIL from the nested case). Does not
// return when it ends the program.
rt::Value StandardEH(const rt::ErrorPtr& oError);
// The box text of oError, its lines separated by ";".
std::string ErrorMessage(const rt::Error& oError);
// cMessage cut into pieces of nMaxCol characters, each followed by ";"; a text
// no longer than nMaxCol comes back unchanged, with no ";".
std::string LineSplit(const std::string& cMessage, int nMaxCol);

namespace data {

// The error handler with what it needs from outside, so that tests can answer
// its box and watch it end the program. StandardEH uses one for the program.
class ErrorHandler {
 public:
  struct Services {
    // Shows the box (text lines broken by CR) and returns the button pressed.
    std::function<int(const std::string& text, const std::string& title, int buttons, int style)> box;
    // Writes the error log.
    std::function<void(const rt::ErrorPtr&)> writeLog;
    // Ends the program with the exit code; does not return in the program.
    std::function<void(int exitCode)> quit;
  };

  explicit ErrorHandler(Services services) : services_(std::move(services)) {}

  // The answer of StandardEH for oError.
  rt::Value handle(const rt::ErrorPtr& oError);
  // How often the handler has gone on to end the program (never lowered).
  int errorCount() const { return nError_.load(); }

 private:
  rt::Value guardNested();
  rt::Value showBox(const rt::ErrorPtr& oError);
  void endProgram(const rt::ErrorPtr& oError);

  Services services_;
  std::atomic<int> nError_{0};  // raised by every thread that decides to end
};

// The silent answer of step 2 (0 or false); none when the error gets the box.
std::optional<rt::Value> SilentAnswer(const rt::Error& oError);
// The box's button set for what the error allows.
int ErrorButtons(const rt::Error& oError);
// The box's icon for the error's severity.
int ErrorIcon(const rt::Error& oError);

}  // namespace data
