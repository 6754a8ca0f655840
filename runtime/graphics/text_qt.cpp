#include "runtime/graphics/text_qt.h"

#include "runtime/graphics/utf8text.h"

#include <QList>

namespace rt {
namespace {

// `cp` with the plain letter it has: a letter Windows-1252 holds, with marks
// only after it once the character is taken apart.
UnstorableCharacter PlainForm(char32_t cp) {
  UnstorableCharacter c{cp};
  const QList<uint> parts = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_D).toUcs4();
  if (parts.size() < 2 || !QChar::isLetter(parts[0])) return c;
  const std::optional<char> letter = Cp1252Byte(parts[0]);
  if (!letter) return c;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    if (!QChar::isMark(parts[i])) return c;
  }
  c.plain = *letter;
  c.mark = parts[1];
  return c;
}

}  // namespace

std::string FromQString(const QString& text, std::vector<UnstorableCharacter>* changed) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  for (const uint cp : text.normalized(QString::NormalizationForm_C).toUcs4()) {
    if (const std::optional<char> byte = Cp1252Byte(cp)) {
      bytes += *byte;
      continue;
    }
    const UnstorableCharacter c = PlainForm(cp);
    bytes += c.plain ? c.plain : '?';
    if (changed) changed->push_back(c);
  }
  return bytes;
}

std::string FromUtf8Text(std::string_view utf8, std::vector<UnstorableCharacter>& changed) {
  return FromQString(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), &changed);
}

}  // namespace rt
