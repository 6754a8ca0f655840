#pragma once
// The error log's files: Varnholt.PRN, and, when it cannot take an entry,
// the first of Varnholt.001 ... Varnholt.999 that can. ErrorLog's reports,
// the runtime's notes and ErrLog's entries, which ask the user nothing, go
// through here, so that a name another copy holds, or that cannot be opened,
// never costs an entry while another name of the series takes it. (MyQuit's
// report and the mail library's lines ask through MyFileAppend instead.)

#include <string>
#include <string_view>

namespace util {

// Appends `entry` to the first file of the series in `folder` (ending in a
// separator; "" is the current folder) that takes it (util::AppendToFile);
// the file's name without its folder, or "" when none did, or the system
// refused a file's append lock (the folder's lock service gives no name of it
// a lock): rt::FError tells why. A file another writer is appending to is
// waited for (AppendToFile's wait), and passed over only when that wait ends
// without it.
std::string AppendToErrorLog(const std::string& folder, std::string_view entry);

}  // namespace util
