// The reference fonts text is measured and drawn in, as Qt fonts. Runtime only.
#pragma once

#include <QFont>

#include "runtime/graphics/textmetrics.h"

namespace rt::gfx {

// The installed face for `spec` at the reference resolution: pixel size
// pointSize * kReferenceDpi / 72, substituted family, hinting off.
QFont ReferenceFont(const FontAttributes& spec);

}  // namespace rt::gfx
