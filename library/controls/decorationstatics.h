#pragma once
// Passive decoration statics: 3-D lines, group boxes, boxes and frames chosen
// by a type word, and system icons. Factories of the library's convention
// (factory.h); each returns the created static.

#include <string>

#include "runtime/core/value.h"
#include "runtime/gui/controls/guistatic.h"

// A 3-D line 2 pixels high along the top edge of row nRow, nColWd columns
// long. cType exactly "raised": raised; anything else: recessed.
rt::GuiStaticPtr kpLine(double nRow, double nCol, double nColWd, const rt::Value& oParent = {},
                        const rt::Value& cType = {}, const rt::Value& lClipSib = {},
                        const rt::Value& lVisible = {}, const rt::Value& lOvdPx = {});

// A group box over the grid rectangle, reaching 5 pixels above its top edge
// for the caption (NIL: none). Note the order: lOvdPx before lVisible.
rt::GuiStaticPtr kpGbox(double nRow, double nCol, double nRowHt, double nColWd,
                        const rt::Value& oParent = {}, const rt::Value& cCaption = {},
                        const rt::Value& lClipSib = {}, const rt::Value& lOvdPx = {},
                        const rt::Value& lVisible = {});

// The static type code of a box type word (any case): RAISEDBOX/RAISED 12,
// RECESSEDBOX/RECESSED 13, RAISEDRECT 14, RECESSEDRECT 15, other words with
// RAISED 12 or RECESSED 13, FGNDFRAME 8, BGNDFRAME 9, FGNDRECT 6, BGNDRECT 7,
// HALFTONERECT 10, HALFTONEFRAME 11, every other word 12.
int BoxTypeCode(const std::string& cType);

// A box, rectangle or frame of kind cType (" ": a raised box) over the grid rectangle.
rt::GuiStaticPtr kpStat(double nRow, double nCol, double nRowHt, double nColWd,
                        const rt::Value& oParent = {}, const rt::Value& cType = {},
                        const rt::Value& lClipSib = {}, const rt::Value& lVisible = {},
                        const rt::Value& lOvdPx = {});

// System icon nStyle with its top-left corner at (nRow, nCol), as large as the icon.
rt::GuiStaticPtr kpSysIcon(double nRow, double nCol, int nStyle, const rt::Value& oParent = {},
                           const rt::Value& lOvdPx = {});
