#pragma once
// Opens that try once and say what went wrong, in a message box (unless
// suppressed) and in a note of the user log, and return false. They never ask
// Retry or Quit and never end the program. Runtime errors during the open are
// caught for its duration; the error block in force before is in force after.

#include <string>

#include "runtime/core/value.h"

// Opens cFilename (".dbf" added when its name has no extension) in a new work
// area: shared when cMode (default "shared") begins with "SHARED" in any case,
// else exclusive; with the driver cDbe (default: the runtime's). An empty
// cAlias lets the open choose and receives the alias chosen; a given alias
// already in use opens nothing. lSuppress true shows no box; nTimeOut is the
// box's time in seconds (0 until closed). True when open, its area current.
bool kpOpenDbf(const std::string& cFilename, std::string& cAlias, const rt::Value& cMode = {},
               const rt::Value& cDbe = {}, const rt::Value& oOwner = {}, const rt::Value& lSuppress = {},
               const rt::Value& nTimeOut = {});
// Opens every table of `a`, entries {file, alias, mode, driver} (each padded
// with NILs to four elements in place), with kpOpenDbf. When one fails, the
// tables it opened before are closed again and the result is false.
bool kpNetUse(const rt::ArrayPtr& a, const rt::Value& oOwner = {}, const rt::Value& lSuppress = {});

namespace data {

// cFilename with ".dbf" added when the part after its last separator has no ".".
std::string WithTableExtension(const std::string& cFilename);

}  // namespace data
