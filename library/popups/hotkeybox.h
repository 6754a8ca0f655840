#pragma once
// kpHotbox: lines of text with one "Esc=Close" button; a listed hot key
// closes the box and runs its block, Esc and Enter close it with nothing run.

#include "runtime/core/value.h"

// Shows the texts of aText in a box sized to them, titled cTitle (" "),
// shifted nRowAdj/nColAdj (pixels in the library's pixel mode without
// lOvdPx), in colours aColors (kpSetColor()), font cCompname ("12.Tessel
// Crt"), nRowHt rows high (computed from the lines when NIL or 0), owned by
// oOwner. aHotkeys: pairs {nKey, bBlock}; the first pair for a key (other
// than Esc and Enter) closes the box and runs its block with no arguments
// while the box is still shown. Always returns true.
bool kpHotbox(const rt::Value& aText, const rt::Value& aHotkeys = {}, const rt::Value& cTitle = {},
              const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {}, const rt::Value& aColors = {},
              const rt::Value& cCompname = {}, const rt::Value& nRowHt = {}, const rt::Value& oOwner = {},
              const rt::Value& lOvdPx = {});

namespace popups {

// The box's height in rows for n lines.
double HotboxRows(int lines);

}  // namespace popups
