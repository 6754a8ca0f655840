#pragma once
// Texts cross into Qt here: the runtime's Windows-1252 bytes to QString and back.

#include <QString>
#include <string>
#include <string_view>

#include "runtime/core/text.h"

namespace rt::gui {

inline QString ToQString(std::string_view cp1252) {
  return QString::fromStdString(ToUtf8(cp1252));
}
inline std::string FromQString(const QString& text) { return FromUtf8(text.toStdString()); }

// A caption with "~" before its hot-key letter, in Qt's form ("&" marks the
// letter, a literal "&" is doubled).
QString MnemonicCaption(std::string_view cp1252);

}  // namespace rt::gui
