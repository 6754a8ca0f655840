#pragma once
// Scroll bar factories: a 16-pixel bar fitted to a parent's right or bottom
// edge, and a bar placed on the grid. Each returns the created bar.

#include <memory>

#include "runtime/core/value.h"
#include "runtime/gui/controls/guiscrollbar.h"

using ScrollBarPtr = std::shared_ptr<rt::GuiScrollBar>;

constexpr int kScrollBarPixels = 16;

// A bar along the parent's right edge (cType beginning with V or v) or its
// bottom edge (anything else), from the parent's current size; with lBoth the
// 16 x 16 corner stays free. aRange empty: {0, parent height / 20}. nSbSize 1,
// lVisible and lAutoTrak true. The coordinate mode does not apply.
ScrollBarPtr kpScrBar(const rt::Value& cType, const rt::Value& oParent = {},
                             const rt::Value& lBoth = {}, const rt::Value& aRange = {},
                             const rt::Value& nSbSize = {}, const rt::Value& lVisible = {},
                             const rt::Value& lAutoTrak = {});

// A bar over the grid rectangle, by the factory convention. aRange is passed
// on as given; nBtnSize (the scroll box) 40.
ScrollBarPtr kpScrBttn(double nRow, double nCol, const rt::Value& cType, double nRowHt,
                              double nColWd, const rt::Value& aRange = {},
                              const rt::Value& oParent = {}, const rt::Value& nBtnSize = {},
                              const rt::Value& lVisible = {}, const rt::Value& lAutoTrak = {},
                              const rt::Value& lOvdPx = {});
