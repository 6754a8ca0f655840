#include "library/window/menus.h"

#include <algorithm>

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
  return spec.pointSize * 96.0 / 72.0;
}

}  // namespace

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
    if (!image->load(Value(), int(xImg.num())) || image->xSize() <= 0) return nullptr;
    image->transparentClr = Value(image->getDefaultBGColor());
  } else if (xImg.isObject()) {
    image = std::dynamic_pointer_cast<rt::GuiBitmap>(xImg.object());
  }
  if (image) lImg = true;
  return image;
}

Value kpcMenu::colourOr(const Value& nClr) const {
  return nClr.isNil() && oMM ? oMM->nCaptionClr : nClr;
}

int kpcMenu::addItem(const Value& aItem, const Value& xImg, const Value& nClr, const Value& cFlag, const Value& cId) {
  aItemImgs.push_back(acceptImage(xImg));
  aItemClr.push_back(colourOr(nClr));
  aItems.push_back({cFlag.textOr(""), cId});
  return rt::GuiMenu::addItem(aItem);
}

bool kpcMenu::insItem(int nItemIndex, const Value& aItem, const Value& xImg, const Value& nClr,
                      const Value& cItemId) {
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
    dims.at(1) = Value(nItemWdPx);
    dims.at(2) = Value(s);
  } else if (!CaptionText(item, text)) {
    dims.at(1) = Value(nBarWdPx + nItemWdPx + 4 * s + 8 * nFontWd);
    dims.at(2) = Value(nFontHt + 2 * s);
  } else {
    const double w = rt::gui::TextWidth(oMM->oMenuFont, MeasuredText(text));
    const double width = nBarWdPx + w + 8 * nFontWd + 3 * s + (lImg ? oMM->nImgBoxPx : 0);
    dims.at(1) = Value(width);
    dims.at(2) = Value(nFontHt + 2 * s);
    nItemWdPx = std::max(nItemWdPx, width);
  }
}

kpcMenuBar::kpcMenuBar(const Value& oDlg) : rt::GuiMenuBar(oDlg) {}
