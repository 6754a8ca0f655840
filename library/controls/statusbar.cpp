/*
 * Shows a line of text in a recessed panel made of two statics: the outer one draws the frame, and
 * an inner one, oTxt, carries the text. kpStatBar() gathers the colours and calls create(), which
 * makes the frame first and then the text as its child. Caption, colour and font changes are
 * passed on to the inner text, so they do nothing before create() or after released().
 */
#include "library/controls/statusbar.h"

#include "library/controls/factory.h"
#include "library/controls/librarydefaults.h"
#include "runtime/core/array.h"
#include "runtime/core/text.h"

namespace {

// Keeps the text clear of the frame's edges: a 200 x 20 panel holds a 196 x 17 text at (2, 1),
// leaving 2 pixels at each side, 1 below and 2 above.
rt::gui::Size TextSize(rt::gui::Size box) { return {box.w - 4, box.h - 3}; }
constexpr rt::gui::Point kTextPos{2, 1};

int Alignment(const rt::Value& cJust) {
  const std::string just = cJust.textOr("l");
  // Only lower-case "c" and "r" are recognised; anything else, "C" included, adds no alignment
  // option.
  return just == "c" ? rt::GuiStatic::kCenter : just == "r" ? rt::GuiStatic::kRight : 0;
}

}  // namespace

kpcStatBar::kpcStatBar(const rt::Value& parent, rt::gui::Point pos, rt::gui::Size size,
                       const rt::Value& presParams, bool visible)
    : GuiStatic(parent, rt::Value(), pos, size, presParams, visible), colours_(presParams) {
  type = kRecessedBox;
}

bool kpcStatBar::create(int textOptions, const rt::Value& textFont) {
  if (!GuiStatic::create()) return false;
  // colours_ is read as an array without a test, so the constructor must be given one, if only an
  // empty one. The font is added for the inner text alone; the frame has just the colours.
  rt::ArrayPtr params = rt::NewArray(colours_.array()->items);
  params->items.push_back(rt::NewArray({rt::gui::pp::kFont, textFont}));
  oTxt = std::make_shared<rt::GuiStatic>(self(), rt::Value(), kTextPos, TextSize(currentSize()),
                                         rt::Value(params), true);
  oTxt->type = kText;
  oTxt->options = textOptions;
  return oTxt->create();
}

void kpcStatBar::released() {
  // The text has this panel as its parent, so it is let go before the base class finishes.
  oTxt.reset();
  GuiStatic::released();
}

void kpcStatBar::resize(rt::gui::Size, rt::gui::Size aNew) {
  // The size is set only when it differs, so a call made after the panel has already taken its new
  // size does not set it again.
  if (currentSize() != aNew) setSize(aNew);
  if (oTxt) oTxt->setPosAndSize(kTextPos, TextSize(aNew));
}

// The panel keeps its width, so a long text is cut: the whole of it shows
// as the tip of the panel.
void kpcStatBar::setCaption(const rt::Value& text) {
  if (!oTxt) return;
  oTxt->setCaption(text);
  const std::string tip = rt::AllTrim(text.textOr(""));
  // The text covers all but the rim of the panel, so both get the tip and it shows wherever the
  // pointer rests.
  setTipText(tip);
  oTxt->setTipText(tip);
}
void kpcStatBar::setColorFG(long long colour) {
  // colours_ keeps the colours given at construction; this changes only the text now shown.
  if (oTxt) oTxt->setColorFG(colour);
}
void kpcStatBar::setColorBG(long long colour) {
  if (oTxt) oTxt->setColorBG(colour);
}
void kpcStatBar::setFontCompoundName(const std::string& name) {
  if (oTxt) oTxt->setFontCompoundName(name);
}

std::shared_ptr<kpcStatBar> kpStatBar(double nRow, double nCol, const rt::Value& oParent,
                                      double nColWd, const rt::Value& aColor,
                                      const rt::Value& cCompName, const rt::Value& cJust,
                                      const rt::Value& nRowHt, const rt::Value& lVisible,
                                      const rt::Value& lClipSib, const rt::Value& lOvdPx) {
  const Placement place(oParent, lOvdPx);
  const double height = rt::Empty(nRowHt) ? (place.pixelMode() ? kRowPixels : 1) : nRowHt.numOr(1);
  const PixelRect rect = place.rect(nRow, nCol, height, nColWd);
  const rt::Value colours = aColor.isNil() ? kpSetColor() : aColor;
  rt::ArrayPtr params = rt::NewArray();
  // Colours that are no array leave the list empty, and the look is then the runtime's.
  if (colours.isArray()) {
    params->items.push_back(rt::NewArray({rt::gui::pp::kForeground, colours.array()->get(1)}));
    params->items.push_back(rt::NewArray({rt::gui::pp::kBackground, colours.array()->get(2)}));
  }
  auto bar = std::make_shared<kpcStatBar>(place.parent(), rect.pos(), rect.size(),
                                          rt::Value(params), lVisible.logicalOr(true));
  bar->clipSiblings = lClipSib.logicalOr(true);
  // The horizontal option is joined with vertical centring, which applies whatever cJust says.
  bar->create(Alignment(cJust) + rt::GuiStatic::kVCenter,
              cCompName.isNil() ? rt::Value("9.MS Sans Serif") : cCompName);
  return bar;
}
