/*
 * Turns compound font names into Qt fonts and measures text in them. Both the font and the width
 * start from FontAttributesFromName(), and text in the symbol face is first translated by
 * SymbolText(), so that the width is that of the glyphs and not of the letters.
 */
#include "runtime/gui/fonts.h"

#include "runtime/gui/fonts_qt.h"

#include <QFontMetrics>

#include "runtime/core/text.h"
#include "runtime/graphics/fonts.h"
#include "runtime/graphics/text_qt.h"

namespace rt::gui {
namespace {

constexpr std::string_view kDefaultFont = "10.Tessel Crt";

}  // namespace

gfx::FontAttributes FontAttributesFromName(std::string_view name) {
  if (auto spec = gfx::ParseCompoundName(name)) return *spec;
  gfx::FontAttributes spec;
  // Whatever the parser rejects becomes the family as a whole, any style words included.
  spec.family = AllTrim(name);
  spec.pointSize = 10;
  return spec;
}

QFont FontFromCompoundName(std::string_view name) {
  gfx::FontAttributes spec = FontAttributesFromName(name.empty() ? kDefaultFont : name);
  // Only the family goes through the substitute table; size and styles are taken as parsed.
  QFont font(ToQString(gfx::SubstituteFamily(spec.family)));
  font.setPointSizeF(spec.pointSize);
  font.setBold(spec.bold);
  font.setItalic(spec.italic);
  font.setUnderline(spec.underscore);
  return font;
}

int TextWidth(std::string_view compoundName, std::string_view text) {
  bool symbols = IsSymbolFace(FontAttributesFromName(compoundName).family);
  QFontMetrics metrics(FontFromCompoundName(compoundName));
  return metrics.horizontalAdvance(symbols ? SymbolText(text) : ToQString(text));
}

bool IsSymbolFace(std::string_view family) { return Upper(AllTrim(family)) == "MARLETT"; }

QString SymbolText(std::string_view text) {
  QString shown;
  for (char c : text) {
    switch (c) {
      case '3': shown += QChar(0x25C0); break;  // left arrow
      case '4': shown += QChar(0x25B6); break;  // right arrow
      case '5': shown += QChar(0x25B2); break;  // up arrow
      case '6': shown += QChar(0x25BC); break;  // drop-down arrow
      case 'r': shown += QChar(0x2715); break;  // close cross
      case 'u': shown += QChar(0x25BE); break;  // small drop-down arrow
      // Other letters pass through as text, converted one byte at a time, which works because
      // Windows-1252 has one byte per character.
      default: shown += ToQString(std::string_view(&c, 1));
    }
  }
  return shown;
}

}  // namespace rt::gui
