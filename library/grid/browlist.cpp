/*
 * Turns keys, button releases and wheel turns on the pick list into a moved selection or a chosen
 * item. Wheel turns are posted as Up or Down keys, so they meet the same wrap test as typed ones.
 */
#include "library/grid/browlist.h"

#include "runtime/core/array.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"

namespace key = rt::gui::key;
namespace event = rt::gui::event;

kpcBrowList::kpcBrowList(const rt::Value& parent, const rt::Value& owner, rt::gui::Point pos, rt::gui::Size size,
                         const rt::Value& presParams, bool visible)
    : GuiListBox(parent, owner, pos, size, presParams, visible) {
  programKeysFirst(true);
}

void kpcBrowList::keyboard(const rt::Value& nKey) {
  const int k = rt::gui::WholeKey(nKey);
  if (lWrap && markMode == kSingle && (k == key::kUp || k == key::kDown)) {
    const int count = numItems();
    const rt::Value marked = editBuffer();
    // With nothing marked this is 0, which matches neither end, so the list box handles the key;
    // with 5 items, Down on item 5 marks item 1.
    const int current = marked.array()->empty() ? 0 : marked.array()->get(1).intOr(0);
    if (count > 0 && k == key::kUp && current == 1) {
      setData(rt::Value(count), true);
      return;
    }
    if (count > 0 && k == key::kDown && current == count) {
      setData(rt::Value(1), true);
      return;
    }
  }
  GuiListBox::keyboard(nKey);
}

void kpcBrowList::lbUp(rt::gui::Point pos) {
  captureMouse(false);
  GuiListBox::lbUp(pos);
  // For the cell editor's list, the selected event makes its block send Enter to the editor.
  post(lClick && markMode == kSingle ? event::kItemSelected : event::kItemMarked);
}

void kpcBrowList::wheel(rt::gui::Point, int amount) { post(event::kKeyboard, amount > 0 ? key::kUp : key::kDown); }
