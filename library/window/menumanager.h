#pragma once
// KPCMENUMGR: the menu manager. It owns the menu bar of one window and every
// menu under it; callers name menus and items by text ids, never by object.
// Each entry may carry a help text, which the help bar (a status bar) shows
// while the entry is highlighted. Help keys: a menu's base key (the bar 0,
// each submenu 1000 more than the one before) plus the entry's position.
//
// A manager belongs to the thread of its window; kpGetMMO's process-wide
// manager is set once at start and only read afterwards.

#include <memory>
#include <string>
#include <vector>

#include "library/window/menus.h"
#include "runtime/core/value.h"

class kpcMenuMgr : public std::enable_shared_from_this<kpcMenuMgr> {
 public:
  // Owner drawing off by default; cMenuFont "8.MS Sans Serif".
  explicit kpcMenuMgr(const rt::Value& lOwnerDraw = {}, const rt::Value& cMenuFont = {});

  struct MenuRecord {
    std::string id;
    std::shared_ptr<rt::gui::MenuBase> menu;
  };
  struct ItemRecord {
    rt::Value id;  // text, or NIL for an item inserted without one
    int position = 0;
    std::string menuId;
    rt::Value action;
  };
  struct HelpRecord {
    int key = 0;
    std::string text;
  };

  rt::Value oMsgBar;  // the help bar: an object with setCaption; NIL for none
  int nPre = 0;
  std::vector<MenuRecord> aMenus;
  std::vector<ItemRecord> aItems;
  std::vector<HelpRecord> aHelp;

  // Owner-drawing settings (read by the menus).
  std::string cSideBarfont = "12.Arial Bold";
  bool lOwnerDraw = false;
  double nItemSpacing = 4.5;
  double nImgBoxPx = 16;
  std::shared_ptr<rt::GuiBitmap> oChkBmp;  // the check mark, resource 16101 when there is one
  std::string oMenuFont;                   // compound name of every owner-drawn caption
  rt::Value nMenuBGClr, nHiliteBarClr, nHiliteBordClr, nSidebarClr, nSidebarTextclr, nSepLineClr, nCaptionClr,
      nDisableClr, nMainBarHiLite, nMainBarFGclr;

  // Shows the help text of key n in the help bar, a single blank when there is none.
  void barcap(int n);
  // Sets the help bar to a single blank.
  void clearHelp();
  // Adds a submenu cTitle under cParentMenuId, registered as cMenuId, with
  // the help text cHelpMsg for its entry. Returns the submenu.
  std::shared_ptr<kpcMenu> addSubMenu(const std::string& cParentMenuId, const std::string& cTitle,
                                      const std::string& cMenuId, const rt::Value& cHelpMsg = {},
                                      const rt::Value& cBarText = {}, const rt::Value& xImg = {},
                                      const rt::Value& nClr = {});
  // Appends aItem {caption, action, style, attributes} to cMenuId as cItemId ("x").
  void addMenuItem(const std::string& cMenuId, const rt::Value& cItemId, const rt::ArrayPtr& aItem,
                   const rt::Value& cHelpMsg = {}, const rt::Value& xImg = {}, const rt::Value& nClr = {});
  // Inserts aItem at nItemIndex of cMenuId, moving the later help keys and
  // positions on; an item without an action sounds a tone. True when inserted.
  bool insertItem(const std::string& cMenuId, int nItemIndex, const rt::Value& cItemId, const rt::ArrayPtr& aItem,
                  const rt::Value& cHelpMsg = {}, const rt::Value& xImg = {}, const rt::Value& nClr = {});
  // Deletes the item at a position (number) or with an item id (text) of cMenuId.
  bool deleteItem(const std::string& cMenuId, const rt::Value& xItem);
  bool disableMenu(const std::string& cMenuId);
  bool enableMenu(const std::string& cMenuId);
  bool isMenuEnabled(const std::string& cMenuId);
  bool disableItem(const rt::Value& cItemId);
  bool enableItem(const rt::Value& cItemId);
  bool isItemEnabled(const rt::Value& cItemId);
  // Sets (lCheck true, the default) or clears an enabled item's check mark.
  bool checkItem(const rt::Value& cItemId, const rt::Value& lCheck = {});
  bool isItemChecked(const rt::Value& cItemId);
  // Owner drawing only: a new caption colour (NIL or 0 changes nothing); the old one.
  rt::Value setMenuColor(const std::string& cMenuId, const rt::Value& nNewClr);
  rt::Value setItemColor(const rt::Value& cItemId, const rt::Value& nNewClr);
  // Runs an enabled item's registered action.
  void triggerItem(const rt::Value& cItemId);
  // The menu registered as cMenuId; null when none.
  std::shared_ptr<rt::gui::MenuBase> getMenuObj(const std::string& cMenuId) const;
  // {menu id, position, action} of the first item with id cItemId; NIL when none.
  rt::Value getInum(const rt::Value& cItemId) const;
  // Owner drawing of the bar's entries: the size of entry nItem into aDims
  // {width, height}, and its painting on oPS ({item, action, state, rect}).
  void calcBarItem(int nItem, const rt::Value& aDims, kpcMenuBar& oMbar);
  void drawBarItem(const rt::Value& oPS, const rt::Value& aInfo, kpcMenuBar& oMbar);
  // The menu bar ("mainbar").
  std::shared_ptr<kpcMenuBar> menuBar() const;
  // Destroys the menu bar with its menus and drops the registries.
  void destroy();

 private:
  const ItemRecord* findItem(const rt::Value& cItemId) const;
  // Sets the help bar's caption; nothing without a help bar.
  void showHelp(const std::string& text);
  void setHelp(int key, const rt::Value& cHelpMsg);
  // Applies `op` to the item's menu at its position; false when not registered.
  template <class Op>
  bool onItem(const rt::Value& cItemId, Op op);
};

using kpcMenuMgrPtr = std::shared_ptr<kpcMenuMgr>;

// A new manager with the menu bar of oDlg (created when it is not yet) and
// oStatBar as help bar. Does not make it the process-wide one.
kpcMenuMgrPtr kpMMgr(const rt::Value& oDlg, const rt::Value& oStatBar = {}, const rt::Value& lOwnerDraw = {},
                     const rt::Value& cMenuFont = {});
// The process-wide manager; o (when not null) becomes it first.
kpcMenuMgrPtr kpGetMMO(const kpcMenuMgrPtr& o = nullptr);
