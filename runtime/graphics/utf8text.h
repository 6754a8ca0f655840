#pragma once
// Text that comes into the program as UTF-8 from a file (an import's CSV
// file) made Windows-1252 as the program keeps it, by the rule typed and
// pasted text follows (text_qt.h's FromQString), so that no text a table
// stores holds UTF-8's bytes.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/text.h"

namespace rt {

// `utf8` as Windows-1252 bytes, its characters composed first. A character
// no byte holds becomes its plain letter where it has one (a for a with a
// macron), else "?"; one a byte holds loses only the marks after it that no
// byte holds. Each such character is added to `changed`, so that whoever
// stores the text can say so, or refuse it.
std::string FromUtf8Text(std::string_view utf8, std::vector<UnstorableCharacter>& changed);

}  // namespace rt
