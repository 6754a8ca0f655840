#include "runtime/graphics/text_qt.h"

#include "runtime/graphics/utf8text.h"

#include <QList>

namespace rt {
namespace {

std::optional<char> ByteOf(const QString& composed) {
  const QList<uint> parts = composed.toUcs4();
  if (parts.size() != 1) return std::nullopt;
  return Cp1252Byte(parts[0]);
}

// The character `cluster` (a code point and the marks that follow it) in
// the nearest form a byte holds: a code point a byte holds stays as it is,
// only the marks after it dropped (the copyright sign before a variation
// selector); else its letter with every mark Windows-1252 can keep on it (u
// with a diaeresis for u with a diaeresis and a macron), the others dropped.
// The first mark dropped is noted. No plain form (plain 0) when it is no
// letter with marks, or its letter has no byte.
UnstorableCharacter PlainForm(const QList<uint>& cluster) {
  UnstorableCharacter c{cluster[0]};
  for (qsizetype i = 1; i < cluster.size(); ++i) c.following += static_cast<char32_t>(cluster[i]);
  if (const std::optional<char> held = Cp1252Byte(cluster[0]); held && cluster.size() > 1) {
    c.plain = *held;
    c.mark = cluster[1];
    return c;
  }
  const QList<uint> parts = QString::fromUcs4(cluster.data(), cluster.size()).normalized(QString::NormalizationForm_D).toUcs4();
  if (parts.size() < 2 || !QChar::isLetter(parts[0])) return c;
  QString kept = QString::fromUcs4(&parts[0], 1);
  std::optional<char> byte = ByteOf(kept);
  if (!byte) return c;
  char32_t dropped = 0;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    if (!QChar::isMark(parts[i])) return c;
    const QString more = (kept + QString::fromUcs4(&parts[i], 1)).normalized(QString::NormalizationForm_C);
    if (const std::optional<char> moreByte = ByteOf(more)) {
      kept = more;
      byte = moreByte;
    } else if (dropped == 0) {
      dropped = parts[i];
    }
  }
  c.plain = *byte;
  c.mark = dropped;
  return c;
}

}  // namespace

std::string FromQString(const QString& text, std::vector<UnstorableCharacter>* changed) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  const QList<uint> points = text.normalized(QString::NormalizationForm_C).toUcs4();
  for (qsizetype i = 0; i < points.size();) {
    // A character is its code point and the combining marks after it.
    qsizetype end = i + 1;
    while (end < points.size() && QChar::isMark(points[end])) ++end;
    const QList<uint> cluster = points.mid(i, end - i);
    i = end;
    if (const std::optional<char> byte = cluster.size() == 1 ? Cp1252Byte(cluster[0]) : std::nullopt) {
      bytes += *byte;
      continue;
    }
    const UnstorableCharacter c = PlainForm(cluster);
    bytes += c.plain ? c.plain : '?';
    if (changed) changed->push_back(c);
  }
  return bytes;
}

std::string FromUtf8Text(std::string_view utf8, std::vector<UnstorableCharacter>& changed) {
  return FromQString(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), &changed);
}

}  // namespace rt
