#pragma once
// kpAmenu: a small list menu laid straight onto a window inside a raised
// frame, following the mouse; releasing the button over it, a click, or
// Enter chooses the marked item.

#include "runtime/core/value.h"
#include "runtime/gui/geometry.h"

// Shows aList ({}) at row nRow, column nCol of oParent (pixels x, y in the
// library's pixel mode without lOvdPx), nRowHt rows high ((items + 1) x
// 0.85) and nColWd columns wide (longest item x 0.85 when NIL or 0), in
// colours aColor (kpSetColor()) and font cCompname (kpSetFont()), item
// nSelect (1) marked, framed by cStyle ("raised"), Up and Down wrapping
// round unless lWrap is false. Returns the chosen item's number, 0 when the
// menu is left without a choice (Esc, the list losing the focus, a press
// on the parent). The parent's own left-button handler is back afterwards.
int kpAmenu(const rt::Value& nRow, const rt::Value& nCol, const rt::Value& aList, const rt::Value& nRowHt,
            const rt::Value& nColWd, const rt::Value& oParent, const rt::Value& aColor = {},
            const rt::Value& cCompname = {}, const rt::Value& nSelect = {}, const rt::Value& cStyle = {},
            const rt::Value& lWrap = {}, const rt::Value& lOvdPx = {});

namespace popups {

// AmenMotion: true when `pos` lies within the rectangle at `origin` of
// `size`, edges included.
bool PointerInside(rt::gui::Point pos, rt::gui::Point origin, rt::gui::Size size);

}  // namespace popups
