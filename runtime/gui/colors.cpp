#include "runtime/gui/colors.h"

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
  if (colour < 0) return palette.color(SystemColorRole(colour).value_or(QPalette::Window));
  long long rgb = colour & 0xFFFFFF;
  return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>((rgb >> 16) & 0xFF));
}

long long FromQColor(const QColor& colour) {
  return color::kRgbBit + colour.red() + colour.green() * 256LL + colour.blue() * 65536LL;
}

}  // namespace rt::gui
