// Texts cross between the program and a plugin here. The program hands a
// plugin its texts as it keeps them, Windows-1252 bytes, and reads what a
// plugin hands back the same way; inside, where its texts meet mail, archives
// and other programs, a plugin speaks UTF-8. File names are not texts: they
// cross through the OS layer (os::ResolvePath in, os::ProgramForm back).
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/text.h"
#include "runtime/os/winapi/pluginabi.h"

namespace vh {

// The text argument at `index` in UTF-8; empty when it is no text.
inline std::string Utf8Text(const vh_arg* args, int32_t count, int32_t index) {
  return rt::ToUtf8(Text(args, count, index));
}

// A plugin's UTF-8 text as the program reads it.
inline std::string ProgramText(std::string_view utf8) { return rt::FromUtf8(utf8); }

}  // namespace vh
