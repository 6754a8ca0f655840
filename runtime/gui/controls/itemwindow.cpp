/*
 * Keeps item texts under itemsMutex_ and turns marked and selected events into virtual calls that
 * run the slots.
 */
#include "runtime/gui/controls/itemwindow.h"

#include "runtime/gui/bridge/events.h"

namespace rt::gui {

int ItemWindow::numItems() const {
  std::lock_guard lock(itemsMutex_);
  return static_cast<int>(items_.size());
}

// Item 1 is items_[0]; the text is copied out while the lock is held.
std::string ItemWindow::getItem(int n) const {
  std::lock_guard lock(itemsMutex_);
  return n >= 1 && n <= static_cast<int>(items_.size()) ? items_[n - 1] : std::string();
}

int ItemWindow::appendItem(const std::string& text) {
  std::lock_guard lock(itemsMutex_);
  items_.push_back(text);
  // Read under the same lock as the append, so another thread's append cannot shift the number.
  return static_cast<int>(items_.size());
}

void ItemWindow::handleEvent(int event, const Value& mp1, const Value& mp2) {
  if (event == event::kItemMarked)
    itemMarked(mp1.intOr(0));
  else if (event == event::kItemSelected)
    itemSelected(mp1.intOr(0));
  else
    DataControl::handleEvent(event, mp1, mp2);
}

void ItemWindow::itemMarked(int item) { runSlot(onItemMarked, item); }
void ItemWindow::itemSelected(int item) { runSlot(onItemSelected, item); }

}  // namespace rt::gui
