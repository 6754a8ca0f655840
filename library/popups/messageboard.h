#pragma once
// kpBillboard: a small fixed-size window of blank text lines, returned open;
// the caller writes the lines while it works and destroys the window.

#include "library/window/dialogwindow.h"
#include "runtime/core/value.h"

// A board titled cTitle (" ") nRows x nCols (5 x 36; pixels, 130 x 368, in
// the library's pixel mode without lOvdPx) centred in oParent (the
// application window's drawing area) and shifted nRowAdj/nColAdj, owned by
// oOwner, in colours aColor ({16777216, -2}). Its `cargo` holds the line
// statics (rows - 2 of them; line i at row i + 1), each as wide as the
// board, justified by cJust ("c": C centred, L left, other right) in font
// cCompName ("11.Arial"). Returned shown, with the focus, modeless; it
// cannot be resized and has no caption buttons.
kpcDlgPtr kpBillboard(const rt::Value& cTitle = {}, const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {},
                      const rt::Value& oParent = {}, const rt::Value& oOwner = {}, const rt::Value& nRows = {},
                      const rt::Value& nCols = {}, const rt::Value& aColor = {}, const rt::Value& cJust = {},
                      const rt::Value& cCompName = {}, const rt::Value& lOvdPx = {});
