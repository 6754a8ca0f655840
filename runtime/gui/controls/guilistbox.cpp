/*
 * Keeps the item texts and the marked numbers under itemsMutex_ and mirrors them in a QListWidget.
 * Program calls change the kept copy, then pass the change to the widget; marks the user makes
 * come back through itemSelectionChanged, which replaces marked_ and posts an event. Items count
 * from 1 for the program and from 0 in Qt. Inserting, deleting and clearing rebuild the whole
 * native list and drop the marks, while addItem() and setItem() touch one row.
 */
#include "runtime/gui/controls/guilistbox.h"

#include <QListWidget>

#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/bridge/router_qt.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/window_qt.h"

namespace rt {
namespace {

QStringList toQt(const std::vector<std::string>& items) {
  QStringList list;
  for (const auto& item : items) list << gui::ToQString(item);
  return list;
}

}  // namespace

GuiListBox::GuiListBox(const Value& parent, const Value& owner, gui::Point pos, gui::Size size,
                       const Value& presParams, bool visible)
    : ItemWindow(parent, owner, pos, size, presParams, visible) {
  tabStop = true;
  setKeyUse(KeyUse::Lists);
}

QWidget* GuiListBox::makeWidget(QWidget* parentWidget) {
  auto* list = new QListWidget(parentWidget);
  list->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  list->setSelectionMode(markMode == kMultiple   ? QAbstractItemView::MultiSelection
                         : markMode == kExtended ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
  list->setHorizontalScrollBarPolicy(horizScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(vertScroll || popup ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  if (popup) gui::Router::makePopup(list);
  {
    std::lock_guard lock(itemsMutex_);
    list->addItems(toQt(items_));
  }
  // Comes after the items are in, since the row height is measured on the first of them.
  if (adjustHeight) fitWholeItems(list);
  auto weak = weak_from_this();
  QObject::connect(list, &QListWidget::itemSelectionChanged, [weak, list] {
    auto self = std::static_pointer_cast<GuiListBox>(gui::HoldOnQt(weak));
    if (!self) return;
    // The whole selection is read anew from top to bottom, so marked_ stays in ascending order.
    std::vector<int> marked;
    for (int row = 0; row < list->count(); ++row)
      if (list->item(row)->isSelected()) marked.push_back(row + 1);
    {
      std::lock_guard lock(self->itemsMutex_);
      self->marked_ = marked;
    }
    self->setChanged(true);
    // With no current row, currentRow() is -1 and item 0 is reported.
    self->post(gui::event::kItemMarked, list->currentRow() + 1);
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, [weak, list](QListWidgetItem* item) {
    if (auto self = std::static_pointer_cast<GuiListBox>(gui::HoldOnQt(weak)))
      self->post(gui::event::kItemSelected, list->row(item) + 1);
  });
  return list;
}

void GuiListBox::fitWholeItems(QListWidget* list) {
  applyPresParams(list);  // the item height follows the font
  const int frame = 2 * list->frameWidth();
  // An empty list has no row to measure, so the font's height stands in.
  const int row = list->count() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height();
  const gui::Size size = currentSize();
  // A box with room for no more than one row keeps its height.
  if (row <= 0 || size.h <= frame + row) return;
  // With rows of 15 and a frame of 2 in all, a height of 100 gives 2 + 98 / 15 * 15 = 92. As y
  // counts upwards, the box then moves up by the 8 it lost, which keeps its top in place.
  const int fitted = frame + (size.h - frame) / row * row;
  const gui::Point pos = currentPos();
  cacheGeometry({pos.x, pos.y + size.h - fitted}, {size.w, fitted});
}

void GuiListBox::pushItems() {
  std::vector<std::string> items;
  {
    std::lock_guard lock(itemsMutex_);
    items = items_;
    // The rebuilt native list has no selection and its signals are blocked, so the marks must be
    // dropped here.
    marked_.clear();
  }
  widgetOp<QListWidget>([shown = toQt(items)](QListWidget* list) {
    QSignalBlocker quiet(list);
    list->clear();
    list->addItems(shown);
  });
}

int GuiListBox::addItem(const std::string& text) {
  int n = appendItem(text);
  widgetOp<QListWidget>([shown = gui::ToQString(text)](QListWidget* list) { list->addItem(shown); });
  return n;
}

void GuiListBox::insItem(int n, const std::string& text) {
  {
    std::lock_guard lock(itemsMutex_);
    // A number of 0 or less inserts before the first item, one past the end appends.
    n = std::clamp(n, 1, static_cast<int>(items_.size()) + 1);
    items_.insert(items_.begin() + (n - 1), text);
  }
  pushItems();
}

void GuiListBox::delItem(int n) {
  {
    std::lock_guard lock(itemsMutex_);
    // Returns before pushItems(), so an unknown number leaves the marks alone too.
    if (n < 1 || n > static_cast<int>(items_.size())) return;
    items_.erase(items_.begin() + (n - 1));
  }
  pushItems();
}

void GuiListBox::clear() {
  {
    std::lock_guard lock(itemsMutex_);
    items_.clear();
  }
  pushItems();
}

void GuiListBox::setItem(int n, const std::string& text) {
  {
    std::lock_guard lock(itemsMutex_);
    if (n < 1 || n > static_cast<int>(items_.size())) return;
    items_[n - 1] = text;
  }
  widgetOp<QListWidget>([n, shown = gui::ToQString(text)](QListWidget* list) {
    if (QListWidgetItem* item = list->item(n - 1)) item->setText(shown);
  });
}

Value GuiListBox::setData(const Value& items, bool mark) {
  std::vector<int> numbers;
  if (items.isNumber()) numbers.push_back(items.intOr(0));
  if (items.isArray())
    for (const Value& v : items.array()->items) numbers.push_back(v.intOr(0));
  {
    std::lock_guard lock(itemsMutex_);
    for (int n : numbers) {
      if (n < 1 || n > static_cast<int>(items_.size())) continue;
      // In a single-selection box each further mark replaces the last: of {2, 5} only 5 stays
      // marked.
      if (markMode == kSingle && mark) marked_.clear();
      // Erased first, so that a number given twice or already marked is held once.
      std::erase(marked_, n);
      if (mark) marked_.push_back(n);
    }
    std::sort(marked_.begin(), marked_.end());
  }
  widgetOp<QListWidget>([numbers, mark](QListWidget* list) {
    QSignalBlocker quiet(list);  // the program's own marks are not reported back
    for (int n : numbers) {
      QListWidgetItem* item = list->item(n - 1);
      if (item == nullptr) continue;
      // Also moves the current row, from which the arrow keys go on.
      if (mark && list->selectionMode() == QAbstractItemView::SingleSelection) list->setCurrentItem(item);
      item->setSelected(mark);
    }
  });
  // Taken from the kept marks, not from the widget.
  return editBuffer();
}

void GuiListBox::showData(const Value& items) {
  // Unmarks everything first, since marking with setData() adds to the marks already there.
  setData(editBuffer(), false);
  setData(items, true);
}

Value GuiListBox::editBuffer() const {
  std::lock_guard lock(itemsMutex_);
  ArrayPtr numbers = NewArray();
  for (int n : marked_) numbers->items.push_back(n);
  return numbers;
}

void GuiListBox::handleEvent(int event, const Value& mp1, const Value& mp2) {
  if (event == gui::event::kPopupClosed)
    runSlot(onClose, mp1);
  else
    ItemWindow::handleEvent(event, mp1, mp2);
}

void GuiListBox::keyboard(const Value& key) {
  if (onKeyboard.isBlock() || gui::WholeKey(key) != gui::key::kEnter) {
    Window::keyboard(key);
    return;
  }
  // Copied out, so that itemSelected() runs with the mutex free for methods such as editBuffer()
  // that lock it.
  std::vector<int> marked;
  {
    std::lock_guard lock(itemsMutex_);
    marked = marked_;
  }
  // With several items marked, the lowest number is selected; with none, Enter does nothing.
  if (!marked.empty()) itemSelected(marked.front());
}

}  // namespace rt
