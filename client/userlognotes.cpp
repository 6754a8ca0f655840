#include "client/userlognotes.h"

namespace client {

// User logging is off at start and nothing in this program switches it on,
// so there is no note to write.
bool UserLoggingOn() { return false; }

void LogNote(const std::string&) {}

}  // namespace client
