#include "runtime/gui/fonts.h"

#include <cctype>
#include <cstdlib>

#include "runtime/core/text.h"
#include "runtime/graphics/fonts.h"

namespace rt::gui {
namespace {

constexpr std::string_view kDefaultFont = "10.Tessel Crt";


// Removes the first occurrence of `word` from `face`; true when it was there.
bool takeWord(std::string& face, std::string_view word) {
  auto at = face.find(word);
  if (at == std::string::npos) return false;
  face.erase(at, word.size());
  return true;
}

}  // namespace

CompoundName ParseCompoundName(std::string_view name) {
  CompoundName result;
  // The size runs up to the first dot that is followed by a non-digit ("8.5.Arial").
  std::size_t split = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '.' && i + 1 < name.size() && !std::isdigit(static_cast<unsigned char>(name[i + 1]))) {
      split = i + 1;
      break;
    }
    if (!std::isdigit(static_cast<unsigned char>(name[i])) && name[i] != '.') break;
  }
  if (split > 0) result.points = std::strtod(std::string(name.substr(0, split - 1)).c_str(), nullptr);
  std::string face(name.substr(split));
  result.bold = takeWord(face, "Bold");
  result.italic = takeWord(face, "Italic");
  result.underscore = takeWord(face, "Underscore");
  result.face = AllTrim(face);
  while (result.face.find("  ") != std::string::npos)
    result.face.erase(result.face.find("  "), 1);
  return result;
}

QFont FontFromCompoundName(std::string_view name) {
  CompoundName parts = ParseCompoundName(name.empty() ? kDefaultFont : name);
  QFont font(gfx::SubstituteFamily(QString::fromStdString(ToUtf8(parts.face.empty() ? "Tessel Crt" : parts.face))));
  font.setPointSizeF(parts.points > 0 ? parts.points : 10);
  font.setBold(parts.bold);
  font.setItalic(parts.italic);
  font.setUnderline(parts.underscore);
  return font;
}

bool IsSymbolFace(std::string_view face) { return Upper(AllTrim(face)) == "MARLETT"; }

QString SymbolText(std::string_view text) {
  QString shown;
  for (char c : text) {
    switch (c) {
      case '3': shown += QChar(0x25C0); break;  // left arrow
      case '4': shown += QChar(0x25B6); break;  // right arrow
      case '5': shown += QChar(0x25B2); break;  // up arrow
      case '6': shown += QChar(0x25BC); break;  // drop-down arrow
      case 'r': shown += QChar(0x2715); break;  // close cross
      default: shown += QChar::fromLatin1(c);
    }
  }
  return shown;
}

}  // namespace rt::gui
