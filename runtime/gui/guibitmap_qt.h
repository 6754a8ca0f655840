// Resource and system images as Qt shows them. Runtime only.
#pragma once

#include <QIcon>
#include <QStyle>
#include <optional>

#include "runtime/gui/guibitmap.h"

namespace rt::gui {

// The icon of resource `id`, made once per registered file; a null icon
// when the resource is missing. Qt thread.
QIcon ResourceIcon(int id);
// The toolkit's standard icon for system icon `number`; none for a number
// that names no system icon.
std::optional<QStyle::StandardPixmap> SystemIcon(int number);

}  // namespace rt::gui
