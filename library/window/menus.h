#pragma once
// The menus the menu manager (menumanager.h) builds: the popup menu kpcMenu,
// which keeps an image, a caption colour and the manager's {kind, id} for
// each of its items and, when its manager draws menus itself, measures and
// paints them; and the window's menu bar kpcMenuBar, whose three lists the
// manager fills for drawing the bar's own entries. Both belong to the thread
// of their window.

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/gui/controls/guimenu.h"
#include "runtime/gui/controls/guimenubar.h"
#include "runtime/graphics/guipresspace.h"
#include "runtime/gui/guibitmap.h"

class kpcMenuMgr;

class kpcMenu : public rt::GuiMenu {
 public:
  // oParent: the menu or menu bar this menu opens from.
  explicit kpcMenu(const rt::Value& oParent);
  std::string className() const override { return "kpcMenu"; }

  struct ItemKind {
    std::string kind;  // "menu", "item", or what the caller gave
    rt::Value id;      // the manager's text id
  };
  std::vector<ItemKind> aItems;
  std::vector<std::shared_ptr<rt::GuiBitmap>> aItemImgs;  // null: no image
  std::vector<rt::Value> aItemClr;
  std::string cBarText;  // side-bar text (owner drawing)
  bool lImg = false;     // some item has an image: every caption leaves room
  double nItemWdPx = 0;  // widest item measured so far
  double nFontWd = 0, nFontHt = 0;
  double nBarWdPx = 0;  // side bar width, 0 without one
  rt::Value nCaptionClr = 0;
  std::string barFont;  // the side bar's font, taken at create
  kpcMenuMgr* oMM = nullptr;  // the manager that built the menu; not owned

  // Takes the manager's font sizes (owner drawing) and makes the menu.
  bool create();
  // Appends aItem {caption, action, style, attributes}: xImg a bitmap resource
  // number or bitmap object, nClr the caption colour (NIL: the manager's),
  // cFlag the kind, cId the manager's id. Returns the item's position.
  int addItem(const rt::Value& aItem, const rt::Value& xImg = {}, const rt::Value& nClr = {},
              const rt::Value& cFlag = {}, const rt::Value& cId = {});
  // Inserts at nItemIndex (kind "item"); true when the position was valid.
  bool insItem(int nItemIndex, const rt::Value& aItem, const rt::Value& xImg = {}, const rt::Value& nClr = {},
               const rt::Value& cItemId = {});
  // Removes the item at nItemIndex; true when there was one.
  bool delItem(int nItemIndex);
  // Owner drawing: fills aDims {width, height} for item nItem.
  void measureItem(int nItem, const rt::Value& aDims) override;
  // Owner drawing: paints item aInfo[1] on oPS ({item, action, state, {x1, y1, x2, y2}}).
  void drawItem(const rt::Value& oPS, const rt::Value& aInfo) override;

 private:
  // The image an item takes, null for none; turns lImg on for one.
  std::shared_ptr<rt::GuiBitmap> acceptImage(const rt::Value& xImg);
  rt::Value colourOr(const rt::Value& nClr) const;
};

class kpcMenuBar : public rt::GuiMenuBar {
 public:
  explicit kpcMenuBar(const rt::Value& oDlg);
  std::string className() const override { return "kpcMenuBar"; }

  // One entry per bar entry the manager added, in order: the submenu (or the
  // item's colour), NIL for a submenu (or for an item), the caption colour.
  std::vector<rt::Value> aMenus;
  std::vector<rt::Value> aItems;
  std::vector<rt::Value> aItemClr;
};

// Draws a menu caption in font and colour inside the box from x1 between y1
// and y2: its "~" not shown, the letter after it underlined.
void DrawMenuCaption(rt::GuiPresSpace& ps, const std::string& caption, const std::string& font,
                     const rt::Value& colour, double x1, double y1, double y2);

// The caption text of an item definition: the caption itself, a submenu's
// title, or empty when it has none (separators).
bool CaptionText(const rt::Value& aItem, std::string& text);
