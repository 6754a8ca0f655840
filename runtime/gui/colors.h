#pragma once
// Colours are numbers: an RGB colour is 16777216 + r + g*256 + b*65536 (bit
// 24 set); the system colours windows use are taken from the Qt palette
// through one table; every other number (small platform numbers, -1 black)
// reads as it does on drawn pages (runtime/graphics/colornumber.h).

#include <QColor>
#include <QPalette>
#include <optional>

namespace rt::gui {

namespace color {
constexpr int kRgbBit = 16777216;
constexpr int kBlack = kRgbBit;
constexpr int kWhite = kRgbBit + 0xFFFFFF;
constexpr int kReadOnlyBackground = -2;
constexpr int kTransparentDefault = -6;
constexpr int kEntryBackground = -47;
}  // namespace color

// The palette role of a system colour, empty for an RGB colour or an unknown number.
std::optional<QPalette::ColorRole> SystemColorRole(long long colour);

// The colour a number stands for under `palette` (system colours read from it).
QColor ToQColor(long long colour, const QPalette& palette);

// RGB number of a Qt colour, with bit 24 set.
long long FromQColor(const QColor& colour);

}  // namespace rt::gui
