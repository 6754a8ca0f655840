#pragma once
// What menu bars and menus share: a list of items, each {caption, block,
// style, attributes}, numbered from 1, with their enabled and checked marks.
// Choosing an item runs its block with (position, NIL, menu), or the menu's
// item-selected slot when the item has no block.
//
// Owner-drawn items (attribute 131072) are measured and drawn by the
// program in its own thread whenever the items change: once as they look
// normally and once marked. The menu shows the drawing it got.

#include <mutex>
#include <string>
#include <vector>

#include "runtime/graphics/displaylist.h"
#include "runtime/gui/window.h"

class QAction;

namespace rt::gui {

class MenuBase : public Window {
 public:
  MenuBase(const Value& parent, const Value& owner);

  static constexpr int kStyleSeparator = 4;
  static constexpr int kAttrOwnerDraw = 131072;
  // Draw-item state flags.
  static constexpr int kStateSelected = 1;
  static constexpr int kStateDisabled = 4;
  static constexpr int kStateChecked = 8;

  // The caption this menu shows as an item of another menu ("~File").
  std::string title;

  // Slots: (position, NIL, self).
  Value onItemSelected;
  Value onItemMarked;  // the item under the mouse or the arrow keys changed
  // Owner-drawn items: (position, {w, h} to fill in pixels, self) and
  // (presentation space, {position, action 1, state flags, {0, 0, w, h}}, self).
  Value onMeasureItem;
  Value onDrawItem;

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
  virtual void measureItem(int at, const Value& dims);
  virtual void drawItem(const Value& presSpace, const Value& info);

 protected:
  struct Item {
    Value caption;
    Value block;
    int style = 0;
    int attributes = 0;
    bool enabled = true;
    bool checked = false;
    // An owner-drawn item's size and its drawing, normal and marked.
    Size drawnSize;
    std::shared_ptr<const gfx::DisplayList> drawn[2];
  };
  // Makes the native actions for the items. Qt thread.
  void fillNative(QWidget* w);
  // Rebuilds the native actions after a change.
  void pushItems();
  // Submenus among the items refer back to this menu as their parent.
  void released() override;

 private:
  static Item itemOf(const Value& value);
  // Asks the program for the size and drawing of an owner-drawn item.
  void drawOwnerItem(Item& item, int at);
  void setItemFlag(int at, bool Item::*flag, bool on);
  bool itemFlag(int at, bool Item::*flag) const;

  mutable std::mutex itemsMutex_;
  std::vector<Item> items_;
};

}  // namespace rt::gui
