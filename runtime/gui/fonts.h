#pragma once
// Fonts by compound name: "<points>.<face>[ Bold][ Italic][ Underscore]"
// ("10.Arial Bold", "8.5.Arial", "12.Courier New"). The faces the program
// names are mapped to installed fontconfig faces through one table of
// substitutes kept by the graphics layer (runtime/graphics/fonts.h).

#include <string>
#include <string_view>

#include "runtime/graphics/guifont.h"

namespace rt::gui {

// The font a compound name gives to a window: as gfx::ParseCompoundName reads
// it, and a name without a size ("Marlett") as that face at 10 points.
gfx::FontAttributes FontAttributesFromName(std::string_view name);

// The width in pixels that `text` (Windows-1252) takes when a window draws
// it in the font of `compoundName` (empty: the default font). Any runtime
// thread; REQUIRES: the program's Qt application exists.
int TextWidth(std::string_view compoundName, std::string_view text);

// True when the family is the symbol face whose letters are drawn as glyphs
// ("10.Marlett": "6" is the drop-down arrow).
bool IsSymbolFace(std::string_view family);

}  // namespace rt::gui
