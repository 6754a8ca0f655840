// Resource images as Qt shows them. Runtime only.
#pragma once

#include <QIcon>

#include "runtime/gui/guibitmap.h"

namespace rt::gui {

// The icon of resource `id`; a null icon when the resource is missing. Qt thread.
QIcon ResourceIcon(int id);

}  // namespace rt::gui
