// Texts cross into Qt here: the runtime's Windows-1252 bytes to QString and back.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/text.h"

namespace rt {

inline QString ToQString(std::string_view cp1252) { return QString::fromStdString(ToUtf8(cp1252)); }

// `text` as Windows-1252 bytes, its characters composed first (e and a
// combining acute are the one byte of e acute). A character no byte holds
// becomes its plain letter where it has one (a for a with a macron: the
// letter without its marks), else "?"; a character a byte holds keeps its
// byte, only a mark after it that no byte holds dropped (the copyright sign
// before U+FE0F). Each such character is added to `changed` when given, so
// that whoever takes the text can say so.
std::string FromQString(const QString& text, std::vector<UnstorableCharacter>* changed = nullptr);

}  // namespace rt
