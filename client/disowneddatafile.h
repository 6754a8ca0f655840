#pragma once
// A client's data file A<FIN>.ADT that Create File refused to make again and
// told the user not to send: a mark beside it (A<FIN>.ADT.not-to-send, what
// Create File told), seen by every copy of the program on the data folder and
// after a restart, lasts until Create File makes the file again; eMail
// File(s) asks before it sends a marked file.

#include <optional>
#include <string>
#include <vector>

#include "runtime/os/files.h"

namespace client {

// What stands at a name that is no plain file, as a box says it: "a folder",
// "a symbolic link", "a named pipe", "a socket", "a device" ("a file" else).
std::string EntryKindName(rt::os::EntryKind kind);

// Marks `dataFile` as not to be sent, keeping `told` (the lines Create File
// showed) with the day and time. "" when marked, else why it could not be.
std::string MarkNotToSend(const std::string& dataFile, const std::vector<std::string>& told);

// Takes the mark from `dataFile`, made anew, whatever stands at its name. ""
// when no mark is left (one another copy took first included), else why.
std::string ClearNotToSend(const std::string& dataFile);

// The lines the mark of `dataFile` keeps: when it was marked, then what
// Create File told. None when the file is not marked. Whatever stands at the
// mark's name marks it, read without waiting: a folder, a pipe, a link or a
// mark that cannot be read gives the one line that says so and why.
std::optional<std::vector<std::string>> NotToSendBecause(const std::string& dataFile);

}  // namespace client
