/*
 * Adds end-to-end wrapping and one-click choice to the runtime list box, both in single mode only
 * and otherwise left to the base class.
 */
#include "library/popups/choicelist.h"

#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"

namespace popups {

namespace key = rt::gui::key;

bool ChoiceList::create() {
  if (wrap && markMode == kSingle) programKeysFirst(true);
  return GuiListBox::create();
}

void ChoiceList::keyboard(const rt::Value& key) {
  if (wrap && markMode == kSingle) {
    const int code = rt::gui::WholeKey(key), count = numItems(), marked = FirstMarked();
    // With 5 items, Up on item 1 marks item 5 and Down on item 5 marks item 1; the return keeps
    // the base class from moving the mark again.
    if (code == key::kUp && marked == 1) return void(setData(rt::Value(count)));
    if (code == key::kDown && marked == count) return void(setData(rt::Value(1)));
  }
  GuiListBox::keyboard(key);
}

void ChoiceList::lbUp(rt::gui::Point pos) {
  GuiListBox::lbUp(pos);
  if (clickChooses && markMode == kSingle) post(rt::gui::event::kItemSelected, rt::Value(FirstMarked()));
}

int ChoiceList::FirstMarked() const {
  const rt::Value marked = editBuffer();
  return marked.isArray() && !marked.array()->empty() ? marked.array()->get(1).intOr(0) : 0;
}

}  // namespace popups
