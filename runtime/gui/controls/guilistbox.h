#pragma once
// A list of text items. Items are numbered from 1. Marking an item (click,
// arrow keys) reports "item marked"; a double click or Enter reports "item
// selected".

#include <string>
#include <vector>

#include "runtime/gui/controls/itemwindow.h"

class QListWidget;

namespace rt {

class GuiListBox : public gui::ItemWindow {
 public:
  GuiListBox(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
             gui::Size size = {}, const Value& presParams = Value(), bool visible = true);
  std::string className() const override { return "GuiListBox"; }

  static constexpr int kSingle = 1;
  static constexpr int kMultiple = 2;
  static constexpr int kExtended = 3;

  // Set before create().
  int markMode = kSingle;
  bool horizScroll = false;
  bool vertScroll = true;
  // The box shrinks to show whole items only; its top edge stays.
  bool adjustHeight = false;
  // The box is a popup window over its parent, as a drop-down list is: it
  // shows above every window, moved up and then shortened to stay on the
  // screen, with a scroll bar whenever it shows fewer items than it holds.
  // While it shows, it alone takes the mouse: a press outside it closes it
  // (onClose runs) and reaches nothing else, nor does
  // the second click of a double click whose first closed it.
  bool popup = false;

  // Slot: the popup was closed by a press outside it (the program's window
  // the press fell on, or NIL; NIL; self).
  Value onClose;

  // Adds an item at the end and returns its number.
  int addItem(const std::string& text);
  // Inserts before item `n`; deletes item `n`.
  void insItem(int n, const std::string& text);
  void delItem(int n);
  void clear();
  void setItem(int n, const std::string& text);

  // Marks (or unmarks) the items numbered in `items` (a number or an array),
  // leaving the other marks, and returns the marked items. setData(items)
  // marks exactly those items.
  using DataControl::setData;
  Value setData(const Value& items, bool mark);
  // Numbers of the marked items, in order.
  Value editBuffer() const override;

  // With no keyboard slot, Enter selects the marked item.
  void keyboard(const Value& key) override;
  void handleEvent(int event, const Value& mp1, const Value& mp2) override;

 protected:
  QWidget* makeWidget(QWidget* parentWidget) override;
  void released() override {
    onClose = Value();
    ItemWindow::released();
  }
  void showData(const Value& items) override;

 private:
  // Pushes the item texts to the native list. Qt thread work is queued.
  void pushItems();
  // Takes the height of whole items (adjustHeight). Qt thread.
  void fitWholeItems(QListWidget* list);

  std::vector<int> marked_;  // 1-based, kept in step with the native list
};

using GuiListBoxPtr = std::shared_ptr<GuiListBox>;

}  // namespace rt
