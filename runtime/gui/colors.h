#pragma once
// Colours are numbers: an RGB colour is 16777216 + r + g*256 + b*65536 (bit
// 24 set); the system colours windows use are taken from the Qt palette
// through one table; every other number (small platform numbers, -1 black)
// reads as it does on drawn pages (runtime/graphics/colornumber.h).

namespace rt::gui {

namespace color {
constexpr int kRgbBit = 16777216;
constexpr int kBlack = kRgbBit;
constexpr int kWhite = kRgbBit + 0xFFFFFF;
constexpr int kRed = kRgbBit + 0x0000FF;
constexpr int kReadOnlyBackground = -2;
constexpr int kTransparentDefault = -6;
constexpr int kEntryBackground = -47;
}  // namespace color

}  // namespace rt::gui
