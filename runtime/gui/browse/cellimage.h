#pragma once
// What the value of an image column's cell shows.

#include "runtime/core/value.h"
#include "runtime/gui/browse/browseframe.h"

namespace rt::gui {

// The picture `value` gives in a column of type `columnType` (GuiColumn's
// image types): icons and bitmaps a resource number or a GuiBitmap, system
// icons a number, file icons a program file name of an existing file or
// folder. An empty picture for any other value. Runtime thread.
FrameImage CellImage(int columnType, const Value& value);

}  // namespace rt::gui
