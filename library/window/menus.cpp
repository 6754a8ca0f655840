/*
 * Keeps per-item data beside the toolkit's popup menu and paints the menu when its manager uses
 * owner drawing. The image, colour and kind lists run parallel to the toolkit's items, so adding,
 * inserting and deleting change all of them together. create takes font sizes from the manager,
 * measureItem turns them into entry sizes, and drawItem paints background, image, highlight, check
 * mark and caption in that order. DrawMenuCaption and CaptionText also serve the manager when it
 * paints the bar.
 */
#include "library/window/menus.h"

#include <algorithm>

#include "library/controls/bitmapfunctions.h"
#include "library/window/menumanager.h"
#include "runtime/core/array.h"
#include "runtime/gui/fonts.h"

namespace {

using rt::Value;

// Every "~" and every Tab out of a caption (the shortcut text stays joined).
std::string MeasuredText(std::string text) {
  std::erase(text, '~');
  std::erase(text, '\t');
  return text;
}

// Height in pixels of a compound font name's size at 96 dpi.
double FontHeight(const std::string& compoundName) {
  rt::gfx::FontAttributes spec = rt::gui::FontAttributesFromName(compoundName);
  // A point is 1/72 inch, so a 12 point font gives 12 * 96 / 72 = 16 pixels.
  return spec.pointSize * 96.0 / 72.0;
}

// Sets one attribute of a set, leaving the others.
void AreaColour(rt::GuiPresSpace& ps, const Value& colour) { ps.setAttrArea(Value(rt::NewArray({colour}))); }
void LineColour(rt::GuiPresSpace& ps, const Value& colour) { ps.setAttrLine(Value(rt::NewArray({colour}))); }
// The direction is set on each call, so text drawn after the vertical side bar text returns to
// horizontal.
void StringColour(rt::GuiPresSpace& ps, const Value& colour, Value direction = Value(rt::NewArray({1, 0}))) {
  ps.setAttrString(Value(rt::NewArray({colour, Value(), Value(), Value(), direction})));
}

std::shared_ptr<rt::GuiFont> FontOf(const std::string& compoundName) {
  auto font = std::make_shared<rt::GuiFont>();
  font->create(compoundName);
  return font;
}

double TextWidthOn(const rt::GuiPresSpace& ps, const std::string& text) {
  Value corners = ps.queryTextBox(text);
  if (!corners.isArray() || corners.array()->size() < 4) return 0;
  // Width is the x of the third corner minus the x of the second; an incomplete answer counts as
  // width 0.
  return corners.array()->at(3).array()->at(1).num() - corners.array()->at(2).array()->at(1).num();
}

}  // namespace

void DrawMenuCaption(rt::GuiPresSpace& ps, const std::string& caption, const std::string& font,
                     const Value& colour, double x1, double y1, double y2) {
  ps.setFont(FontOf(font));
  StringColour(ps, colour);
  LineColour(ps, colour);
  const double height = FontHeight(font);
  std::string shown;
  size_t hot = std::string::npos;
  for (size_t k = 0; k < caption.size(); ++k) {
    // The first "~" with a character after it is the marker. A later one, or one at the very end,
    // is drawn as text. "E~xit" gives shown "Exit" and hot 1.
    if (caption[k] == '~' && hot == std::string::npos && k + 1 < caption.size()) {
      hot = shown.size();
      continue;
    }
    shown += caption[k];
  }
  // Centres the font height in the box, then goes up a quarter of it to the baseline. For y1 0, y2
  // 20 and height 16 that is 2 + 4 = 6.
  const double baseline = y1 + (y2 - y1 - height) / 2 + height * 0.25;
  ps.stringAt(x1, baseline, shown);
  if (hot == std::string::npos) return;
  // Measuring the text before and through the marked letter gives the ends of the underline: for
  // "Exit" with hot 1, the widths of "E" and "Ex".
  const double from = x1 + TextWidthOn(ps, shown.substr(0, hot));
  const double to = x1 + TextWidthOn(ps, shown.substr(0, hot + 1));
  ps.line(from, baseline - 1, to, baseline - 1);
}

// On false, text is left untouched, so callers pass in an empty string. An empty text caption
// still returns true, which keeps it distinct from a separator.
bool CaptionText(const Value& aItem, std::string& text) {
  if (!aItem.isArray() || aItem.array()->empty()) return false;
  const Value& caption = aItem.array()->at(1);
  if (caption.isText()) {
    text = caption.text();
    return true;
  }
  if (caption.isObject()) {
    if (auto menu = std::dynamic_pointer_cast<rt::gui::MenuBase>(caption.object())) {
      text = menu->title;
      return true;
    }
  }
  return false;
}

kpcMenu::kpcMenu(const Value& oParent) : rt::GuiMenu(oParent) {}

bool kpcMenu::create() {
  // oMM and cBarText must be set by now. Without a side bar text nBarWdPx stays 0, and the layout
  // sums need no special case.
  if (oMM && oMM->lOwnerDraw) {
    nFontWd = rt::gui::TextWidth(oMM->oMenuFont, "x");
    nFontHt = FontHeight(oMM->oMenuFont);
    if (!cBarText.empty()) {
      barFont = oMM->cSideBarfont;
      nBarWdPx = FontHeight(barFont);
    }
  }
  return rt::GuiMenu::create();
}

std::shared_ptr<rt::GuiBitmap> kpcMenu::acceptImage(const Value& xImg) {
  std::shared_ptr<rt::GuiBitmap> image;
  if (xImg.isNumber()) {
    image = std::make_shared<rt::GuiBitmap>();
    // A resource that cannot be loaded gives an item without an image, and lImg is not turned on
    // for it.
    if (!image->load(Value(), int(xImg.num())) || image->xSize() <= 0) return nullptr;
    image->transparentClr = Value(image->getDefaultBGColor());
  } else if (xImg.isObject()) {
    image = std::dynamic_pointer_cast<rt::GuiBitmap>(xImg.object());
  }
  if (image) lImg = true;
  return image;
}

Value kpcMenu::colourOr(const Value& nClr) const {
  // The manager's colour is copied in when the item is added, so a later change of the manager's
  // default does not reach existing items.
  return nClr.isNil() && oMM ? oMM->nCaptionClr : nClr;
}

int kpcMenu::addItem(const Value& aItem, const Value& xImg, const Value& nClr, const Value& cFlag, const Value& cId) {
  // The three lists grow by one each along with the toolkit's item; drawItem indexes them all with
  // the same n - 1.
  aItemImgs.push_back(acceptImage(xImg));
  aItemClr.push_back(colourOr(nClr));
  aItems.push_back({cFlag.textOr(""), cId});
  return rt::GuiMenu::addItem(aItem);
}

bool kpcMenu::insItem(int nItemIndex, const Value& aItem, const Value& xImg, const Value& nClr,
                      const Value& cItemId) {
  // Checked before any list is touched, so a refused call changes nothing. numItems() + 1 is
  // allowed and appends.
  if (nItemIndex < 1 || nItemIndex > numItems() + 1) return false;
  const size_t at = size_t(nItemIndex - 1);
  aItemImgs.insert(aItemImgs.begin() + at, acceptImage(xImg));
  aItemClr.insert(aItemClr.begin() + at, colourOr(nClr));
  aItems.insert(aItems.begin() + at, {"item", cItemId});
  rt::GuiMenu::insItem(nItemIndex, aItem);
  return true;
}

bool kpcMenu::delItem(int nItemIndex) {
  if (nItemIndex < 1 || nItemIndex > numItems()) return false;
  const size_t at = size_t(nItemIndex - 1);
  aItemImgs.erase(aItemImgs.begin() + at);
  aItemClr.erase(aItemClr.begin() + at);
  aItems.erase(aItems.begin() + at);
  rt::GuiMenu::delItem(nItemIndex);
  return true;
}

void kpcMenu::measureItem(int nItem, const Value& aDims) {
  if (!oMM || !aDims.isArray() || aDims.array()->size() < 2) return;
  const double s = oMM->nItemSpacing;
  rt::Array& dims = *aDims.array();
  const Value item = getItem(nItem);
  const bool separator =
      item.isArray() && item.array()->size() >= 3 && (int(item.array()->at(3).numOr(0)) & kStyleSeparator);
  std::string text;
  if (separator) {
    // A separator takes the widest width measured so far, and its height is one spacing, 4.5 by
    // default.
    dims.at(1) = Value(nItemWdPx);
    dims.at(2) = Value(s);
  } else if (!CaptionText(item, text)) {
    dims.at(1) = Value(nBarWdPx + nItemWdPx + 4 * s + 8 * nFontWd);
    dims.at(2) = Value(nFontHt + 2 * s);
  } else {
    // Marker and Tab are removed first, so "~Open\tCtrl+O" is measured as "OpenCtrl+O"; the 8 *
    // nFontWd below leaves the gap between the two parts.
    const double w = rt::gui::TextWidth(oMM->oMenuFont, MeasuredText(text));
    // With no side bar, text 50 wide, "x" 6 wide, spacing 4.5 and an image in the menu, this is 50
    // + 48 + 13.5 + 16 = 127.5.
    const double width = nBarWdPx + w + 8 * nFontWd + 3 * s + (lImg ? oMM->nImgBoxPx : 0);
    dims.at(1) = Value(width);
    dims.at(2) = Value(nFontHt + 2 * s);
    nItemWdPx = std::max(nItemWdPx, width);
  }
}

void kpcMenu::drawItem(const Value& oPS, const Value& aInfo) {
  auto ps = oPS.isObject() ? std::dynamic_pointer_cast<rt::GuiPresSpace>(oPS.object()) : nullptr;
  if (!oMM || !ps || !aInfo.isArray() || !aInfo.array()->get(4).isArray()) return;
  const rt::Array& info = *aInfo.array();
  const int n = int(info.get(1).numOr(0));
  int action = int(info.get(2).numOr(0));
  const int state = int(info.get(3).numOr(0));
  if (n < 1 || size_t(n) > aItems.size()) return;
  const rt::Array& rect = *info.get(4).array();
  const double x1 = rect.get(1).numOr(0), y1 = rect.get(2).numOr(0), x2 = rect.get(3).numOr(0),
               y2 = rect.get(4).numOr(0);
  const double s = oMM->nItemSpacing, I = oMM->nImgBoxPx, B = nBarWdPx;
  // Room for an image is left as soon as one item has one, so captions line up. With x1 0 and no
  // side bar, text starts at 26 + 4.5 = 30.5, or at 4.5 without images.
  const double textX1 = x1 + B + (lImg ? I + 10 : 0) + s, textX2 = x2 - s, textY1 = y1, textY2 = y2 - 1;
  double bgX1 = x1 + B + s;
  const double bgX2 = x2 - s, bgY1 = y1, bgY2 = y2 - 1;
  const bool disabled = state & kStateDisabled;

  // The first item of a full draw also paints the whole menu's background and side bar. Doing this
  // for a later item would wipe out the items already drawn.
  if ((action & 1) && n == 1) {
    AreaColour(*ps, oMM->nMenuBGClr);
    ps->box(0, 0, ps->pageWidth(), ps->pageHeight(), 1);
    if (!cBarText.empty()) {
      AreaColour(*ps, oMM->nSidebarClr);
      ps->box(0, 0, B, ps->pageHeight(), 1);
      StringColour(*ps, oMM->nSidebarTextclr, Value(rt::NewArray({0, 10})));
      ps->setFont(FontOf(barFont));
      ps->stringAt(0, s, cBarText);
    }
    // The background has just been cleared, so the first item must paint its own highlight box
    // too.
    action |= 2;
  }

  const std::shared_ptr<rt::GuiBitmap>& image = aItemImgs[n - 1];
  if (image) {
    const double h = image->ySize(), w = image->xSize();
    // Centres the image in the row: for y1 0, y2 21 and height 16 it starts at (20 - 16) / 2 = 2.
    const double y = y1 + ((y2 - 1 - y1) - h) / 2;
    rt::GuiBitmapPtr shown = disabled ? kpGrayBmp(*image) : image;
    ps->drawImage(shown->image(), {x1 + B + 2 * s, y, x1 + B + 2 * s + w, y + h});
  }

  if (action & 2) {
    const bool selected = state & kStateSelected;
    if (image) {
      LineColour(*ps, selected ? oMM->nHiliteBordClr : oMM->nMenuBGClr);
      ps->box(bgX1, bgY1, bgX1 + I + 2 * s, bgY2, 2);
      // Moves the bar's left edge past the image, which is already drawn and would otherwise be
      // covered. With I 16 and s 4.5 the edge moves 25 to the right.
      bgX1 += I + 2 * s;
    }
    AreaColour(*ps, selected ? oMM->nHiliteBarClr : oMM->nMenuBGClr);
    LineColour(*ps, oMM->nHiliteBordClr);
    ps->box(bgX1, bgY1, bgX2, bgY2, selected ? 3 : 1);
  }

  // Drawn after the highlight box, which would otherwise paint over the mark.
  if (oMM->oChkBmp && (state & kStateChecked)) {
    const double h = oMM->oChkBmp->ySize(), w = oMM->oChkBmp->xSize();
    const double y = y1 + ((y2 - 1 - y1) - h) / 2;
    const double x = textX1 + (disabled ? 0 : 1);
    rt::GuiBitmapPtr mark = disabled ? kpGrayBmp(*oMM->oChkBmp) : oMM->oChkBmp;
    ps->drawImage(mark->image(), {x, y, x + w, y + h});
  }

  std::string caption;
  // No caption means a separator: a line at half height, and nothing below applies to it.
  if (!CaptionText(getItem(n), caption)) {
    LineColour(*ps, oMM->nSepLineClr);
    const double y = textY1 + (textY2 - textY1) / 2;
    ps->line(bgX1 + s, y, bgX2 - 2 * s, y);
    return;
  }
  ps->setFont(FontOf(oMM->oMenuFont));
  if (size_t tab = caption.find('\t'); tab != std::string::npos) {
    const std::string shortcut = caption.substr(tab + 1);
    // Cuts the caption at the Tab, so the shortcut is not drawn a second time with the caption.
    caption.resize(tab);
    StringColour(*ps, disabled ? oMM->nDisableClr : aItemClr[n - 1]);
    // The same baseline as in DrawMenuCaption: for a row from 0 to 20 and height 16, 10 - 4 = 6.
    // The shortcut is placed by its right end, so shortcuts line up down the menu.
    const double y = textY1 + (textY2 - textY1) / 2 - nFontHt / 4;
    ps->stringAt(textX2 - s - TextWidthOn(*ps, shortcut), y, shortcut);
  }
  Value colour = aItemClr[n - 1];
  if (disabled) {
    colour = oMM->nDisableClr;
  } else if (aItems[n - 1].kind == "menu" && aItems[n - 1].id.isText()) {
    // A submenu's colour is looked up at each draw, so a change by setMenuColor shows although
    // aItemClr keeps the old value.
    if (auto sub = std::dynamic_pointer_cast<kpcMenu>(oMM->getMenuObj(aItems[n - 1].id.text())))
      colour = sub->nCaptionClr;
  }
  DrawMenuCaption(*ps, caption, oMM->oMenuFont, colour, textX1 + s + 8, textY1, textY2);
}

kpcMenuBar::kpcMenuBar(const Value& oDlg) : rt::GuiMenuBar(oDlg) {}
