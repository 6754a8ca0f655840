#pragma once
// The client's notes to the user log. The user log (dflog.dbf, written only
// while user logging is switched on) belongs to the data layer; nothing in
// this program switches it on. These two stand in front of its kpSetUserLog
// and kpLog so the client names one place to call.

#include <string>

namespace client {

// Whether user logging is on (kpSetUserLog()): off in this program.
bool UserLoggingOn();
// Writes `note` to the user log when logging is on (kpLog).
void LogNote(const std::string& note);

}  // namespace client
