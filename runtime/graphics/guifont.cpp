/*
 * Converts between compound font names and font attributes, and keeps one such set of attributes
 * per GuiFont. Parsing first splits off the size, then sorts the remaining words into style flags
 * and family, and writing the name joins the same parts again. A GuiFont changes its attributes
 * only after a whole name has parsed, and its setters keep the bold flag and weight class in step.
 * Installed fonts matter only when the available families are listed.
 */
#include "runtime/graphics/guifont.h"

#include <QFontDatabase>
#include <QStringList>
#include <cctype>
#include <charconv>

#include "runtime/graphics/fonts.h"
#include "runtime/graphics/text_qt.h"

namespace rt {

namespace gfx {

namespace {

// The size part: "12." or "8.5."; returns the size and the rest of the name.
std::optional<std::pair<double, std::string_view>> SplitSize(std::string_view name) {
  // The cast is needed because std::isdigit is undefined for negative values, which a plain char
  // gives for Windows-1252 letters above 127.
  auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  std::size_t end = 0;
  while (end < name.size() && isDigit(name[end])) ++end;
  if (end == 0 || end >= name.size() || name[end] != '.') return std::nullopt;
  std::size_t fractionEnd = end + 1;
  while (fractionEnd < name.size() && isDigit(name[fractionEnd])) ++fractionEnd;
  // Digits after the first dot belong to the size only if another dot closes them. "8.5.Arial"
  // gives 8.5 and "Arial", while "12.Courier New" has no digits there and splits at its first dot.
  if (fractionEnd > end + 1 && fractionEnd < name.size() && name[fractionEnd] == '.') end = fractionEnd;
  double size = 0;
  const std::string number(name.substr(0, end));
  if (std::from_chars(number.data(), number.data() + number.size(), size).ec != std::errc()) return std::nullopt;
  return std::pair{size, name.substr(end + 1)};
}

}  // namespace

std::optional<FontAttributes> ParseCompoundName(std::string_view name) {
  const auto sized = SplitSize(name);
  if (!sized) return std::nullopt;
  FontAttributes spec;
  spec.pointSize = sized->first;
  QStringList familyWords;
  const QString rest = QString::fromLatin1(sized->second.data(), static_cast<qsizetype>(sized->second.size()));
  // Style words are taken out wherever they stand, so "10.Arial Bold Narrow" gives the bold family
  // "Arial Narrow". Runs of blanks collapse to one.
  for (const QString& word : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (word == QLatin1String("Bold")) {
      spec.bold = true;
    } else if (word == QLatin1String("Italic")) {
      spec.italic = true;
    } else if (word == QLatin1String("Underscore")) {
      spec.underscore = true;
    } else {
      familyWords << word;
    }
  }
  if (familyWords.isEmpty()) return std::nullopt;
  spec.family = familyWords.join(QLatin1Char(' ')).toLatin1().toStdString();
  spec.weight = spec.bold ? 700 : 400;
  return spec;
}

std::string CompoundName(const FontAttributes& spec) {
  // Up to six significant digits without trailing zeros: 12 gives "12." and 8.5 gives "8.5.".
  std::string name = QString::number(spec.pointSize, 'g', 6).toStdString() + '.' + spec.family;
  if (spec.bold) name += " Bold";
  if (spec.italic) name += " Italic";
  if (spec.underscore) name += " Underscore";
  return name;
}

}  // namespace gfx

bool GuiFont::create(std::string_view compoundName) {
  if (!compoundName.empty() && !configure(compoundName)) return false;
  created_ = true;
  return true;
}

bool GuiFont::configure(std::string_view compoundName) {
  const auto spec = gfx::ParseCompoundName(compoundName);
  if (!spec) return false;
  spec_ = *spec;
  return true;
}

std::string GuiFont::familyName() const { return spec_.family; }

void GuiFont::setFamilyName(std::string_view family) {
  spec_.family = QString::fromLatin1(family.data(), static_cast<qsizetype>(family.size())).trimmed().toLatin1().toStdString();
}

void GuiFont::setNominalPointSize(double size) {
  if (size > 0) spec_.pointSize = size;
}

void GuiFont::setBold(bool bold) {
  spec_.bold = bold;
  spec_.weight = bold ? 700 : 400;
}

void GuiFont::setWeightClass(int weight) {
  spec_.weight = weight;
  spec_.bold = weight >= 700;
}

std::vector<std::shared_ptr<GuiFont>> GuiFont::list() const {
  const QStringList installed = QFontDatabase::families();
  QStringList families;
  for (const char* own : {"Arial", "Courier New", "Times New Roman"}) {
    // The program's name is listed, but the test is for its substitute face, since that is what
    // gets drawn.
    if (installed.contains(ToQString(gfx::SubstituteFamily(own)))) families << QLatin1String(own);
  }
  for (const QString& family : installed) {
    if (QFontDatabase::isScalable(family) && !families.contains(family)) families << family;
  }
  std::vector<std::shared_ptr<GuiFont>> fonts;
  for (const QString& family : families) {
    auto font = std::make_shared<GuiFont>();
    font->spec_.family = FromQString(family);
    // Only the size is carried over; style and weight keep their defaults.
    font->spec_.pointSize = spec_.pointSize;
    font->created_ = true;
    fonts.push_back(std::move(font));
  }
  return fonts;
}

}  // namespace rt
