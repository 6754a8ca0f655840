#include "runtime/graphics/colornumber.h"

#include <array>
#include <atomic>

namespace rt::gfx {

namespace {

constexpr long long kRgbFlag = 16777216;

// The sixteen palette colours, by number.
constexpr std::array<Rgb, 16> kPalette{
    0xffffffff,  // 0 background
    0xff0000ff,  // 1 blue
    0xffff0000,  // 2 red
    0xffff00ff,  // 3 pink
    0xff00ff00,  // 4 green
    0xff00ffff,  // 5 cyan
    0xffffff00,  // 6 yellow
    0xff000000,  // 7 neutral
    0xff808080,  // 8 dark grey
    0xff000080,  // 9 dark blue
    0xff800000,  // 10 dark red
    0xff800080,  // 11 dark pink
    0xff008000,  // 12 dark green
    0xff008080,  // 13 dark cyan
    0xff804000,  // 14 brown
    0xffc0c0c0,  // 15 pale grey
};

std::atomic<SystemColorTable> installedTable{nullptr};

// Black and white, and the two backgrounds used on drawn pages, for when
// no table is installed.
Rgb FallbackSystemColor(long long number) {
  switch (number) {
    case -2: return 0xffffffff;   // white
    case -47: return 0xffffffff;  // editable background
    case -53: return 0xfff0f0f0;  // menu background
    default: return 0xff000000;   // -1 black, and anything unknown
  }
}

}  // namespace

Rgb RgbFromColorNumber(long long number) {
  if (number >= kRgbFlag && number < 2 * kRgbFlag) {
    const auto rgb = static_cast<Rgb>(number - kRgbFlag);
    const Rgb red = rgb & 0xff;
    const Rgb green = (rgb >> 8) & 0xff;
    const Rgb blue = (rgb >> 16) & 0xff;
    return 0xff000000 | (red << 16) | (green << 8) | blue;
  }
  if (number >= 0 && number < static_cast<long long>(kPalette.size())) return kPalette[number];
  const SystemColorTable table = installedTable.load();
  return table ? table(number) : FallbackSystemColor(number);
}

void SetSystemColorTable(SystemColorTable table) { installedTable.store(table); }

}  // namespace rt::gfx
