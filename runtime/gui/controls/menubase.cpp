/*
 * Keeps a menu's items on the runtime object and rebuilds the native Qt actions from them after a
 * change. An edit alters items_ under itemsMutex_, then pushItems() has the program draw its
 * owner-drawn items and hands fillNative() to widgetOp(). Native actions know their item only by
 * position; they post marked and selected events, which handleEvent() turns into itemMarked() and
 * itemSelected(). The mutex is not recursive, so program code and the locking methods must be
 * called with it free.
 */
#include "runtime/gui/controls/menubase.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

#include "runtime/core/codeblock.h"
#include "runtime/graphics/guipresspace.h"
#include "runtime/graphics/render_qt.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/window_qt.h"

namespace rt::gui {
namespace {

// Keeps what a presentation space draws for an owner-drawn item.
class RecordingDevice : public gfx::Device {
 public:
  explicit RecordingDevice(Size size) : size_(size) {}
  gfx::DeviceKind kind() const override { return gfx::DeviceKind::Window; }  // retained drawing
  int widthPixels() const override { return size_.w; }
  int heightPixels() const override { return size_.h; }
  double dpiX() const override { return 96; }
  double dpiY() const override { return 96; }
  // Each call replaces the list before it, so the last one presented is what the item shows; with
  // none, list() stays null.
  void present(std::shared_ptr<const gfx::DisplayList> list, const gfx::ViewPort&) override { list_ = std::move(list); }
  std::shared_ptr<const gfx::DisplayList> list() const { return list_; }

 private:
  Size size_;
  std::shared_ptr<const gfx::DisplayList> list_;
};

// An owner-drawn item in a native menu: shows the drawing the program made,
// the marked one under the mouse, and chooses the item on a click.
class DrawnItemWidget : public QWidget {
 public:
  // The bare action pointer stays valid because a QWidgetAction owns its default widget and so
  // outlives it.
  DrawnItemWidget(QWidgetAction* action, Size size, std::shared_ptr<const gfx::DisplayList> normal,
                  std::shared_ptr<const gfx::DisplayList> marked)
      : action_(action), normal_(std::move(normal)), marked_(std::move(marked)) {
    setFixedSize(size.w, size.h);
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& list = hovered_ ? marked_ : normal_;
    // An item without a drawing for this state leaves its area unpainted.
    if (!list) return;
    QPainter painter(this);
    gfx::Render(painter, *list, {0, 0, double(width()), double(height())});
  }
  void enterEvent(QEnterEvent*) override { setHovered(true); }
  void leaveEvent(QEvent*) override { setHovered(false); }
  void mouseReleaseEvent(QMouseEvent*) override {
    // A click on a disabled item neither chooses it nor closes the menu.
    if (!action_->isEnabled()) return;
    action_->trigger();
    if (auto* menu = qobject_cast<QMenu*>(parentWidget())) menu->close();
  }

 private:
  void setHovered(bool on) {
    hovered_ = on;
    // Passes the mark on through the signal fillNative() connects, so a drawn item reports
    // kItemMarked as an ordinary one does.
    if (on) emit action_->hovered();
    update();
  }
  QWidgetAction* action_;
  std::shared_ptr<const gfx::DisplayList> normal_;
  std::shared_ptr<const gfx::DisplayList> marked_;
  bool hovered_ = false;
};

}  // namespace

MenuBase::MenuBase(const Value& parent, const Value& owner)
    : Window(parent, owner, {}, {}, Value(), false) {
  setKeyUse(KeyUse::All);  // menus keep their own keys
}

// A value that is not an array is taken whole as the caption. Either way the item starts enabled
// and unchecked.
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
    at = static_cast<int>(items_.size());
  }
  // Called after the lock's block has ended, since pushItems() locks the same mutex again.
  pushItems();
  return at;
}

void MenuBase::insItem(int at, const Value& item) {
  {
    std::lock_guard lock(itemsMutex_);
    // Out-of-range positions are pulled in, not refused: with three items, 0 becomes 1 and 9
    // becomes 4, which appends.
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

// The array is built anew, so replacing its elements does not alter the menu. The enabled and
// checked marks are not in it.
Value MenuBase::getItem(int at) const {
  std::lock_guard lock(itemsMutex_);
  if (at < 1 || at > static_cast<int>(items_.size())) return Value();
  const Item& item = items_[at - 1];
  return NewArray({item.caption, item.block, item.style, item.attributes});
}

int MenuBase::numItems() const {
  std::lock_guard lock(itemsMutex_);
  return static_cast<int>(items_.size());
}

// `flag` picks the enabled or checked member. The full rebuild also redraws owner-drawn items,
// whose state flags depend on both.
void MenuBase::setItemFlag(int at, bool Item::*flag, bool on) {
  {
    std::lock_guard lock(itemsMutex_);
    if (at < 1 || at > static_cast<int>(items_.size())) return;
    items_[at - 1].*flag = on;
  }
  pushItems();
}

// A position out of range reads as false, so a missing item counts as neither enabled nor checked.
bool MenuBase::itemFlag(int at, bool Item::*flag) const {
  std::lock_guard lock(itemsMutex_);
  return at >= 1 && at <= static_cast<int>(items_.size()) && items_[at - 1].*flag;
}

void MenuBase::fillNative(QWidget* w) {
  std::vector<Item> items;
  {
    std::lock_guard lock(itemsMutex_);
    // Works on a copy, so the lock is not held while Qt objects are made and submenus are
    // consulted.
    items = items_;
  }
  // actions() returns its own list, which lets the loop remove actions as it goes. Those parented
  // to the widget are deleted, others only detached.
  for (QAction* action : w->actions()) {
    w->removeAction(action);
    if (action->parent() == w) delete action;
  }
  auto weak = weak_from_this();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    // The position is fixed in the handlers below, so any insertion or removal needs a rebuild to
    // keep the numbers true.
    int at = static_cast<int>(i) + 1;
    QAction* action;
    // A native that is not a QMenu, or an item with no normal drawing yet, falls back to an
    // ordinary text action.
    if ((item.attributes & kAttrOwnerDraw) && qobject_cast<QMenu*>(w) != nullptr && item.drawn[0]) {
      auto* drawnAction = new QWidgetAction(w);
      drawnAction->setDefaultWidget(new DrawnItemWidget(drawnAction, item.drawnSize, item.drawn[0], item.drawn[1]));
      action = drawnAction;
    } else {
      action = new QAction(w);
    }
    if (item.style == kStyleSeparator) {
      action->setSeparator(true);
    } else if (auto sub = item.caption.as<MenuBase>()) {
      action->setText(MnemonicCaption(sub->title));
      // The submenu's native widget must exist by now: without it the cast gives null and the item
      // opens nothing.
      action->setMenu(qobject_cast<QMenu*>(sub->widget()));
    } else {
      action->setText(MnemonicCaption(item.caption.textOr("")));
      // Checkable only while checked, so that clicking an unchecked item does not tick it.
      action->setCheckable(item.checked);
      action->setChecked(item.checked);
      // A choice is the user's input, as a button's click is: a busy thread drops it with the rest.
      QObject::connect(action, &QAction::triggered, [weak, at] {
        if (auto self = std::static_pointer_cast<Window>(HoldOnQt(weak))) self->postInput(event::kItemSelected, at);
      });
    }
    action->setEnabled(item.enabled);
    QObject::connect(action, &QAction::hovered, [weak, at] {
      if (auto self = std::static_pointer_cast<Window>(HoldOnQt(weak))) self->post(event::kItemMarked, at);
    });
    w->addAction(action);
  }
}

void MenuBase::drawOwnerItem(Item& item, int at) {
  // The program fills this array in place and the size is read back from it; left at {0, 0}, the
  // item is not drawn.
  ArrayPtr dims = NewArray({0, 0});
  measureItem(at, Value(dims));
  item.drawnSize = ToSize(Value(dims));
  if (item.drawnSize.w <= 0 || item.drawnSize.h <= 0) return;
  // A disabled, checked item gives 4 + 8 = 12, and its marked drawing gets 12 + 1 = 13.
  int base = (item.enabled ? 0 : kStateDisabled) | (item.checked ? kStateChecked : 0);
  for (int marked : {0, 1}) {
    // Each look gets its own device, so the marked drawing cannot replace the normal one.
    auto device = std::make_shared<RecordingDevice>(item.drawnSize);
    auto space = std::make_shared<GuiPresSpace>();
    space->create(device, item.drawnSize.w, item.drawnSize.h);
    space->setViewPort({0, 0, double(item.drawnSize.w), double(item.drawnSize.h)});
    Value rect = NewArray({0, 0, item.drawnSize.w, item.drawnSize.h});
    drawItem(Value(space), NewArray({at, 1, base | (marked ? kStateSelected : 0), rect}));
    item.drawn[marked] = device->list();
    space->destroy();
  }
}

void MenuBase::pushItems() {
  // The program draws its owner-drawn items here, in its own thread, never
  // under the lock.
  for (int at = 1; at <= numItems(); ++at) {
    // The count and bounds are checked anew for each item, because the program's drawing code may
    // have changed the list meanwhile.
    Item item;
    {
      std::lock_guard lock(itemsMutex_);
      if (at > static_cast<int>(items_.size())) break;
      item = items_[at - 1];
    }
    if (!(item.attributes & kAttrOwnerDraw)) continue;
    drawOwnerItem(item, at);
    std::lock_guard lock(itemsMutex_);
    if (at <= static_cast<int>(items_.size())) {
      // Only the drawing fields are written back, so a flag changed while the program was drawing
      // is kept.
      items_[at - 1].drawnSize = item.drawnSize;
      items_[at - 1].drawn[0] = item.drawn[0];
      items_[at - 1].drawn[1] = item.drawn[1];
    }
  }
  // The items are read when fillNative() runs, so it shows the list as it is then. The weak
  // reference makes this do nothing once the menu is gone.
  widgetOp([weak = weak_from_this()](QWidget* w) {
    if (auto self = std::static_pointer_cast<MenuBase>(HoldOnQt(weak))) self->fillNative(w);
  });
}

void MenuBase::released() {
  onItemSelected = onItemMarked = onMeasureItem = onDrawItem = Value();
  // Must stay declared before the lock: locals are destroyed in reverse order, so the items, and
  // submenus they may hold last, go after the mutex is free.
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

// The position is checked again, as the list may have shrunk since the event was posted. The block
// is copied out and run unlocked, because it may itself change the menu.
void MenuBase::itemSelected(int at) {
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
// An override must fill the array it is given, since drawOwnerItem() reads the size from that same
// array.
void MenuBase::measureItem(int at, const Value& dims) { runSlot(onMeasureItem, at, dims); }
void MenuBase::drawItem(const Value& presSpace, const Value& info) { runSlot(onDrawItem, presSpace, info); }

}  // namespace rt::gui
