#pragma once
// The folders the library names in its reports and file names.

#include <string>

#include "runtime/core/value.h"

// The folder reports are written in (Varnholt.PRN, VERUVERE.ZID). A non-empty
// text cPath sets it as given; otherwise it is the current folder at the first
// call. Returns the folder in force. Safe from any thread.
std::string MySystemPath(const rt::Value& cPath = {});
// The current folder, ending in a separator.
std::string MyFullPath();
// The library's local working folder: none in this program, "".
std::string MyDir();
// The extension of memory-variable files.
std::string MemExt();
