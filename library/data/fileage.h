#pragma once
// File ages and deletions by name: which of two files is newer, whether an
// index (or a copy) is out of date, and erasing tables, indexes and sets of
// files. Nothing here shows a message.

#include <string>

#include "runtime/core/value.h"

// The date (current date format), a blank and the time hh:mm:ss of the first
// file matching FileName; 12 blanks when none does.
std::string FileDateTime(const std::string& FileName);
// True when each name matches exactly one file and MaybeNewName's is strictly later.
bool NewerFile(const std::string& MaybeNewName, const std::string& RefName);
// True unless each name matches exactly one file, ntxname's is larger than
// 1024 bytes, and it is not older than dbfname's: the second must be rebuilt
// or replaced.
bool IsNewer(const std::string& dbfname, const std::string& ntxname);
// IsNewer(dbfname + ".dbf", ntxname + the index extension).
bool NewNTX(const std::string& dbfname, const std::string& ntxname);
// The erase result (0, or -1) of cName + ".dbf", of cName + the index extension.
int DelDbf(const std::string& cName);
int DelNTX(const std::string& cName);
// Erases the files matching the pattern skel in the folder pPath (current
// when not a text or empty), or, when skel is an array, exactly the names in
// it as given. Files that cannot be erased are skipped. Another skel is refused
// (an argument error).
void KillFiles(const rt::Value& skel, const rt::Value& pPath = {});
