// Texts cross into Qt here: the runtime's Windows-1252 bytes to QString and back.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "runtime/core/text.h"

namespace rt {

inline QString ToQString(std::string_view cp1252) { return QString::fromStdString(ToUtf8(cp1252)); }
inline std::string FromQString(const QString& text) { return FromUtf8(text.toStdString()); }

}  // namespace rt
