#pragma once
// The drop-down pick list of an entry field (kpcGetUtil): a kpcListBox in
// the field's oListBox holding aItems, shown by openlist, refilled by
// SetList, and searched by the type-ahead of kpmListKeys while it has the
// focus. The field's owner installs the list's handlers.
//
// A field and its list belong to the thread of the field's window.

#include <string>

#include "library/controls/getutil.h"
#include "runtime/core/value.h"

// Shows the list with item nSelect marked, in front and with the focus;
// lListVisible true, lAutoClosed false. Nothing without a list.
void openlist(kpcGetUtil& field, int nSelect = 1);
// The items the list held (an empty array without a list). A non-empty
// array aList then replaces them and becomes aItems; anything else leaves
// the list as it was.
rt::Value SetList(kpcGetUtil& field, const rt::Value& aList);
// The type-ahead for one key typed in the field's list (any runtime list
// box in oListBox: a grid cell's pick list too). An empty field
// value switches it on (lIsrch); Esc, or lIsrch off, does nothing more. A
// match marks its item and gives the field the item's first characters
// (cOriginal kept); a match only without the last character marks it.
void kpmListKeys(kpcGetUtil& field, int nKey, bool& lIsrch);
// Shows `text` in the field as the list's choice: by the picture, caret at
// the engine's cursor, cOriginal kept (setData with "listbox").
void ShowListText(kpcGetUtil& field, const std::string& text);
