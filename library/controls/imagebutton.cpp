/*
 * Builds and runs a push button assembled from static controls: a face, an optional picture and an
 * optional caption. kpITbttn creates the frame, then build lays the parts on it and setCB routes
 * their mouse events back to the button. Motion goes to Switch, presses to lbDown and releases to
 * lbUp, which move nState between flat, raised and pressed and run bAction. Flat buttons share
 * lFlag, so that one of them at a time rises under the mouse. A drop-down button, when asked for,
 * is a second button of the same kind whose action opens the menu.
 */
#include "library/controls/imagebutton.h"

#include "library/controls/factory.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/picturestatics.h"
#include "library/controls/textstatics.h"
#include "library/util/numbers.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/text.h"
#include "runtime/gui/controls/guimenu.h"
#include "runtime/gui/guibitmap.h"

namespace {

using rt::Value;
using rt::gui::Point;

constexpr char kDropCaption[] = "u";  // the small down arrow of the symbol face
// {menu items, width in pixels, font size, top adjustment, caption shift}: defaults from element 2.
constexpr double kDropDefaults[] = {12, 10, 5, 2};

// The colour pair to build with: the argument, else the library's default,
// else black on the window colour.
Value ColourPair(const Value& aColor) {
  const Value pair = aColor.isNil() ? kpSetColor() : aColor;
  // An array with fewer than two elements is replaced as well, because ButtonPresParams and build
  // read elements 1 and 2 without a check.
  if (pair.isArray() && pair.array()->size() >= 2) return pair;
  return rt::NewArray({16777216, -2});
}

Value ButtonPresParams(const Value& aColor) {
  return rt::NewArray({rt::NewArray({rt::gui::pp::kBackground, aColor.array()->get(2)}),
                       rt::NewArray({rt::gui::pp::kForeground, aColor.array()->get(1)})});
}

Value LoadedBitmap(const Value& resource, const Value& nTnsClr) {
  auto bitmap = std::make_shared<rt::GuiBitmap>();
  bitmap->create();
  bitmap->load(Value(), resource.intOr(0));
  bitmap->transparentClr = nTnsClr;
  return Value(rt::ObjectPtr(bitmap));
}

bool HasImage(const Value& image) { return image.isObject() || image.numOr(0) > 0; }

// A block that calls `act` on the button while it exists.
Value ButtonBlock(const std::weak_ptr<kpcITbttn>& weak, std::function<void(kpcITbttn&, const Value&)> act) {
  // The block holds the button weakly: the button owns its parts and the parts own these blocks,
  // so a strong pointer would form a cycle and keep the button alive.
  return rt::NewBlock([weak, act = std::move(act)](rt::ValueList& args) {
    if (auto button = weak.lock()) act(*button, args.empty() ? Value() : args[0]);
    return Value();
  });
}

}  // namespace

// Set while a flat button is raised. A flat button at rest may rise only by turning it from false
// to true, and flatten gives it back.
std::atomic<bool> kpcITbttn::lFlag{false};

kpcITbttn::kpcITbttn(const Value& parent, Point pos, rt::gui::Size size, const Value& presParams, bool visible)
    : GuiStatic(parent, Value(), pos, size, presParams, visible) {}

// Gives the pair {normal picture, disabled picture}. A single number leaves the second at 0, which
// disable and enable take as no picture to swap; empty or unsuitable input gives {0, 0}, for which
// build makes no image part.
Value kpcITbttn::imagesOf(const Value& xImage) const {
  const bool bitmaps = cImageType == "BMP";
  if (xImage.isNumber() && !rt::Empty(xImage))
    return rt::NewArray({bitmaps ? LoadedBitmap(xImage, nTnsClr) : xImage, 0});
  if (xImage.isArray() && !rt::Empty(xImage)) {
    if (!bitmaps) return xImage;
    const rt::ArrayPtr pair = xImage.array();
    return rt::NewArray({LoadedBitmap(pair->get(1), nTnsClr), LoadedBitmap(pair->get(2), nTnsClr)});
  }
  return rt::NewArray({0, 0});
}

void kpcITbttn::build(const ITbttnArgs& a, double nRowHt, double nColWd) {
  const Value aColor = ColourPair(a.aColor);
  const Value self = this->self();
  oBstat = kpMSay(1.054, 1.25, nRowHt - 0.155, nColWd - 0.35, "", self, {}, aColor, {}, {}, {}, true);

  const double imgWd = a.nImgWdPx.numOr(0), imgHt = a.nImgHtPx.numOr(0), topAdj = a.nTopAdjPx.numOr(0);
  // Centres the picture across the button: 10 columns are 100 pixels, so a picture 32 wide starts
  // at (100 - 32) / 2 / 10 + 1 = column 4.4.
  const double nIcol = (nColWd * 10 - imgWd) / 2 / 10 + 1;
  double nLine = 1.25;
  aImages = imagesOf(a.xImage);
  const Value first = aImages.array()->get(1);
  const double imageRow = nLine + topAdj / 20, imageCol = nIcol + a.nImgHzAdjPx.numOr(0) / 10;
  if (HasImage(first) && cImageType == "BMP")
    oIstat = kpBmap(imageRow, imageCol, imgWd, imgHt, self, first, {}, {}, true);
  else if (HasImage(first) && cImageType == "ICO")
    oIstat = kpIcon(imageRow, imageCol, self, first.intOr(0), {}, imgWd, imgHt, true);
  lImg = oIstat != nullptr;
  if (lImg) {
    aIpos1 = oIstat->currentPos();
    // The runtime's y runs upward, so x + 1 and y - 1 shift the part one pixel right and down,
    // which makes it look pushed in.
    aIpos2 = {aIpos1.x + 1, aIpos1.y - 1};
  }

  const std::string caption = a.cCaption.textOr(" ");
  lTxt = !rt::AllTrim(caption).empty();
  if (lTxt) {
    // Moves the caption below the picture: a height of 32 without adjustments gives 1.25 + 1.6 =
    // row 2.85. The height passed in counts even when no picture was made.
    nLine += imgHt / 20 + topAdj / 20 + a.nMidAdjPx.numOr(0) / 20;
    const Value font = a.cCompName.isNil() ? Value("8.MS Sans Serif") : a.cCompName;
    oTstat = kpMSay(nLine, 1 + a.nTxtHzAdjPx.numOr(0) / 10, a.nCapHtPx.numOr(12) / 20, nColWd - 0.6, caption,
                    Value(oBstat), "c", aColor, font, {}, {}, true);
    oTstat->setPresParam(rt::gui::pp::kDisabledBackground, aColor.array()->get(2));  // the face's colour while disabled
    aTpos1 = oTstat->currentPos();
    aTpos2 = {aTpos1.x + 1, aTpos1.y - 1};
  }
  setCB();
}

void kpcITbttn::showFrame(int staticType) {
  type = staticType;
  configure();
}

void kpcITbttn::placeParts(bool pressed) {
  if (lImg) oIstat->setPos(pressed ? aIpos2 : aIpos1);
  if (lTxt) oTstat->setPos(pressed ? aTpos2 : aTpos1);
}

void kpcITbttn::showTip(bool show, Point aPos) {
  if (cTip.isNil()) return;
  auto tooltip = kpSetToolTip().as<kpcToolTip>();
  if (!tooltip) return;
  if (show)
    tooltip->showtip(self(), rt::gui::ToValue(aPos));
  else
    tooltip->killtip();
}

void kpcITbttn::lbDown(Point) {
  if (lDisabled) return;
  showFrame(kRecessedRect);
  placeParts(true);
  nState = kPressed;
  // A flat button already took the mouse in Switch when it rose; the other kind takes it here, so
  // that it still sees the motion that leaves it.
  if (!lFlat) captureMouse(true);
}

void kpcITbttn::lbUp(Point) {
  // A release counts only after a press that is still in force; Switch ends the press when the
  // mouse leaves, so letting go outside runs nothing.
  if (nState != kPressed) return;
  rt::ObjectPtr keepAlive = shared_from_this();  // the action may destroy the button's window
  showFrame(kRaisedRect);
  placeParts(false);
  nState = kRaised;
  showTip(false, {});
  captureMouse(false);
  Value result;
  if (lOk) {
    // While the action runs, a further click may come in through events it lets through; with lOk
    // false that click does not start the action a second time.
    lOk = false;
    result = rt::Eval(bAction, Value(), Value(), self());
    lOk = true;
  }
  // An action that returns the text "xx" keeps a flat button raised; after any other result it
  // goes back to rest.
  if (lFlat && !(result.isText() && result.text() == "xx")) flatten();
}

// Works out the next state from the present one and the mouse position. A flat button at rest
// rises, and a raised or pressed one falls back once the mouse is outside. An ordinary button
// changes only when the mouse leaves it while pressed, which cancels the press; otherwise motion
// just shows or hides the tip.
void kpcITbttn::Switch(Point aPos) {
  const bool inside = aPos.x >= 0 && aPos.y >= 0 && aPos.x <= aSize[0] && aPos.y <= aSize[1];
  bool show = false, hide = false;
  if (lFlat && nState == kFlatAtRest) {
    bool expected = false;
    // The exchange tests and sets the flag in one step; a button that finds it taken stays flat
    // and tries again at the next motion.
    if (lFlag.compare_exchange_strong(expected, true)) {
      showFrame(kRaisedRect);
      nState = kRaised;
      captureMouse(true);
      show = true;
    }
  } else if (lFlat) {
    captureMouse(true);
    if (!inside) {
      hide = true;
      if (nState == kPressed) placeParts(false);
      flatten();
    }
  } else if (nState == kPressed) {
    if (!inside) {
      hide = true;
      showFrame(kRaisedRect);
      nState = kRaised;
      captureMouse(false);
      placeParts(false);
    }
  } else {
    (inside ? show : hide) = true;
  }
  if (show || hide) showTip(show, aPos);
}

void kpcITbttn::flatten() {
  showFrame(kText);
  nState = kFlatAtRest;
  captureMouse(false);
  // Without this no other flat button could rise again.
  lFlag = false;
}

void kpcITbttn::setCB() {
  if (oBstat) {
    std::weak_ptr<kpcITbttn> weak = std::static_pointer_cast<kpcITbttn>(shared_from_this());
    const Value toSwitch = ButtonBlock(weak, [](kpcITbttn& b, const Value& pos) { b.Switch(rt::gui::ToPoint(pos)); });
    const Value toDown = ButtonBlock(weak, [](kpcITbttn& b, const Value&) { b.lbDown({}); });
    const Value toUp = ButtonBlock(weak, [](kpcITbttn& b, const Value& pos) { b.lbUp(rt::gui::ToPoint(pos)); });
    onMotion = toSwitch;
    // The button itself answers motion only; clicks reach it through its parts, each of which gets
    // all three blocks. Picture and caption are optional, so null parts are skipped.
    for (const rt::GuiStaticPtr& part : {oBstat, oIstat, oTstat}) {
      if (!part) continue;
      part->onMotion = toSwitch;
      part->onLbDown = toDown;
      part->onLbUp = toUp;
    }
  }
  lDisabled = false;
}

void kpcITbttn::clearCB() {
  if (oBstat) {
    onMotion = Value();
    for (const rt::GuiStaticPtr& part : {oBstat, oIstat, oTstat}) {
      if (!part) continue;
      part->onMotion = part->onLbDown = part->onLbUp = Value();
    }
  }
  // lbDown tests this flag, so a press is refused even if it is called directly.
  lDisabled = true;
}

void kpcITbttn::disable() {
  clearCB();
  // The picture changes only when there is a second one to show; enable makes the same test before
  // it puts the first one back.
  if (lImg && !rt::Empty(aImages.array()->get(2))) oIstat->setCaption(aImages.array()->get(2));
  if (lTxt) oTstat->disable();
  if (oDropBtn) oDropBtn->disable();
}

void kpcITbttn::enable() {
  setCB();
  if (lImg && !rt::Empty(aImages.array()->get(2))) oIstat->setCaption(aImages.array()->get(1));
  if (lTxt) oTstat->enable();
  if (oDropBtn) oDropBtn->enable();
}

// Text needs a caption part and a number needs an image part, since neither is created here.
// Whatever fits no branch clears the pair, after which disable and enable leave the picture as it
// is.
void kpcITbttn::setCaption(const Value& xCap) {
  if (xCap.isText() && lTxt) {
    oTstat->setCaption(xCap);
  } else if (xCap.isNumber() && lImg) {
    aImages = imagesOf(xCap);
    oIstat->setCaption(aImages.array()->get(1));
  } else if (xCap.isArray() && lImg) {
    aImages = imagesOf(xCap);
  } else {
    aImages = rt::NewArray({0, 0});
  }
}

kpcITbttn& kpcITbttn::dropBtn(double nRow, double nCol, double nRowHt, double nColWd,
                              const rt::ArrayPtr& aMenuBtn) {
  // Fills the caller's own array in place: the first default goes to element 2, so {items} becomes
  // {items, 12, 10, 5, 2}, while values already given stay.
  for (std::size_t i = 0; i < std::size(kDropDefaults); ++i) {
    if (aMenuBtn->size() < i + 2) aMenuBtn->items.resize(i + 2);
    if (aMenuBtn->items[i + 1].isNil()) aMenuBtn->items[i + 1] = kDropDefaults[i];
  }
  aMenuItems = aMenuBtn->get(1);
  std::weak_ptr<kpcITbttn> owner = std::static_pointer_cast<kpcITbttn>(shared_from_this());
  // Placed directly at the button's right edge, 1.2 columns wide with the default 12 pixels. It
  // passes no aMenuBtn, so the drop button does not make another one.
  oDropBtn = kpITbttn({
      .nRow = nRow, .nCol = nCol + nColWd, .oParent = oPar, .nRowHt = nRowHt,
      .nColWd = aMenuBtn->get(2).numOr(0) / 10,
      .bAction = rt::NewBlock([owner](rt::ValueList& args) {
        auto button = owner.lock();
        // lbUp passes the clicked button as the third argument, here the drop button, whose parent
        // and position place the menu.
        auto drop = args.size() >= 3 ? rt::gui::AsWindow(args[2]) : nullptr;
        if (!button || !drop) return Value();
        return Value(button->popMenu(drop->parent, rt::gui::ToValue(drop->currentPos())));
      }),
      .cCaption = kDropCaption, .nCapHtPx = 20, .cCompName = kpStrnum(aMenuBtn->get(3)) + ".Marlett",
      .lFlat = lFlat, .nTopAdjPx = aMenuBtn->get(4), .nTxtHzAdjPx = aMenuBtn->get(5), .lOvdPx = true});
  return *this;
}

bool kpcITbttn::popMenu(const Value& oOwner, const Value& aPos) {
  // Only one menu is kept per button, so an earlier one goes first.
  if (auto previous = rt::gui::AsWindow(oMenu)) previous->destroy();
  auto menu = std::make_shared<rt::GuiMenu>(oOwner);
  menu->create();
  std::weak_ptr<rt::GuiMenu> weak = menu;
  // The menu destroys itself when it loses the input focus. The block holds it weakly, since the
  // menu owns the block.
  menu->onKillInputFocus = rt::NewBlock([weak](rt::ValueList&) {
    if (auto gone = weak.lock()) gone->destroy();
    return Value();
  });
  if (aMenuItems.isArray()) {
    for (const Value& item : aMenuItems.array()->items) {
      if (!item.isArray()) continue;
      const rt::ArrayPtr fields = item.array();
      // Short items are lengthened in place to the four fields read below; elements that are not
      // arrays are left out of the menu.
      if (fields->size() < 4) fields->items.resize(4);
      menu->addItem(rt::NewArray({fields->get(1), fields->get(2), fields->get(3), fields->get(4)}));
    }
  }
  menu->popup(oOwner, aPos);
  oMenu = Value(rt::ObjectPtr(menu));
  return true;
}

// Destroys the drop button and the menu, which are not among the button's own parts, then drops
// every reference before the base class finishes.
void kpcITbttn::released() {
  if (oDropBtn) oDropBtn->destroy();
  if (auto menu = rt::gui::AsWindow(oMenu)) menu->destroy();
  oDropBtn.reset();
  oMenu = bAction = oPar = aImages = aMenuItems = Value();
  oBstat.reset();
  oIstat.reset();
  oTstat.reset();
  GuiStatic::released();
}

kpcITbttnPtr kpITbttn(const ITbttnArgs& a) {
  const Placement place(a.oParent, a.lOvdPx);
  const GridRect g = place.grid(a.nRow, a.nCol, a.nRowHt.numOr(0), a.nColWd.numOr(0));
  const PixelRect rect = kpRc2px(g.row, g.col, g.rowHt, g.colWd, place.parentHeight());
  const Value aColor = ColourPair(a.aColor);
  auto button = std::make_shared<kpcITbttn>(place.parent(), rect.pos(), rect.size(), ButtonPresParams(aColor),
                                            a.lVisible.logicalOr(true));
  button->clipSiblings = a.lClipSib.logicalOr(true);
  button->bAction = a.bAction;
  button->lFlat = a.lFlat.logicalOr(false);
  // Frame type and nState must agree from the start, because Switch and lbDown go by nState alone.
  button->type = button->lFlat ? rt::GuiStatic::kText : rt::GuiStatic::kRaisedRect;
  button->nState = button->lFlat ? kpcITbttn::kFlatAtRest : kpcITbttn::kRaised;
  button->create();
  button->aSize[0] = rect.width;
  button->aSize[1] = rect.height;
  button->oPar = place.parent();
  button->nTnsClr = a.nTnsClr.isNil() ? Value(-6) : a.nTnsClr;
  button->cImageType = rt::Upper(a.cImageType.textOr("BMP"));
  kpcITbttn::lFlag = false;
  // Runs after nTnsClr and cImageType are set, because imagesOf reads both, and outside the
  // constructor, because setCB needs shared_from_this.
  button->build(a, g.rowHt, g.colWd);
  if (a.aMenuBtn.isArray()) button->dropBtn(g.row, g.col, g.rowHt, g.colWd, a.aMenuBtn.array());
  return button;
}
