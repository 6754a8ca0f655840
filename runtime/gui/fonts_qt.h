// Fonts by compound name as Qt fonts. Runtime only.
#pragma once

#include <QFont>
#include <QString>
#include <string_view>

#include "runtime/gui/fonts.h"

namespace rt::gui {

// The Qt font for a compound name. An empty name gives the program's default
// font, "10.Tessel Crt".
QFont FontFromCompoundName(std::string_view name);

// The text to show for `text` written in the symbol face.
QString SymbolText(std::string_view text);

}  // namespace rt::gui
