#pragma once
// Fonts by compound name: "<points>.<face>[ Bold][ Italic][ Underscore]"
// ("10.Arial Bold", "8.5.Arial", "12.Courier New"). The faces the program
// names are mapped to installed fontconfig faces through one table of
// substitutes kept by the graphics layer (runtime/graphics/fonts.h).

#include <QFont>
#include <QString>
#include <string>
#include <string_view>

namespace rt::gui {

struct CompoundName {
  double points = 0;  // 0 when the name carries no size
  std::string face;   // as named, style words removed
  bool bold = false;
  bool italic = false;
  bool underscore = false;
};

// Splits a compound name. Style words are matched case-sensitively anywhere
// in the face part; blanks around the face are dropped.
CompoundName ParseCompoundName(std::string_view name);

// The Qt font for a compound name. An empty name gives the program's default
// font, "10.Tessel Crt".
QFont FontFromCompoundName(std::string_view name);

// True when the face is the symbol face whose letters are drawn as glyphs
// ("10.Marlett": "6" is the drop-down arrow).
bool IsSymbolFace(std::string_view face);
// The text to show for `text` written in the symbol face.
QString SymbolText(std::string_view text);

}  // namespace rt::gui
