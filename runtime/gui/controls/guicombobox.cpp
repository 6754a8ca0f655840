/*
 * Keeps the items, the field text and the current item number on the program's side, guarded by
 * itemsMutex_, and mirrors them in a QComboBox. Program calls change the kept copy first, then
 * hand the same change to the box with its signals blocked. What the user types or picks comes
 * back through the box's signals, which update the copy or post events.
 */
#include "runtime/gui/controls/guicombobox.h"

#include <QComboBox>
#include <QLineEdit>

#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/router_qt.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/window_qt.h"

namespace rt {

GuiComboBox::GuiComboBox(const Value& parent, const Value& owner, gui::Point pos, gui::Size size,
                         const Value& presParams, bool visible)
    : ItemWindow(parent, owner, pos, size, presParams, visible) {
  tabStop = true;
  setKeyUse(KeyUse::Typing);
}

QWidget* GuiComboBox::makeWidget(QWidget* parentWidget) {
  auto* box = new QComboBox(parentWidget);
  box->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  box->setEditable(type != kDropDownList);
  box->setInsertPolicy(QComboBox::NoInsert);
  // A kDropDownList box has no line edit; in the others, a bufferLength of 0 or less still leaves
  // room for one character.
  if (box->lineEdit() != nullptr) box->lineEdit()->setMaxLength(std::max(1, bufferLength));
  {
    std::lock_guard lock(itemsMutex_);
    for (const auto& item : items_) box->addItem(gui::ToQString(item));
    // The program's 0, no item, becomes Qt's index -1. Selecting overwrites an editable field, so
    // the kept text goes in afterwards.
    box->setCurrentIndex(current_ - 1);
    if (box->isEditable()) box->setEditText(gui::ToQString(text_));
  }
  if (autoTab && box->lineEdit() != nullptr)
    QObject::connect(box->lineEdit(), &QLineEdit::textEdited,
                     [edit = box->lineEdit()] { gui::Router::tabWhenFull(edit); });
  // Connected only once the box is filled, so that the initial items and text do not count as a
  // change.
  auto weak = weak_from_this();
  QObject::connect(box, &QComboBox::currentTextChanged, [weak, box](const QString& text) {
    auto self = std::static_pointer_cast<GuiComboBox>(gui::HoldOnQt(weak));
    if (!self) return;
    {
      std::lock_guard lock(self->itemsMutex_);
      self->text_ = gui::FromQString(text);
      self->current_ = box->findText(text) + 1;  // typed text may match no item
    }
    self->setChanged(true);
  });
  QObject::connect(box, &QComboBox::activated, [weak](int index) {
    if (auto self = std::static_pointer_cast<GuiComboBox>(gui::HoldOnQt(weak)))
      self->post(gui::event::kItemSelected, index + 1);
  });
  QObject::connect(box, &QComboBox::highlighted, [weak](int index) {
    if (auto self = std::static_pointer_cast<GuiComboBox>(gui::HoldOnQt(weak)))
      self->post(gui::event::kItemMarked, index + 1);
  });
  return box;
}

int GuiComboBox::addItem(const std::string& text) {
  int n = appendItem(text);
  widgetOp<QComboBox>([shown = gui::ToQString(text)](QComboBox* box) {
    // An empty box selects the first item it gets, which would otherwise come back as a change by
    // the user.
    QSignalBlocker quiet(box);
    QString text = box->currentText();
    box->addItem(shown);
    if (box->isEditable()) box->setEditText(text);  // adding never changes the field
  });
  return n;
}

void GuiComboBox::clear() {
  {
    std::lock_guard lock(itemsMutex_);
    items_.clear();
    current_ = 0;
  }
  widgetOp<QComboBox>([](QComboBox* box) {
    QSignalBlocker quiet(box);
    QString text = box->currentText();
    box->clear();
    if (box->isEditable()) box->setEditText(text);
  });
}

void GuiComboBox::showData(const Value& value) {
  const std::string text = value.textOr("");
  {
    std::lock_guard lock(itemsMutex_);
    text_ = text;
    // With items A, B, C the text B gives 2; a text that is no item gives 0, a repeated one its
    // first number.
    auto found = std::find(items_.begin(), items_.end(), text);
    current_ = found == items_.end() ? 0 : static_cast<int>(found - items_.begin()) + 1;
  }
  widgetOp<QComboBox>([shown = gui::ToQString(text)](QComboBox* box) {
    QSignalBlocker quiet(box);
    box->setCurrentIndex(box->findText(shown));
    if (box->isEditable()) box->setEditText(shown);
  });
}

Value GuiComboBox::editBuffer() const {
  std::lock_guard lock(itemsMutex_);
  return Value(text_);
}

int GuiComboBox::selectedItem() const {
  std::lock_guard lock(itemsMutex_);
  return current_;
}

}  // namespace rt
