#pragma once
// Unpacking zip archives through the unzip library (loaded for each call
// through the DLL-call facility), with a "Zip Status" window of its progress.
// The library itself refuses entries with absolute paths, drives, ".." parts
// or links, refuses a whole archive that could not be unpacked whole (too
// many entries, names too long, two names for one file without regard to
// case, more room than the folder's file system has free) before it writes
// anything, and writes each file under a temporary name renamed into place.

#include <string>
#include <vector>

#include "runtime/core/value.h"

// Unpacks cFile into cDestPath ("" the current folder): the files matching
// cInclude ("*.*") and not cExclude, replacing existing ones unless lOverwrite
// is false. True when at least one file was unpacked; false for an empty or
// missing archive or none unpacked; NIL when the library cannot be loaded.
rt::Value Unzip1(const std::string& cFile, const std::string& cDestPath = {}, const rt::Value& cInclude = {},
                 const rt::Value& cExclude = {}, const rt::Value& lOverwrite = {});
// The fields of a progress message, each ended by "|"; text after the last
// "|" is no field.
std::vector<std::string> SplitZipMessage(const std::string& cMsg);

namespace data {

// The status window's text (lines joined by ";") for message nMsgNum with the
// text cMsg; none (empty) for a message it does not show.
std::string ZipStatusText(int nMsgNum, const std::string& cMsg);

// What unpacking an archive brought: the entries the library reported (as
// named in the archive) and its errors (messages 21 and 22).
struct UnzipReport {
  int files = 0;
  std::vector<std::string> entries;
  std::vector<std::string> errors;
};
// Unzip1's work without the window; a library that cannot be loaded gives -1 files.
UnzipReport UnzipWithReport(const std::string& cFile, const std::string& cDestPath, const rt::Value& cInclude,
                            const rt::Value& cExclude, bool overwrite);

}  // namespace data
