// Colours as the program gives them: a number with bit 24 set carries
// red + 256 * green + 65536 * blue; small numbers are palette colours and
// negative numbers system colours.
#pragma once

#include "runtime/graphics/displaylist.h"

namespace rt::gfx {

// The colour `number` stands for; an unknown number gives black.
Rgb RgbFromColorNumber(long long number);

// The window runtime keeps the table of system colours (negative numbers)
// and installs it here, so drawn pages use the same colours as windows.
// Until then, and after installing null, black and white are known.
using SystemColorTable = Rgb (*)(long long number);
void SetSystemColorTable(SystemColorTable table);

}  // namespace rt::gfx
