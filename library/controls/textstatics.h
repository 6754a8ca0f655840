#pragma once
// Text labels: one-row labels, word-wrapped text blocks, and the width of a
// text in a font. The factories follow the library's convention (factory.h):
// NIL arguments take the defaults named, positions are grid rows and columns
// or, in a pixel mode and without lOvdPx, pixels.

#include <string>

#include "runtime/core/value.h"
#include "runtime/gui/controls/guistatic.h"

// A one-row label at (nRow, nCol), created. nColWd NIL or 0: the text's width
// + 2 pixels. cJust: a word beginning with C centres, with L aligns left,
// anything else right (the default "R"). Colours from aColor (kpSetColor()),
// font cCompName (kpSetFont()), lClipSib true.
rt::GuiStaticPtr kpSay(double nRow, double nCol, const std::string& cText,
                       const rt::Value& oParent = {}, const rt::Value& nColWd = {},
                       const rt::Value& cJust = {}, const rt::Value& aColor = {},
                       const rt::Value& cCompName = {}, const rt::Value& lClipSib = {},
                       const rt::Value& lVisible = {}, const rt::Value& lOvdPx = {});

// A block of text wrapped at word boundaries, top-aligned, created. cJust: a
// word beginning with L aligns left, with R right, anything else centres.
// Font "8.Arial" by default.
rt::GuiStaticPtr kpMSay(double nRow, double nCol, double nRowHt, double nColWd,
                        const std::string& cText, const rt::Value& oParent = {},
                        const rt::Value& cJust = {}, const rt::Value& aColor = {},
                        const rt::Value& cCompname = {}, const rt::Value& lClipSib = {},
                        const rt::Value& lVisible = {}, const rt::Value& lOvdPx = {});

// Makes `label` a text static with these options (GuiStatic::kCenter ...),
// colours (NIL: kpSetColor()), font and clipping (NIL: true), before create().
void SetTextLook(rt::GuiStatic& label, const std::string& text, int options,
                 const rt::Value& aColor, const rt::Value& font, const rt::Value& lClipSib);

// The width in pixels of cStr as a window draws it in compound font cFont.
// REQUIRES: the program's Qt application exists.
double kpTxtWd(const std::string& cStr, const std::string& cFont);
