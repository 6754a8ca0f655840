/*
 * Keeps three flat registries (menus, items, help texts) beside the live menu objects, and finds
 * menus and items in them by text id. Adding, inserting or deleting an entry changes the menu
 * object and then brings the registries into step, because help keys and item records both depend
 * on an entry's current position. Highlighting an entry calls back into barcap, which turns the
 * menu's cargo plus the position into a help key. kpMMgr must have registered the bar as the first
 * menu before submenus or items are added.
 */
#include "library/window/menumanager.h"

#include <algorithm>
#include <mutex>

#include "library/controls/resay.h"
#include "library/controls/statusbar.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/compare.h"
#include "runtime/graphics/guipresspace.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/gui/fonts.h"
#include "runtime/os/winapi/sound.h"

namespace {

using rt::Value;

// Width of the key range a menu owns, so positions must stay below 1000. The first submenu has
// base 1000 and its third entry has key 1003; the next submenu starts at 2000.
constexpr int kKeysPerMenu = 1000;
constexpr int kCheckMarkBitmap = 16101;

Value Rgb(int r, int g, int b) { return kpRGB(Value(rt::NewArray({r, g, b}))); }

// The colour setters use this to tell a plain query from a change: NIL or 0 returns the old colour
// and stores nothing.
bool IsEmptyColour(const Value& c) { return c.isNil() || (c.isNumber() && c.num() == 0); }

// Pads an item definition to four elements and marks it owner-drawn.
void MarkOwnerDrawn(rt::Array& item) {
  // rt::Array::at counts from 1, so the array must hold four elements before at(4) is written. A
  // {caption, action} pair becomes {caption, action, NIL, owner-draw}, and the caller's own array
  // is what changes.
  if (item.size() < 4) item.items.resize(4);
  item.at(4) = Value(rt::gui::MenuBase::kAttrOwnerDraw);
}

// Guards the process-wide pointer itself, not the members of the manager it points to.
std::mutex gProcessManagerMutex;
kpcMenuMgrPtr gProcessManager;

}  // namespace

kpcMenuMgr::kpcMenuMgr(const Value& lOwnerDraw, const Value& cMenuFont)
    : lOwnerDraw(lOwnerDraw.logicalOr(false)) {
  // The parameter hides the member of the same name, hence this->. Without owner drawing the
  // colours stay NIL and the font name stays empty.
  if (!this->lOwnerDraw) return;
  nMenuBGClr = Rgb(245, 245, 255);
  nHiliteBarClr = Rgb(200, 200, 255);
  nHiliteBordClr = Rgb(124, 124, 255);
  nSidebarClr = nHiliteBarClr;
  nSidebarTextclr = nMenuBGClr;
  nSepLineClr = nHiliteBordClr;
  nCaptionClr = Value(16777216);
  nDisableClr = Rgb(168, 168, 168);
  nMainBarHiLite = nMenuBGClr;
  nMainBarFGclr = nCaptionClr;
  auto check = std::make_shared<rt::GuiBitmap>();
  // A failed load or a zero width leaves oChkBmp null, and kpcMenu::drawItem then paints no check
  // mark.
  if (check->load(Value(), kCheckMarkBitmap) && check->xSize() > 0) {
    check->transparentClr = Value(check->getDefaultBGColor());
    oChkBmp = check;
  }
  oMenuFont = cMenuFont.isText() ? cMenuFont.text() : "8.MS Sans Serif";
}

void kpcMenuMgr::showHelp(const std::string& text) {
  // An object that is neither a kpcStatBar nor a GuiStatic is passed over silently, so a help bar
  // of another class shows nothing.
  if (!oMsgBar.isObject()) return;
  if (auto bar = std::dynamic_pointer_cast<kpcStatBar>(oMsgBar.object()))
    bar->setCaption(Value(text));
  else if (auto label = std::dynamic_pointer_cast<rt::GuiStatic>(oMsgBar.object()))
    label->setCaption(Value(text));
}

void kpcMenuMgr::barcap(int n) {
  // An entry without help must still write a blank, or the text of the entry highlighted before it
  // would stay on screen.
  auto help = std::ranges::find(aHelp, n, &HelpRecord::key);
  showHelp(help == aHelp.end() ? std::string(" ") : help->text);
}

void kpcMenuMgr::clearHelp() { showHelp(" "); }

void kpcMenuMgr::setHelp(int key, const Value& cHelpMsg) {
  // A help message that is not text leaves no record, so barcap falls back to the blank for that
  // key.
  if (cHelpMsg.isText()) aHelp.push_back({key, cHelpMsg.text()});
}

// The parent must already be registered, since it is dereferenced below. The new menu gets its own
// key range, while the help text for its entry is filed under the parent's range.
std::shared_ptr<kpcMenu> kpcMenuMgr::addSubMenu(const std::string& cParentMenuId, const std::string& cTitle,
                                                const std::string& cMenuId, const Value& cHelpMsg,
                                                const Value& cBarText, const Value& xImg, const Value& nClr) {
  const Value colour = nClr.isNil() ? nCaptionClr : nClr;
  std::shared_ptr<rt::gui::MenuBase> parent = getMenuObj(cParentMenuId);
  // Counting up before use gives the first submenu base 1000 and leaves 0 to 999 to the bar.
  nPre += kKeysPerMenu;
  auto sub = std::make_shared<kpcMenu>(Value(parent));
  sub->oMM = this;
  if (lOwnerDraw) sub->cBarText = cBarText.textOr("");
  // oMM and cBarText have to be set before this call, because kpcMenu::create reads both to work
  // out font sizes and the side bar's width.
  sub->create();
  sub->title = cTitle;
  sub->cargo = Value(nPre);
  sub->nCaptionClr = colour;
  const Value attributes = lOwnerDraw ? Value(rt::gui::MenuBase::kAttrOwnerDraw) : Value();
  // The caption slot holds the submenu object itself; CaptionText later resolves it to the
  // submenu's title.
  const Value entry(rt::NewArray({Value(sub), Value(), Value(), attributes}));
  int position = 0;
  // A popup needs kpcMenu's longer addItem, which also fills its image, colour and kind lists. The
  // bar has no such overload, and its lists are filled further down.
  if (auto menu = std::dynamic_pointer_cast<kpcMenu>(parent))
    position = menu->addItem(entry, xImg, colour, "menu", cMenuId);
  else
    position = parent->addItem(entry);
  // The block is stored in the submenu, so capturing a shared_ptr would make the submenu own
  // itself and never be freed.
  kpcMenu* raw = sub.get();
  sub->onItemMarked = Value(rt::NewBlock([this, raw](rt::ValueList& args) {
    // The first argument is the highlighted position. With cargo 2000 and position 3 the key is
    // 2003.
    barcap(int(raw->cargo.numOr(0)) + int(args.empty() ? 0 : args[0].numOr(0)));
    return Value();
  }));
  // The parent's cargo is the base here: the second entry of the bar gets key 2, whatever base the
  // submenu itself has.
  setHelp(int(parent->cargo.numOr(0)) + position, cHelpMsg);
  aMenus.push_back({cMenuId, sub});
  if (cParentMenuId == "mainbar") {
    auto bar = menuBar();
    bar->aMenus.push_back(Value(sub));
    bar->aItemClr.push_back(colour);
  }
  return sub;
}

void kpcMenuMgr::addMenuItem(const std::string& cMenuId, const Value& cItemId, const rt::ArrayPtr& aItem,
                             const Value& cHelpMsg, const Value& xImg, const Value& nClr) {
  // Items added without an id all share "x", and a lookup of "x" finds the first of them.
  const Value id = cItemId.isNil() ? Value("x") : cItemId;
  const Value action = aItem->size() > 1 ? aItem->at(2) : Value();
  if (lOwnerDraw) MarkOwnerDrawn(*aItem);
  std::shared_ptr<rt::gui::MenuBase> menu = getMenuObj(cMenuId);
  int position = 0;
  if (auto popup = std::dynamic_pointer_cast<kpcMenu>(menu))
    position = popup->addItem(Value(aItem), xImg, nClr, "item", id);
  else
    position = menu->addItem(Value(aItem));
  setHelp(int(menu->cargo.numOr(0)) + position, cHelpMsg);
  // Records the position the menu reported, which insertItem and deleteItem later keep up to date.
  aItems.push_back({id, position, cMenuId, action});
  if (cMenuId == "mainbar") {
    auto bar = menuBar();
    bar->aItems.push_back(Value());
    // Bar items put their colour, which is not a menu object, where a submenu would stand. This
    // keeps aMenus and aItemClr the same length, as drawBarItem reads both at n - 1.
    bar->aMenus.push_back(nClr);
    bar->aItemClr.push_back(nClr);
  }
}

bool kpcMenuMgr::insertItem(const std::string& cMenuId, int nItemIndex, const Value& cItemId,
                            const rt::ArrayPtr& aItem, const Value& cHelpMsg, const Value& xImg, const Value& nClr) {
  if (lOwnerDraw) MarkOwnerDrawn(*aItem);
  std::shared_ptr<rt::gui::MenuBase> menu = getMenuObj(cMenuId);
  // Keys from begin up to but not including end belong to this menu at or after the insertion
  // point. For base 2000 and index 3 that is 2003 to 2999, so other menus' keys are not touched.
  const int begin = int(menu->cargo.numOr(0)) + nItemIndex;
  const int end = int(menu->cargo.numOr(0)) + kKeysPerMenu;
  bool inserted = false;
  if (auto popup = std::dynamic_pointer_cast<kpcMenu>(menu)) {
    inserted = popup->insItem(nItemIndex, Value(aItem), xImg, nClr, cItemId);
  } else if (nItemIndex >= 1 && nItemIndex <= menu->numItems() + 1) {
    menu->insItem(nItemIndex, Value(aItem));
    inserted = true;
  }
  // A refused position returns before the help and item registries are changed.
  if (!inserted) return false;
  // Later keys move up before the new one is stored; in the other order the new help text would be
  // shifted along with them. Inserting at 2003 turns 2003 into 2004 and leaves 2002 alone.
  for (HelpRecord& help : aHelp)
    if (help.key >= begin && help.key < end) ++help.key;
  setHelp(begin, cHelpMsg);
  // The same order holds for positions: existing records move first, then the new record takes
  // nItemIndex.
  for (ItemRecord& item : aItems)
    if (item.menuId == cMenuId && item.position >= nItemIndex) ++item.position;
  Value action = aItem->size() > 1 ? aItem->at(2) : Value(rt::NewBlock([](rt::ValueList&) {
    rt::Tone(400, 1);
    return Value();
  }));
  aItems.push_back({cItemId, nItemIndex, cMenuId, action});
  return true;
}

// A number is taken as a position in cMenuId; anything else is looked up as an item id. The menu
// object is changed first, and the registries follow only when that worked.
bool kpcMenuMgr::deleteItem(const std::string& cMenuId, const Value& xItem) {
  int position = 0;
  if (xItem.isNumber()) {
    position = int(xItem.num());
  } else {
    const ItemRecord* item = findItem(xItem);
    if (!item) return false;
    position = item->position;
  }
  std::shared_ptr<rt::gui::MenuBase> menu = getMenuObj(cMenuId);
  const int begin = int(menu->cargo.numOr(0)) + position;
  const int end = int(menu->cargo.numOr(0)) + kKeysPerMenu;
  bool deleted = false;
  if (auto popup = std::dynamic_pointer_cast<kpcMenu>(menu)) {
    deleted = popup->delItem(position);
  } else if (position >= 1 && position <= menu->numItems()) {
    menu->delItem(position);
    deleted = true;
  }
  if (!deleted) return false;
  // The deleted entry's help goes before the rest close up. With base 1000 and position 2, key
  // 1002 is erased and 1003 becomes 1002; erasing afterwards could hit the wrong one of two equal
  // keys.
  if (auto help = std::ranges::find(aHelp, begin, &HelpRecord::key); help != aHelp.end()) aHelp.erase(help);
  for (HelpRecord& help : aHelp)
    if (help.key >= begin + 1 && help.key < end) --help.key;
  // Matches by menu and position because ids may repeat. A submenu entry has no item record, so
  // finding nothing is normal.
  auto gone = std::ranges::find_if(
      aItems, [&](const ItemRecord& item) { return item.menuId == cMenuId && item.position == position; });
  if (gone != aItems.end()) aItems.erase(gone);
  for (ItemRecord& item : aItems)
    if (item.menuId == cMenuId && item.position >= position + 1) --item.position;
  return true;
}

bool kpcMenuMgr::disableMenu(const std::string& cMenuId) {
  auto menu = getMenuObj(cMenuId);
  if (!menu) return false;
  menu->disable();
  return true;
}

bool kpcMenuMgr::enableMenu(const std::string& cMenuId) {
  auto menu = getMenuObj(cMenuId);
  if (!menu) return false;
  menu->enable();
  return true;
}

bool kpcMenuMgr::isMenuEnabled(const std::string& cMenuId) {
  auto menu = getMenuObj(cMenuId);
  return menu && menu->isEnabled();
}

// Shared path of the item calls: id to record, record to menu, then op with the position. The
// record pointer points into aItems, so op must not add or remove items.
template <class Op>
bool kpcMenuMgr::onItem(const Value& cItemId, Op op) {
  const ItemRecord* item = findItem(cItemId);
  if (!item) return false;
  auto menu = getMenuObj(item->menuId);
  if (!menu) return false;
  return op(*menu, item->position);
}

bool kpcMenuMgr::disableItem(const Value& cItemId) {
  return onItem(cItemId, [](rt::gui::MenuBase& menu, int at) {
    menu.disableItem(at);
    return true;
  });
}

bool kpcMenuMgr::enableItem(const Value& cItemId) {
  return onItem(cItemId, [](rt::gui::MenuBase& menu, int at) {
    menu.enableItem(at);
    return true;
  });
}

bool kpcMenuMgr::isItemEnabled(const Value& cItemId) {
  return onItem(cItemId, [](rt::gui::MenuBase& menu, int at) { return menu.isItemEnabled(at); });
}

bool kpcMenuMgr::checkItem(const Value& cItemId, const Value& lCheck) {
  const bool check = lCheck.logicalOr(true);
  return onItem(cItemId, [check](rt::gui::MenuBase& menu, int at) {
    // A disabled item keeps its mark as it is, and the caller gets false.
    if (!menu.isItemEnabled(at)) return false;
    menu.checkItem(at, check);
    return true;
  });
}

bool kpcMenuMgr::isItemChecked(const Value& cItemId) {
  return onItem(cItemId, [](rt::gui::MenuBase& menu, int at) { return menu.isItemChecked(at); });
}

Value kpcMenuMgr::setMenuColor(const std::string& cMenuId, const Value& nNewClr) {
  if (!lOwnerDraw) return {};
  // The cast fails for the bar and for unknown ids, so both yield NIL.
  auto menu = std::dynamic_pointer_cast<kpcMenu>(getMenuObj(cMenuId));
  if (!menu) return {};
  Value old = menu->nCaptionClr;
  if (!IsEmptyColour(nNewClr)) {
    menu->nCaptionClr = nNewClr;
    auto parent = menu->parentWindow();
    // Applies to menus directly on the bar. A disabled menu is left out because enabling it would
    // change its state.
    if (parent && parent->className() == "kpcMenuBar" && isMenuEnabled(cMenuId)) enableMenu(cMenuId);
  }
  return old;
}

Value kpcMenuMgr::setItemColor(const Value& cItemId, const Value& nNewClr) {
  if (!lOwnerDraw) return {};
  const ItemRecord* item = findItem(cItemId);
  if (!item) return {};
  const std::string menuId = item->menuId;
  const size_t at = size_t(item->position);
  auto menu = getMenuObj(menuId);
  std::vector<Value>* colours = nullptr;
  if (auto popup = std::dynamic_pointer_cast<kpcMenu>(menu)) colours = &popup->aItemClr;
  if (auto bar = std::dynamic_pointer_cast<kpcMenuBar>(menu)) colours = &bar->aItemClr;
  // Positions count from 1 and the vector from 0, so position 3 uses element 2. A negative
  // position becomes a huge size_t and fails the upper test.
  if (!colours || at < 1 || at > colours->size()) return {};
  Value old = (*colours)[at - 1];
  if (!IsEmptyColour(nNewClr)) {
    (*colours)[at - 1] = nNewClr;
    // Sets the item to the state it already has, so an enabled item stays enabled and a disabled
    // one stays disabled.
    if (menuId.starts_with("mainbar")) isItemEnabled(cItemId) ? enableItem(cItemId) : disableItem(cItemId);
  }
  return old;
}

void kpcMenuMgr::triggerItem(const Value& cItemId) {
  // Unknown ids also stop here, since isItemEnabled returns false for them.
  if (!isItemEnabled(cItemId)) return;
  const ItemRecord* item = findItem(cItemId);
  if (item && item->action.isBlock()) rt::Eval(item->action);
}

std::shared_ptr<rt::gui::MenuBase> kpcMenuMgr::getMenuObj(const std::string& cMenuId) const {
  auto found = std::ranges::find(aMenus, cMenuId, &MenuRecord::id);
  return found == aMenus.end() ? nullptr : found->menu;
}

// Returns the first match, as a pointer that holds until aItems next changes. NIL ids match
// nothing, so an item inserted without an id can be reached by position alone.
const kpcMenuMgr::ItemRecord* kpcMenuMgr::findItem(const Value& cItemId) const {
  auto found = std::ranges::find_if(aItems, [&](const ItemRecord& item) {
    return item.id.isText() && cItemId.isText() && item.id.text() == cItemId.text();
  });
  return found == aItems.end() ? nullptr : &*found;
}

Value kpcMenuMgr::getInum(const Value& cItemId) const {
  const ItemRecord* item = findItem(cItemId);
  if (!item) return {};
  // The position is a snapshot and goes stale once an entry is inserted or deleted before it.
  return Value(rt::NewArray({Value(item->menuId), Value(item->position), item->action}));
}

void kpcMenuMgr::calcBarItem(int nItem, const Value& aDims, kpcMenuBar& oMbar) {
  if (!aDims.isArray() || aDims.array()->size() < 2) return;
  std::string caption;
  CaptionText(oMbar.getItem(nItem), caption);
  // The marker is not painted, so "~File" must be measured as "File".
  std::erase(caption, '~');
  aDims.array()->at(1) = Value(double(rt::gui::TextWidth(oMenuFont, caption)));
  // The height is the width of "x" plus the spacing twice: 6 + 2 * 4.5 = 15 for an "x" 6 wide.
  aDims.array()->at(2) = Value(rt::gui::TextWidth(oMenuFont, "x") + 2 * nItemSpacing);
}

void kpcMenuMgr::drawBarItem(const Value& oPS, const Value& aInfo, kpcMenuBar& oMbar) {
  auto ps = oPS.isObject() ? std::dynamic_pointer_cast<rt::GuiPresSpace>(oPS.object()) : nullptr;
  if (!ps || !aInfo.isArray() || !aInfo.array()->get(4).isArray()) return;
  const rt::Array& info = *aInfo.array();
  const int n = int(info.get(1).numOr(0));
  const int state = int(info.get(3).numOr(0));
  // Guards the n - 1 lookups below; an entry the manager did not add to its bar lists is not
  // painted.
  if (n < 1 || oMbar.aMenus.size() < size_t(n)) return;
  const rt::Array& rect = *info.get(4).array();
  const double x1 = rect.get(1).numOr(0), y1 = rect.get(2).numOr(0), x2 = rect.get(3).numOr(0),
               y2 = rect.get(4).numOr(0);
  ps->setAttrArea(Value(rt::NewArray({(state & rt::gui::MenuBase::kStateSelected) ? nMainBarHiLite : Value(-53)})));
  ps->box(x1, y1, x2, y2, 1);
  const Value item = oMbar.getItem(n);
  std::string caption;
  CaptionText(item, caption);
  const bool isItem = item.isArray() && item.array()->get(1).isText();
  Value colour = oMbar.aItemClr[n - 1];
  // Disabled wins over everything. Otherwise a submenu's own nCaptionClr wins over the stored
  // colour, which lets a change by setMenuColor show without updating aItemClr.
  if (state & rt::gui::MenuBase::kStateDisabled)
    colour = nDisableClr;
  else if (!isItem && oMbar.aMenus[n - 1].isObject())
    if (auto sub = std::dynamic_pointer_cast<kpcMenu>(oMbar.aMenus[n - 1].object())) colour = sub->nCaptionClr;
  DrawMenuCaption(*ps, caption, oMenuFont, colour, x1 + nItemSpacing, y1, y2);
}

// Relies on kpMMgr having pushed the bar first; gives null once destroy has emptied the list.
std::shared_ptr<kpcMenuBar> kpcMenuMgr::menuBar() const {
  return aMenus.empty() ? nullptr : std::dynamic_pointer_cast<kpcMenuBar>(aMenus.front().menu);
}

void kpcMenuMgr::destroy() {
  // The bar is destroyed while its record still holds it; clearing the lists then drops the
  // manager's references. A second call finds no menus and passes over this step.
  if (!aMenus.empty()) aMenus.front().menu->destroy();
  oMsgBar = Value();
  aMenus.clear();
  aItems.clear();
  aHelp.clear();
  oChkBmp.reset();
}

kpcMenuMgrPtr kpMMgr(const Value& oDlg, const Value& oStatBar, const Value& lOwnerDraw, const Value& cMenuFont) {
  auto manager = std::make_shared<kpcMenuMgr>(lOwnerDraw, cMenuFont);
  auto bar = std::make_shared<kpcMenuBar>(oDlg);
  if (bar->status() == rt::gui::kNotCreated) bar->create();
  // Base 0 makes a bar entry's help key equal to its position.
  bar->cargo = Value(0);
  // The manager owns the bar and the bar owns these blocks, so a shared_ptr here would close a
  // cycle. The manager must therefore outlive the bar's callbacks.
  kpcMenuMgr* raw = manager.get();
  bar->onItemMarked = Value(rt::NewBlock([raw](rt::ValueList& args) {
    raw->barcap(int(args.empty() ? 0 : args[0].numOr(0)));
    return Value();
  }));
  if (manager->lOwnerDraw) {
    kpcMenuBar* rawBar = bar.get();
    bar->onMeasureItem = Value(rt::NewBlock([raw, rawBar](rt::ValueList& args) {
      // The argument list counts from 0, unlike rt::Array, whose at counts from 1.
      raw->calcBarItem(int(args.at(0).numOr(0)), args.at(1), *rawBar);
      return Value();
    }));
    bar->onDrawItem = Value(rt::NewBlock([raw, rawBar](rt::ValueList& args) {
      raw->drawBarItem(args.at(0), args.at(1), *rawBar);
      return Value();
    }));
  }
  manager->aMenus.push_back({"mainbar", bar});
  manager->oMsgBar = oStatBar;
  return manager;
}

kpcMenuMgrPtr kpGetMMO(const kpcMenuMgrPtr& o) {
  std::lock_guard lock(gProcessManagerMutex);
  // A null o is a plain read and leaves the stored manager in place. The returned shared_ptr is
  // copied while the lock is held.
  if (o) gProcessManager = o;
  return gProcessManager;
}
