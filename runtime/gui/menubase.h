#pragma once
// What menu bars and menus share: a list of items, each {caption, block,
// style, attributes}, numbered from 1, with their enabled and checked marks.
// Choosing an item runs its block with (position, NIL, menu), or the menu's
// item-selected slot when the item has no block.

#include <mutex>
#include <string>
#include <vector>

#include "runtime/gui/window.h"

class QAction;

namespace rt::gui {

class MenuBase : public Window {
 public:
  MenuBase(const Value& parent, const Value& owner);

  static constexpr int kStyleSeparator = 4;

  // The caption this menu shows as an item of another menu ("~File").
  std::string title;

  // Slots: (position, NIL, self).
  Value onItemSelected;
  Value onItemMarked;  // the item under the mouse or the arrow keys changed

  // Adds {caption, block, style, attributes} (a caption alone is enough; a
  // caption that is a menu makes a submenu). Returns the item's position.
  int addItem(const Value& item);
  // Inserts before position `at`; removes the item at `at`.
  void insItem(int at, const Value& item);
  void delItem(int at);
  // {caption, block, style, attributes}, NIL when out of range.
  Value getItem(int at) const;
  int numItems() const;

  void enableItem(int at) { setItemFlag(at, &Item::enabled, true); }
  void disableItem(int at) { setItemFlag(at, &Item::enabled, false); }
  bool isItemEnabled(int at) const { return itemFlag(at, &Item::enabled); }
  void checkItem(int at, bool check = true) { setItemFlag(at, &Item::checked, check); }
  bool isItemChecked(int at) const { return itemFlag(at, &Item::checked); }

  void handleEvent(int event, const Value& mp1, const Value& mp2) override;
  virtual void itemSelected(int at);
  virtual void itemMarked(int at);

 protected:
  struct Item {
    Value caption;
    Value block;
    int style = 0;
    int attributes = 0;
    bool enabled = true;
    bool checked = false;
  };
  // Makes the native actions for the items. Qt thread.
  void fillNative(QWidget* w);
  // Rebuilds the native actions after a change.
  void pushItems();
  // Submenus among the items refer back to this menu as their parent.
  void released() override;

 private:
  static Item itemOf(const Value& value);
  void setItemFlag(int at, bool Item::*flag, bool on);
  bool itemFlag(int at, bool Item::*flag) const;

  mutable std::mutex itemsMutex_;
  std::vector<Item> items_;
};

}  // namespace rt::gui
