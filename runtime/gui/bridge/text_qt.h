#pragma once
// Texts cross into Qt here: the runtime's Windows-1252 bytes to QString and
// back, and captions with hot keys. Runtime only.

#include <QString>
#include <string_view>

#include "runtime/graphics/text_qt.h"

namespace rt::gui {

using rt::FromQString;
using rt::ToQString;

// A caption with "~" before its hot-key letter, in Qt's form ("&" marks the
// letter, a literal "&" is doubled).
QString MnemonicCaption(std::string_view cp1252);

}  // namespace rt::gui
