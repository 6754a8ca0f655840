// Display lists drawn with Qt. Runtime only.
#pragma once

#include <QPainter>

#include "runtime/graphics/displaylist.h"

namespace rt::gfx {

// Draws `list` on the painter's device, its page scaled onto `viewPort`
// (device pixels from the device's lower-left corner, y up). The device's
// height is taken from painter.device(). An empty view port or page draws
// nothing. Leaves the painter's state as it found it.
void Render(QPainter& painter, const DisplayList& list, const ViewPort& viewPort);

}  // namespace rt::gfx
