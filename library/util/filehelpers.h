#pragma once
// KPWORK1: copying a file with error reports, a file's size, date and time,
// file-name checks, and splitting paths. "\" and "/" both separate folders.

#include <string>
#include <string_view>

#include "runtime/core/value.h"

// Copies cSource to cTarget in blocks of nBuffsize bytes (4096), replacing
// the target whole only once the copy is complete. A failure (the source
// cannot be opened or read, the target cannot be made or written, or both
// name one file) is told to the user and gives false; the target is then as
// it was. oOwner is the owner of the messages (none yet).
bool kpFcopy(std::string_view cSource, std::string_view cTarget, const rt::Value& nBuffsize = {},
             const rt::Value& oOwner = {});
// Of the first file matching cFilename: cFlag "S" its size, "D" its date, "T"
// its time "hh:mm:ss", "A" (the default) all three as an array; 0, the empty
// date and "" when none matches; NIL for any other flag.
rt::Value kpFileInfo(std::string_view cFilename, const rt::Value& cFlag = {});
// True when the name before its extension holds only letters, digits and the
// allowed blank, "-" and "_"; otherwise tells the user the first fault unless
// lSuppress. An empty or blank name gives false without a message.
bool kpGoodname(std::string_view cFilename, const rt::Value& oOwner = {}, const rt::Value& lBlank = {},
                const rt::Value& lHyph = {}, const rt::Value& lUnder = {}, const rt::Value& lSuppress = {});
// cNameOnly receives the name before its first ".", cExt the rest from that
// "." on; a name without "." leaves cExt alone.
void kpNameExt(std::string_view cName, std::string& cNameOnly, std::string& cExt);
// The file name without folder and extension.
std::string kpNameOnly(std::string_view cName);
// cPath receives the folder up to its last separator, cName the rest; a path
// without a separator changes neither.
void kpPathname(std::string_view cPathname, std::string& cPath, std::string& cName);
// The current folder, ending in a separator.
std::string kpProgPath();
// The first of temp1 + cExt, temp2 + cExt, ... with no file in the current folder.
std::string kpTempname(const rt::Value& cExt = {});
