/*
 * Shows, refills and searches an entry field's pick list, and carries the choice back into the
 * field. kpmListKeys matches a typed key against the items, marks the one found and hands its text
 * to ShowListText. That text goes through the field's editor first, and the resulting buffer and
 * marking are then copied to the edit, so engine and edit agree.
 */
#include "library/controls/fieldlist.h"

#include "library/controls/listbox.h"
#include "runtime/core/array.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/keys.h"

namespace {

std::vector<std::string> ItemsOf(const rt::GuiListBox& list) {
  std::vector<std::string> items;
  for (int n = 1; n <= list.numItems(); ++n) items.push_back(list.getItem(n));
  return items;
}

}  // namespace

void openlist(kpcGetUtil& field, int nSelect) {
  auto list = field.oListBox.as<kpcListBox>();
  if (!list) return;
  list->show();
  list->setData(rt::Value(nSelect), true);
  list->toFront();
  field.lListVisible = true;
  field.lAutoClosed = false;
  rt::SetAppFocus(field.oListBox);
}

rt::Value SetList(kpcGetUtil& field, const rt::Value& aList) {
  rt::ArrayPtr previous = rt::NewArray();
  auto list = field.oListBox.as<kpcListBox>();
  if (!list) return previous;
  // The old items are copied out before clear() empties the list.
  for (const std::string& item : ItemsOf(*list)) previous->items.push_back(item);
  if (aList.isArray() && !aList.array()->empty()) {
    list->clear();
    // An item that is not text goes in as an empty line, so that list positions still match those
    // in aItems.
    for (const rt::Value& item : aList.array()->items) list->addItem(item.textOr(""));
    field.aItems = aList;
  }
  return previous;
}

void ShowListText(kpcGetUtil& field, const std::string& text) {
  if (!field.hasEngine()) return;
  field.editor->setData(rt::Value(text), true);
  field.SetEditBuffer(field.Get->buffer());
  // The marking is set after the new text is shown, from the caret the editor has just placed.
  field.setMarked(rt::NewArray({field.editor->marked.start, field.editor->marked.end}));
}

void kpmListKeys(kpcGetUtil& field, int nKey, bool& lIsrch) {
  auto list = field.oListBox.as<rt::GuiListBox>();
  if (field.status() != rt::gui::kCreated || !list || !field.hasEngine()) return;
  // lIsrch belongs to the caller and is only ever switched on here, so a search begun on an empty
  // field goes on after a match has filled it.
  if (rt::Empty(field.currentVal())) lIsrch = true;
  if (nKey == rt::gui::key::kEsc || !lIsrch) return;
  const auto match = ListTypeAhead(ItemsOf(*list), field.editBuffer().textOr(""), nKey);
  if (!match || match->item == 0) return;
  list->setData(rt::Value(match->item), true);
  if (match->fieldText) ShowListText(field, *match->fieldText);
}
