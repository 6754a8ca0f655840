/*
 * Helpers that work on a whole list box or memo text at once: finding an item by its text, sorting
 * the items in place, and working out where a text's lines begin when wrapped to a width.
 */
#include "library/controls/listfunctions.h"

#include <algorithm>
#include <vector>

#include "library/controls/multilineedit.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"

// The match is exact, case and blanks included; of equal items the first is returned, and 0 means
// none.
int kpScanList(const rt::GuiListBox& oList, const std::string& cText) {
  RT_PROC("KPSCANLIST");
  for (int i = 1; i <= oList.numItems(); ++i) {
    if (oList.getItem(i) == cText) return i;
  }
  return 0;
}

rt::GuiListBox& kpSortList(rt::GuiListBox& oList, const rt::Value& lNonCase) {
  RT_PROC("KPSORTLIST");
  const int count = oList.numItems();
  if (count == 0) return oList;
  std::vector<std::string> items;
  for (int i = 1; i <= count; ++i) items.push_back(oList.getItem(i));
  // Both sorts are stable. The items b, A, a, B become A, a, b, B without regard to case, and A,
  // B, a, b by bytes.
  if (lNonCase.logicalOr(false)) {
    std::stable_sort(items.begin(), items.end(),
                     [](const std::string& a, const std::string& b) { return rt::Upper(a) < rt::Upper(b); });
  } else {
    std::stable_sort(items.begin(), items.end());  // bytes, as the runtime's sort orders texts
  }
  oList.clear();
  for (const std::string& item : items) oList.addItem(item);
  return oList;
}

// Lets a hidden, read-only edit control do the wrapping, then asks it for the start of each line
// until it answers 0 or less. Element n of the result is the start of line n.
rt::ArrayPtr kpMemoPos(const std::string& cTxt, double nCols, const rt::Value& cCompname) {
  RT_PROC("KPMEMOPOS");
  MleArgs args;
  args.nRow = 1;
  args.nCol = 1;
  args.nRowHt = 20;
  args.nColWd = nCols;
  args.oParent = rt::AppDesktop();
  args.lEdit = rt::Value(false);
  args.cCompName = cCompname;
  args.lVisible = rt::Value(false);
  args.lOvdPx = rt::Value(true);
  std::shared_ptr<kpcMle> edit = kpMle(args);
  edit->setData(rt::Value(cTxt));
  rt::ArrayPtr positions = rt::NewArray();
  for (int line = 1;; ++line) {
    int start = edit->charFromLine(line);
    if (start <= 0) break;
    positions->items.emplace_back(start);
  }
  edit->destroy();
  return positions;
}
