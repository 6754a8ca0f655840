/*
 * Keeps a menu's item list and mirrors it into Qt actions. A change edits items_ under
 * itemsMutex_, lets go of the lock, and has pushItems() rebuild all the native actions from a
 * copy. Choosing or hovering an action posts its position as an event, which handleEvent() turns
 * into a call of the item's block or the menu's slot.
 */
#include "runtime/gui/menubase.h"

#include <QAction>
#include <QMenu>

#include "runtime/core/codeblock.h"
#include "runtime/gui/events.h"
#include "runtime/gui/qtext.h"

namespace rt::gui {

MenuBase::MenuBase(const Value& parent, const Value& owner)
    : Window(parent, owner, {}, {}, Value(), false) {
  setKeyUse(KeyUse::All);  // menus keep their own keys
}

// A value that is not an array is taken whole as the caption, so a submenu can be given directly.
MenuBase::Item MenuBase::itemOf(const Value& value) {
  Item item;
  if (!value.isArray()) {
    item.caption = value;
    return item;
  }
  const Array& a = *value.array();
  item.caption = a.get(1);
  item.block = a.get(2);
  item.style = a.get(3).intOr(0);
  item.attributes = a.get(4).intOr(0);
  return item;
}

int MenuBase::addItem(const Value& item) {
  int at;
  {
    std::lock_guard lock(itemsMutex_);
    items_.push_back(itemOf(item));
    // Read under the same lock as the insertion, so an item added by another thread cannot change
    // the position returned.
    at = static_cast<int>(items_.size());
  }
  pushItems();
  return at;
}

void MenuBase::insItem(int at, const Value& item) {
  {
    std::lock_guard lock(itemsMutex_);
    // With three items, position 0 becomes 1 and 9 becomes 4, which appends; delItem() ignores
    // such positions instead.
    at = std::clamp(at, 1, static_cast<int>(items_.size()) + 1);
    items_.insert(items_.begin() + (at - 1), itemOf(item));
  }
  pushItems();
}

void MenuBase::delItem(int at) {
  {
    std::lock_guard lock(itemsMutex_);
    if (at < 1 || at > static_cast<int>(items_.size())) return;
    items_.erase(items_.begin() + (at - 1));
  }
  pushItems();
}

Value MenuBase::getItem(int at) const {
  std::lock_guard lock(itemsMutex_);
  if (at < 1 || at > static_cast<int>(items_.size())) return Value();
  const Item& item = items_[at - 1];
  // The enabled and checked marks are not part of the array.
  return NewArray({item.caption, item.block, item.style, item.attributes});
}

int MenuBase::numItems() const {
  std::lock_guard lock(itemsMutex_);
  return static_cast<int>(items_.size());
}

void MenuBase::setItemFlag(int at, bool Item::*flag, bool on) {
  {
    std::lock_guard lock(itemsMutex_);
    if (at < 1 || at > static_cast<int>(items_.size())) return;
    items_[at - 1].*flag = on;
  }
  pushItems();
}

bool MenuBase::itemFlag(int at, bool Item::*flag) const {
  std::lock_guard lock(itemsMutex_);
  return at >= 1 && at <= static_cast<int>(items_.size()) && items_[at - 1].*flag;
}

void MenuBase::fillNative(QWidget* w) {
  std::vector<Item> items;
  {
    std::lock_guard lock(itemsMutex_);
    // Works on a copy so that no Qt call runs with the mutex held.
    items = items_;
  }
  for (QAction* action : w->actions()) {
    w->removeAction(action);
    // Deletes the actions made here, which have the widget as parent; others are only detached.
    if (action->parent() == w) delete action;
  }
  // The actions refer to the menu weakly and do not keep it alive. The position each one captures
  // matches the list because every change rebuilds them all.
  auto weak = weak_from_this();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    int at = static_cast<int>(i) + 1;
    auto* action = new QAction(w);
    // The style is tested first, so a separator's caption is ignored.
    if (item.style == kStyleSeparator) {
      action->setSeparator(true);
    } else if (auto sub = item.caption.as<MenuBase>()) {
      action->setText(MnemonicCaption(sub->title));
      action->setMenu(qobject_cast<QMenu*>(sub->widget()));
    } else {
      action->setText(MnemonicCaption(item.caption.textOr("")));
      action->setCheckable(item.checked);
      action->setChecked(item.checked);
      QObject::connect(action, &QAction::triggered, [weak, at] {
        if (auto self = std::static_pointer_cast<Window>(weak.lock())) self->post(event::kItemSelected, at);
      });
    }
    action->setEnabled(item.enabled);
    QObject::connect(action, &QAction::hovered, [weak, at] {
      if (auto self = std::static_pointer_cast<Window>(weak.lock())) self->post(event::kItemMarked, at);
    });
    w->addAction(action);
  }
}

void MenuBase::pushItems() {
  widgetOp([weak = weak_from_this()](QWidget* w) {
    if (auto self = std::static_pointer_cast<MenuBase>(weak.lock())) self->fillNative(w);
  });
}

void MenuBase::released() {
  std::vector<Item> items;
  std::lock_guard lock(itemsMutex_);
  items.swap(items_);  // freed once the lock is released
}

void MenuBase::handleEvent(int event, const Value& mp1, const Value& mp2) {
  if (event == event::kItemSelected)
    itemSelected(mp1.intOr(0));
  else if (event == event::kItemMarked)
    itemMarked(mp1.intOr(0));
  else
    Window::handleEvent(event, mp1, mp2);
}

void MenuBase::itemSelected(int at) {
  // The block is copied out and run without the lock: it may change this menu's items, which would
  // deadlock on itemsMutex_.
  Value block;
  {
    std::lock_guard lock(itemsMutex_);
    if (at >= 1 && at <= static_cast<int>(items_.size())) block = items_[at - 1].block;
  }
  if (block.isBlock())
    Eval(block, at, Value(), self());
  else
    runSlot(onItemSelected, at);
}

void MenuBase::itemMarked(int at) { runSlot(onItemMarked, at); }

}  // namespace rt::gui
