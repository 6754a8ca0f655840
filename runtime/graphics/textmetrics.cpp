/*
 * Builds Qt fonts at 1440 dpi and measures text in them, scaling pixels to page units. The
 * renderer draws with the same ReferenceFont, so a change there shifts both measuring and drawing.
 */
#include "runtime/graphics/textmetrics.h"

#include "runtime/graphics/textmetrics_qt.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <optional>

#include "runtime/graphics/fonts.h"
#include "runtime/graphics/text_qt.h"

namespace rt::gfx {

QFont ReferenceFont(const FontAttributes& spec) {
  QFont font(ToQString(SubstituteFamily(spec.family)));
  // 10 points give 10 * 1440 / 72 = 200 pixels, which is about 35.3 page units; tiny sizes stop at
  // 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(spec.pointSize * kReferenceDpi / 72))));
  font.setBold(spec.bold);
  // Bold wins over a numeric weight; 400, zero and negative weights keep Qt's default.
  if (!spec.bold && spec.weight != 400 && spec.weight > 0) {
    font.setWeight(static_cast<QFont::Weight>(std::clamp(spec.weight, 1, 1000)));
  }
  font.setItalic(spec.italic);
  font.setUnderline(spec.underscore);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(false);
  return font;
}

TextExtent MeasureText(const FontAttributes& spec, std::string_view text) {
  // Reports print many texts in one font: keep the last metrics per thread.
  thread_local std::optional<FontAttributes> lastSpec;
  thread_local std::optional<QFontMetricsF> lastMetrics;
  // Only one font is remembered, so alternating between two rebuilds the metrics on each call.
  if (!lastSpec || !(*lastSpec == spec)) {
    lastMetrics.emplace(ReferenceFont(spec));
    lastSpec = spec;
  }
  return {lastMetrics->horizontalAdvance(ToQString(text)) * kUnitsPerReferencePixel,
          lastMetrics->ascent() * kUnitsPerReferencePixel,
          lastMetrics->descent() * kUnitsPerReferencePixel};
}

}  // namespace rt::gfx
