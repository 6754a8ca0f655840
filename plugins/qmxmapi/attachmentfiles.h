#pragma once
// The files a mail carries. They lie in a data folder that several users
// share, where one of them may put a symbolic link at a file's name at any
// moment, naming a file of another user: each file is opened once, a link at
// its name refused rather than followed and a pipe rather than waited on, and
// its bytes are read from that open. The desktop's mail program, which reads
// what it is handed by name only when the user sends, is handed private
// copies of those bytes, never the names the program gave.

#include <string>
#include <vector>

#include "plugins/qmxmapi/mapicodes.h"
#include "plugins/qmxmapi/mimemessage.h"

namespace qmx {

// Reads every file of `programPaths` (as the program names them) whole,
// each named as the file is on disk, without its folder. kSuccess, or
// the code and the problem for the first file that is missing
// (kAttachmentNotFound), or is a symbolic link (live or dangling), no plain
// file or cannot be read (kAttachmentOpenFailure). Links in the folders above
// a file's name are followed.
Submission ReadAttachments(const std::vector<std::string>& programPaths, std::vector<Attachment>& attachments);

// Private copies of a mail's attachments for the mail program: a new folder
// that only the user may enter (mode 0700) under $XDG_RUNTIME_DIR, which the
// system empties at the user's logout, or, without one, under the temporary
// folder; each copy named as its attachment (a name met again in a numbered
// folder inside). They stay after the send, since the mail program reads
// them when the user sends the mail.
struct PrivateCopies {
  std::string folder;              // "" when none was made
  std::vector<std::string> paths;  // native paths, in the attachments' order
};

// Writes `attachments` into new private copies. kSuccess, or
// kAttachmentWriteFailure and the problem, nothing left behind.
Submission CopyAttachments(const std::vector<Attachment>& attachments, PrivateCopies& copies);

// Removes the copies, for a mail the mail program never took.
void RemoveCopies(const PrivateCopies& copies);

}  // namespace qmx
