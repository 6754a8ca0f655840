// Colours as the program gives them: a number with bit 24 set carries
// red + 256 * green + 65536 * blue; small numbers are palette colours and
// negative numbers system colours.
#pragma once

#include "runtime/graphics/displaylist.h"

namespace rt::gfx {

// The colour `number` stands for; an unknown number gives black.
Rgb RgbFromColorNumber(long long number);

}  // namespace rt::gfx
