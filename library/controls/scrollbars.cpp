/*
 * Creates scroll bars from a rectangle that each factory works out in its own way: kpScrBar() from
 * the parent's current size, kpScrBttn() from grid coordinates. Both then hand over to Realise(),
 * which applies the shared settings and creates the bar. A bar fitted by kpScrBar() is measured
 * once, so whoever resizes the parent later must move the bar too.
 */
#include "library/controls/scrollbars.h"

#include <cctype>

#include "library/controls/factory.h"
#include "runtime/core/array.h"

namespace {

bool IsVertical(const rt::Value& cType) {
  // NIL, a number or an empty text counts as horizontal; the emptiness test must come before the
  // first character is read.
  return cType.isText() && !cType.text().empty() && std::toupper(cType.text()[0]) == 'V';
}

ScrollBarPtr Realise(const rt::Value& parent, rt::gui::Point pos, rt::gui::Size size,
                            const rt::Value& cType, const rt::Value& aRange, int boxSize,
                            const rt::Value& lVisible, const rt::Value& lAutoTrak) {
  auto bar = std::make_shared<rt::GuiScrollBar>(parent, rt::Value(), pos, size, rt::Value(),
                                                lVisible.logicalOr(true));
  bar->autoTrack = lAutoTrak.logicalOr(true);
  bar->setRange(aRange);
  bar->setScrollBoxSize(boxSize);
  bar->type = IsVertical(cType) ? rt::GuiScrollBar::kVertical : rt::GuiScrollBar::kHorizontal;
  bar->create();
  return bar;
}

}  // namespace

ScrollBarPtr kpScrBar(const rt::Value& cType, const rt::Value& oParent,
                             const rt::Value& lBoth, const rt::Value& aRange,
                             const rt::Value& nSbSize, const rt::Value& lVisible,
                             const rt::Value& lAutoTrak) {
  // Only the parent is taken from this placement; the rectangle is worked out below, directly in
  // pixels.
  const Placement place(oParent, true);
  const auto parent = place.parent().as<rt::gui::Window>();
  const rt::gui::Size s = parent ? parent->currentSize() : rt::gui::Size{};
  const int corner = lBoth.logicalOr(false) ? kScrollBarPixels : 0;
  const bool vertical = IsVertical(cType);
  // Y counts from the bottom, so the vertical bar starts above the corner and the horizontal one
  // stops short of it. In a 300 x 200 parent with lBoth they are 16 x 184 at (284, 16) and 284 x
  // 16 at (0, 0).
  const rt::gui::Point pos = vertical ? rt::gui::Point{s.w - kScrollBarPixels, corner} : rt::gui::Point{0, 0};
  const rt::gui::Size size = vertical ? rt::gui::Size{kScrollBarPixels, s.h - corner}
                                      : rt::gui::Size{s.w - corner, kScrollBarPixels};
  // NIL and an array without elements both take the default; a parent 200 pixels high gives {0,
  // 10}. Other values go to the bar unchanged.
  const bool emptyRange = aRange.isNil() || (aRange.isArray() && aRange.array()->empty());
  const rt::Value range = emptyRange ? rt::Value(rt::NewArray({0, s.h / kRowPixels})) : aRange;
  return Realise(place.parent(), pos, size, cType, range, nSbSize.intOr(1), lVisible, lAutoTrak);
}

ScrollBarPtr kpScrBttn(double nRow, double nCol, const rt::Value& cType, double nRowHt,
                              double nColWd, const rt::Value& aRange, const rt::Value& oParent,
                              const rt::Value& nBtnSize, const rt::Value& lVisible,
                              const rt::Value& lAutoTrak, const rt::Value& lOvdPx) {
  const Placement place(oParent, lOvdPx);
  const PixelRect rect = place.rect(nRow, nCol, nRowHt, nColWd);
  return Realise(place.parent(), rect.pos(), rect.size(), cType, aRange, nBtnSize.intOr(40),
                 lVisible, lAutoTrak);
}
