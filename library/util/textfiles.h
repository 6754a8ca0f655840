#pragma once
// GUIMYFILES: text files written in one piece, with the user asked what to do
// when a file cannot be written. Line ends are CR LF.
//
// Every write is checked: a failed open, a short write or a full disk brings
// up the prompt (retry, another name, abort) and is never returned as success.
// A failed append leaves the file as it was; a file written anew is replaced
// whole (a temporary file renamed into place), so a failure keeps the old one.
// A symbolic link at the file's own name is refused (681), neither written
// through nor replaced, its target untouched and a dangling one's not made:
// the data folder is shared by several users, and a link one of them put
// there could name another's file. Links in the folders above are followed.

#include <string>
#include <string_view>

#include "runtime/core/value.h"

// Appends cText to the file cFile (made when missing), adding CR LF unless
// lCrAtEnd is false or cText already ends with it. cNew beginning with "new"
// writes the file anew: an existing file is replaced only after the user says
// so, and never a table, index or memo file of the program. lNoNew true retries
// 50 failures silently, 20 ms apart, before asking (but for a file another
// writer kept locked through a whole wait: asked at once). On a failure the user may
// retry, enter another name (used from then on: cFile receives it) or abort
// (false; a problem report is written); a cancelled question is the abort.
// The box says "Error N opening NAME" ("writing" for a full disk), and for a
// symbolic link at the name a second line that says so. A link is never asked
// about as a file to replace. True when the whole text was written.
bool MyFileAppend(std::string& cFile, std::string_view cText, const rt::Value& lCrAtEnd = {},
                  const rt::Value& cNew = {}, const rt::Value& lNoNew = {});
// MyFileAppend(cFile, cText, lCrAtEnd, "new"): writes the file anew.
bool MyFileStart(std::string& cFile, std::string_view cText, const rt::Value& lCrAtEnd = {});
// Erases cFile; on a failure writes a problem report and asks: lIgnore true
// offers retry, another name (cFile receives it) or abort; false retry or
// abort; a cancelled question is the abort. 0 when the file is gone or the
// new name is free, else the last code.
int MyFErase(std::string& cFile, const rt::Value& lIgnore = {});

namespace util {

// Appends `bytes` to the file `name`, made when missing, sharing it with
// other writers (deny none). Copies and threads appending to one file at once
// each write at an end no other writes at: the file's append byte
// (os::kTextAppendLock) is held from finding the end until the bytes are
// written or taken back. False when it cannot be opened (a symbolic link at
// the name: FError 681, refused by the open itself), the write fails, the
// system refuses that lock (167) or another writer held it through a wait of
// 2 seconds (33); a failed write takes back what it wrote. The last error
// (rt::FError) tells why.
bool AppendToFile(std::string_view name, std::string_view bytes);
// True for the files of the program's tables: .dbf, .dbt and .ntx.
bool IsTableFile(std::string_view name);
// The line that tells a write refused for a symbolic link at the name of
// `path` (681): "NAME is a symbolic link: the program writes no file through
// one.", NAME without its folder. Every box that tells such a refusal says it so.
std::string SymbolicLinkLine(std::string_view path);

}  // namespace util
