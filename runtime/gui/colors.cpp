#include "runtime/gui/colors_qt.h"

#include "runtime/graphics/colornumber.h"

namespace rt::gui {
namespace {

struct SystemColor {
  long long number;
  QPalette::ColorRole role;
};
// The system colours the program uses, with the palette role that shows each.
constexpr SystemColor kSystemColors[] = {
    {color::kReadOnlyBackground, QPalette::Window},
    {-3, QPalette::WindowText},
    {color::kTransparentDefault, QPalette::Button},
    {-5, QPalette::ButtonText},
    {color::kEntryBackground, QPalette::Base},
    {-48, QPalette::Text},
    {-7, QPalette::Highlight},
    {-8, QPalette::HighlightedText},
};

}  // namespace

std::optional<QPalette::ColorRole> SystemColorRole(long long colour) {
  for (const SystemColor& c : kSystemColors)
    if (c.number == colour) return c.role;
  return std::nullopt;
}

QColor ToQColor(long long colour, const QPalette& palette) {
  if (auto role = SystemColorRole(colour)) return palette.color(*role);
  // RGB, palette and the other platform numbers read as on drawn pages.
  return QColor::fromRgb(gfx::RgbFromColorNumber(colour));
}

long long FromQColor(const QColor& colour) {
  return color::kRgbBit + colour.red() + colour.green() * 256LL + colour.blue() * 65536LL;
}

}  // namespace rt::gui
