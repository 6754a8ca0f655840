#pragma once
// Functions on bitmaps: lines of text drawn centred into a new bitmap, and
// the pixel size of an image resource or file.

#include <memory>

#include "runtime/core/array.h"
#include "runtime/core/value.h"
#include "runtime/gui/guibitmap.h"

// A new bitmap, a light grey copy of oBmp for a disabled item, of the same
// size and depth; oBmp is not changed. True-colour pixels become greys from
// 195 to 255 (white 205), a palette image gets a grey-scale colour table.
// Its transparent colour is its own background colour. The caller owns it.
rt::GuiBitmapPtr kpGrayBmp(const rt::GuiBitmap& oBmp);

// A new nWdPx x nHtPx bitmap with the texts of aText drawn centred, one a
// line, the block centred vertically with nSpc (0) pixels between lines, in
// font cCompname ("9.Arial") and colour nColor (black) on a ground that is
// its transparent colour: black for white text, else white. A "~" marks a
// hot-key letter and is not drawn. aFile {file name, type word}: the
// picture is written there instead (type beginning "gif", "jpg", "png", any
// case; else BMP) and NIL is returned.
rt::Value kpTextBmp(const rt::ArrayPtr& aText, double nWdPx, double nHtPx,
                    const rt::Value& cCompname = {}, const rt::Value& nColor = {},
                    const rt::Value& nSpc = {}, const rt::Value& aFile = {});

// The size of image xImage: a resource number or the name of an existing
// file. False, and the sizes untouched, when it does not load.
bool kpImgSize(const rt::Value& xImage, int& nXpx, int& nYpx, const rt::Value& cDllname = {});
