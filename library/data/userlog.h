#pragma once
// The user log: a table of dated, timed one-line notes (DATE D8, TIME C8,
// NOTE C45), written only while the library-wide switch is on. It starts off.

#include <string>

#include "runtime/core/value.h"

// The switch as it was; a lVal that is a logical becomes the switch, a text
// cFilename the log's file name. Safe from any thread.
bool kpSetUserLog(const rt::Value& lVal = {}, const rt::Value& cFilename = {});
// The log's file name ("dflog.dbf" at start), without a folder.
std::string kpGetUserLogFile();
// Appends one note (cMsg, NIL a blank) while the switch is on. The file name
// is the one in force at the first call. A log that is missing, cannot be
// opened or refuses the append (the trim has it for a moment) is tried again
// for 3 seconds; then the failure is told and the note lost; the caller goes on. The current work area is the same after.
// A note written while this thread is already inside kpLog (the log's own open
// failing) is dropped, so kpLog and kpOpenDbf never call each other without end.
void kpLog(const rt::Value& cMsg = {});

namespace data {

// The user log's structure: rows {name, type, width, decimals}.
rt::Value UserLogStructure();

}  // namespace data
