/*
 * Builds a tab set as overlapping pages: each page gets the same pixel rectangle, and the offsets
 * from CalcOffset() move its tab along the shared edge. kpTabSet() settles the geometry once, then
 * configures and creates the pages in array order, so the result's order matches aPages. Without
 * an array in aPages the result is an empty array.
 */
#include "library/controls/tabpages.h"

#include <cctype>
#include <cmath>

#include "library/controls/factory.h"
#include "runtime/gui/controls/guitabpage.h"

// Position 2 with nStatWd 400 and nTabWd 100 has 100 pixels before it, so nPre is 25 and nPost is
// (400 - 200) / 400 * 100 - 0.1 = 49.9.
TabOffsets CalcOffset(int nPos, double nStatWd, double nTabWd) {
  const double before = (nPos - 1) * nTabWd;
  return {before / nStatWd * 100, (nStatWd - (before + nTabWd)) / nStatWd * 100 - 0.1};
}

namespace {

bool TabsAtBottom(const rt::Value& cType) {
  return cType.isText() && !cType.text().empty() && std::toupper(cType.text()[0]) == 'B';
}

// Four pages give 1, 2, 2, 3. The first-page test comes first, so a single page gets 1, not 3.
int GroupOf(std::size_t page, std::size_t pages) {
  return page == 1 ? 1 : page == pages ? 3 : 2;
}

}  // namespace

rt::ArrayPtr kpTabSet(double nRow, double nCol, double nRowHt, double nColWd,
                      const rt::Value& aPages, const rt::Value& oParent,
                      const rt::Value& nActvPg, const rt::Value& nTabWd,
                      const rt::Value& nTabHt, const rt::Value& cType,
                      const rt::Value& lTabstop, const rt::Value& cCompName,
                      const rt::Value& lVisible, const rt::Value& lOvdPx) {
  rt::ArrayPtr result = rt::NewArray();
  const std::size_t pages = aPages.isArray() ? aPages.array()->size() : 0;
  const Placement place(oParent, lOvdPx);
  const GridRect g = place.grid(nRow, nCol, nRowHt, nColWd);
  const double scale = place.pixelMode() ? 1 : kColumnPixels;
  // g is in grid columns, so a shared-out width needs kColumnPixels: 40 columns over 4 pages make
  // 10 columns a tab. A given nTabWd is already in pixels in pixel mode, hence the scale of 1.
  // With no pages the quotient means nothing, but the loop that would use it does not run.
  const double tabWd = rt::Empty(nTabWd) ? g.colWd / pages * kColumnPixels : nTabWd.numOr(0) * scale;
  const double tabHt = rt::Empty(nTabHt) ? kRowPixels
                                         : nTabHt.numOr(0) * (place.pixelMode() ? 1 : kRowPixels);
  const PixelRect rect = kpRc2px(g.row, g.col, g.rowHt, g.colWd, place.parentHeight());
  const rt::Value font = cCompName.isNil() ? rt::Value("8.MS Sans Serif") : cCompName;
  const int active = nActvPg.intOr(1);

  for (std::size_t i = 1; i <= pages; ++i) {
    const TabOffsets offsets = CalcOffset(static_cast<int>(i), rect.width, tabWd);
    const rt::Value& entry = aPages.array()->at(i);
    auto field = [&](std::size_t n) { return entry.isArray() ? entry.array()->get(n) : rt::Value(); };
    auto page = MakeControl<rt::GuiTabPage>(
        place, rect, rt::NewArray({rt::NewArray({rt::gui::pp::kFont, font})}), lVisible);
    page->setPresParam(rt::gui::pp::kBackground, field(2));
    page->caption = field(1).textOr("");
    // Only the page whose number equals nActvPg stays open; a number outside 1 to pages leaves
    // them minimized.
    page->minimized = static_cast<int>(i) != active;
    page->clipSiblings = true;
    page->preOffset = offsets.nPre;
    page->postOffset = offsets.nPost;
    page->tabHeight = static_cast<int>(std::lround(tabHt));
    page->type = TabsAtBottom(cType) ? rt::GuiTabPage::kTabBottom : rt::GuiTabPage::kTabTop;
    page->tabStop = lTabstop.logicalOr(true);
    page->group = GroupOf(i, pages);
    page->create();
    result->items.push_back(rt::Value(page));
  }
  return result;
}
