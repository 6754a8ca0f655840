#pragma once
// The error log: a full report of one runtime error, appended before the
// program ends to Varnholt.PRN in the system folder, or, when that cannot
// take it, to the first of Varnholt.001 ... Varnholt.999 that can
// (util/errorlogfiles.h). The file has CR LF line ends; every report line
// begins with CR LF, and the report ends with one too, so that whatever is
// appended after it (a report, a note, ErrLog's entry) begins a line of its own.
// Arguments that hold a registered secret (logsecrets.h) are written redacted.

#include <string>

#include "runtime/core/error.h"

// Writes the report for oError and tells the user the file's name. When no
// file of the series opens it tells the user so and ends the program (error
// level 1). Errors while it writes are answered by the handler's guard.
void ErrorLog(const rt::ErrorPtr& oError);

namespace data {

// The report's bytes. Its call chain starts three levels out from the caller
// (the log, the handler and the error block).
std::string ErrorLogReport(const rt::Error& oError);
// Appends the report for oError to the error log without a word to the user:
// what the runtime did on its own that a user must be able to find later
// (a journal of another table set aside, threads the program's end cut).
void NoteInErrorLog(const rt::ErrorPtr& oError);
// Tells the user `text` in the runtime's message box, until the library's
// own notice exists.
void TellUser(const std::string& text);

}  // namespace data
