/*
 * Builds a list box from the factory's arguments and gives it its own handling of keys, clicks and
 * the wheel. A key is first tried as a wrap move, then given to the list's default handling, and
 * last to the owner's keyboard slot. Clicks and wheel turns are not acted on directly but posted
 * to the box as events. The type-ahead search stands apart: it works on plain texts and leaves
 * marking the item and changing the field to its caller.
 */
#include "library/controls/listbox.h"

#include <algorithm>
#include <cctype>

#include "library/controls/factory.h"
#include "library/controls/librarydefaults.h"
#include "runtime/core/array.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/bridge/qtcall.h"

namespace {

using rt::gui::key::kDown;
using rt::gui::key::kEnter;
using rt::gui::key::kUp;

int MarkModeOf(const rt::Value& cMode) {
  const std::string mode = cMode.textOr("S");
  // Only the first character counts, so "multiple" and "M" are the same. The cast matters because
  // toupper is undefined for negative char values.
  switch (mode.empty() ? 'S' : std::toupper(static_cast<unsigned char>(mode[0]))) {
    case 'M': return rt::GuiListBox::kMultiple;
    case 'E': return rt::GuiListBox::kExtended;
    default: return rt::GuiListBox::kSingle;
  }
}

std::size_t WidestItem(const rt::ArrayPtr& items) {
  std::size_t widest = 0;
  for (const rt::Value& item : items->items) widest = std::max(widest, item.textOr("").size());
  return widest;
}

// The first item whose first `search.size()` characters, trimmed and
// lower-cased, equal `search`; 0 when none does.
int FindByPrefix(const std::vector<std::string>& items, const std::string& search) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (rt::Lower(rt::AllTrim(std::string_view(items[i]).substr(0, search.size()))) == search)
      return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

// With items Apple, Apricot and Banana and the field "Ap", the key r searches "apr" and returns
// item 2 with the text "Apr", in the item's own case. The key x finds nothing for "apx", so "ap"
// is searched again and item 1 is returned without a text, which leaves the field as it is.
std::optional<TypeAheadMatch> ListTypeAhead(const std::vector<std::string>& items,
                                            std::string_view fieldText, int nKey) {
  std::string search = rt::AllTrim(fieldText);
  if (rt::gui::IsCharacterKey(nKey))
    search += static_cast<char>(nKey);
  else if (nKey == rt::gui::key::kBackspace && !search.empty())
    search.pop_back();
  else if (nKey != rt::gui::key::kBackspace)
    return std::nullopt;
  search = rt::Lower(search);
  // An empty search equals the empty prefix of the first item, so Backspace that clears the field
  // marks item 1 and returns an empty text.
  if (const int item = FindByPrefix(items, search))
    return TypeAheadMatch{item, items[item - 1].substr(0, search.size())};
  // Reached with an empty search only when the list has no items; pop_back on an empty string
  // would be undefined.
  if (search.empty()) return TypeAheadMatch{};
  search.pop_back();
  return TypeAheadMatch{FindByPrefix(items, search), std::nullopt};
}

int kpcListBox::markedItem() {
  rt::gui::CallOnQt([] {});  // the keys handed back before have moved the native mark
  const rt::Value marked = editBuffer();
  return marked.isArray() ? marked.array()->get(1).intOr(0) : 0;
}

// Must run before the list sees the key. In a list of five, Down on item 4 is left to the list,
// which marks 5; only the next Down finds the mark on the last item and goes to 1.
bool kpcListBox::wrapped(int code) {
  if (!lWrap || markMode != kSingle || (code != kUp && code != kDown)) return false;
  const int at = markedItem(), last = numItems();
  if (code == kUp && at == 1) {
    setData(rt::Value(last), true);
    return true;
  }
  if (code == kDown && at == last) {
    setData(rt::Value(1), true);
    return true;
  }
  return false;
}

void kpcListBox::keyboard(const rt::Value& key) {
  const int code = rt::gui::WholeKey(key);
  if (wrapped(code)) return;
  if (!onKeyboard.isBlock()) {
    GuiListBox::keyboard(key);
    return;
  }
  // Enter with no item marked posts nothing, but the slot below still runs.
  if (code == kEnter) {
    if (const int at = markedItem()) post(rt::gui::event::kItemSelected, at);
  } else if (code != 0 && nativeUsesKey(code)) {
    defaultKey(code);
  }
  runSlot(onKeyboard, key);
}

void kpcListBox::lbUp(rt::gui::Point pos) {
  captureMouse(false);
  const bool chooses = lClick && markMode == kSingle;
  post(chooses ? rt::gui::event::kItemSelected : rt::gui::event::kItemMarked, markedItem());
  GuiListBox::lbUp(pos);
}

void kpcListBox::wheel(rt::gui::Point, int amount) {
  // One item a notification, whatever the size of the amount.
  post(rt::gui::event::kKeyboard, amount > 0 ? kUp : kDown);
}

std::shared_ptr<kpcListBox> kpListBox(const ListBoxArgs& a) {
  const rt::ArrayPtr items = a.aArray.isArray() ? a.aArray.array() : rt::NewArray();
  Placement place(a.oParent, a.lOvdPx);
  const double rowScale = place.pixelMode() ? 20 : 1, colScale = place.pixelMode() ? 10 : 1;
  // Ten items give 7.5 rows, or 150 pixels in pixel mode. A widest text of 20 characters gives
  // 19.1 columns, or 191 pixels.
  const double height = rt::Empty(a.nRowHt) ? items->size() * 0.75 * rowScale : a.nRowHt.numOr(0);
  const double width =
      rt::Empty(a.nColWd) ? (WidestItem(items) * 0.83 + 2.5) * colScale : a.nColWd.numOr(0);

  rt::ArrayPtr pres = a.aPres.isArray() ? a.aPres.array() : rt::NewArray();
  pres->items.push_back(
      rt::NewArray({rt::gui::pp::kFont, a.cCompname.isNil() ? kpSetFont() : a.cCompname}));
  auto box = MakeControl<kpcListBox>(place, place.rect(a.nRow, a.nCol, height, width),
                                     rt::Value(pres), a.lVisible);
  box->lWrap = a.lWrap.logicalOr(false);
  box->lClick = a.lClick.logicalOr(false);
  box->markMode = MarkModeOf(a.cMode);
  box->vertScroll = a.lVscroll.logicalOr(true);
  box->horizScroll = a.lHscroll.logicalOr(false);
  box->tabStop = a.lTabStop.logicalOr(true);
  box->adjustHeight = a.lAdjHt.logicalOr(true);
  box->popup = a.lPopup.logicalOr(false);
  box->programKeysFirst(true);
  ApplyLook(*box, a.aColor.isNil() ? rt::Value(rt::NewArray({16777216, 33554431})) : a.aColor, {});
  for (const rt::Value& item : items->items) box->addItem(item.textOr(""));
  box->create();  // with its items, so that whole items fit its height
  return box;
}
