#pragma once
// A set of tab pages on one grid rectangle: tabs side by side along the top
// (or bottom) edge, one page in front, the pages one tab group.

#include "runtime/core/array.h"
#include "runtime/core/value.h"

// The tab of page nPos (from 1) as the runtime's offsets: nPre the percent of
// the set's width nStatWd left of the tab, nPost the percent right of it
// less 0.1. nTabWd is the tab's width in pixels.
struct TabOffsets {
  double nPre = 0, nPost = 0;
};
TabOffsets CalcOffset(int nPos, double nStatWd, double nTabWd);

// The created pages of aPages ({caption, background colour} each, in tab
// order) over the grid rectangle. nActvPg (1) is in front. nTabWd columns
// (pixel mode: pixels; empty: the width shared out), nTabHt rows (pixels;
// empty: 20 pixels). cType beginning with B: tabs along the bottom, else the
// top. lTabstop true, cCompName "8.MS Sans Serif", lVisible true.
rt::ArrayPtr kpTabSet(double nRow, double nCol, double nRowHt, double nColWd,
                      const rt::Value& aPages, const rt::Value& oParent = {},
                      const rt::Value& nActvPg = {}, const rt::Value& nTabWd = {},
                      const rt::Value& nTabHt = {}, const rt::Value& cType = {},
                      const rt::Value& lTabstop = {}, const rt::Value& cCompName = {},
                      const rt::Value& lVisible = {}, const rt::Value& lOvdPx = {});
