/*
 * Builds push buttons whose caption may be text, several lines, a bitmap resource or text drawn
 * into a bitmap, and runs their action block. The constructors settle placement, then the pixel
 * rectangle, then the caption, which may need that rectangle's width and height. Activation and
 * Enter both end in act(), which clears the tooltip before evaluating the block; the second class
 * also acts on Space and keeps all other keys for its own keyboard block.
 */
#include "library/controls/pushbuttons.h"

#include <algorithm>

#include "library/controls/bitmapfunctions.h"
#include "library/controls/eventwaits.h"
#include "library/controls/factory.h"
#include "library/controls/textstatics.h"
#include "library/util/textarrays.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/guibitmap.h"

namespace {

namespace event = rt::gui::event;
constexpr int kEnter = 13;
constexpr int kSpace = 32;

// The height is given in pixels in either mode, but rect() expects grid rows outside pixel mode. A
// height of twice kRowPixels thus becomes 2 rows there, and an empty one becomes a single row.
double HeightIn(const Placement& place, const rt::Value& nBtnHt) {
  const double pixels = rt::Empty(nBtnHt) ? kRowPixels : nBtnHt.numOr(kRowPixels);
  return place.pixelMode() ? pixels : pixels / kRowPixels;
}

// Serves both the button's font parameter and the measuring of its lines, so the centring is
// worked out in the font that is shown.
rt::Value ButtonFont(const PshBtnArgs& args) {
  return args.cCompname.isNil() ? rt::Value("8.MS Sans Serif") : args.cCompname;
}

// The lines padded with blanks so that, broken where the button's width
// ends, each stands centred in it; a "~" takes no room.
std::string CentredLines(const rt::ArrayPtr& lines, double buttonWd, const std::string& font) {
  const double spaceWd = kpTxtWd(" ", font) + 0.15;
  std::string caption;
  for (const rt::Value& line : lines->items) {
    const std::string& piece = line.text();
    double width = kpTxtWd(piece, font);
    if (piece.find('~') != std::string::npos) width -= kpTxtWd("~", font);
    // For a 100 pixel button, a 36 pixel line and blanks 3 pixels wide this is (100 - 4 - 36) / 2
    // / 3 = 10 blanks on each side. A line wider than the button gives a negative count, which
    // becomes no padding.
    const int spaces = static_cast<int>((buttonWd - 4 - width) / 2 / spaceWd);
    const std::string pad(std::max(spaces, 0), ' ');
    caption += pad + piece + pad;
  }
  return rt::Trim(caption);
}

// {text, colour, added height, line gap} drawn centred into a bitmap; " "
// when none came back.
rt::Value TextBitmapCaption(const rt::ArrayPtr& cap, const PixelRect& rect, const rt::Value& font) {
  // An entry that is not a number takes its fallback: no colour, no added height, a line gap of 2.
  auto numberAt = [&](std::size_t n, const rt::Value& fallback) {
    return cap->get(n).isNumber() ? cap->get(n) : fallback;
  };
  const rt::Value bitmap = kpTextBmp(kpParse(cap->get(1).textOr(""), ";"), rect.width,
                                     rect.height + numberAt(3, 0).num(), font, numberAt(2, {}),
                                     numberAt(4, 2));
  return bitmap.isNil() ? rt::Value(" ") : bitmap;
}

}  // namespace

kpcPshBtn::kpcPshBtn(const PshBtnArgs& args) : kpcPshBtn(args, Placement(args.oParent, args.lOvdPx)) {}

// The rectangle is worked out once here, since the base class needs its position and size and the
// caption code its width and height.
kpcPshBtn::kpcPshBtn(const PshBtnArgs& args, const Placement& place)
    : kpcPshBtn(args, place,
                place.rect(args.nRow, args.nCol, HeightIn(place, args.nBtnHt), args.nColWd)) {}

kpcPshBtn::kpcPshBtn(const PshBtnArgs& args, const Placement& place, const PixelRect& rect)
    : TipControl(place.parent(), rt::Value(), rect.pos(), rect.size(),
                 rt::NewArray({rt::NewArray({rt::gui::pp::kFont, ButtonFont(args)})}),
                 args.lVisible.logicalOr(true)) {

  const rt::Value& cap = args.xCap;
  // The order of these tests matters: text with ";" must be caught before plain text, and a number
  // with a transparent colour before a plain number. Whatever fits no case, such as NIL or an
  // empty array, gives a blank caption.
  if (cap.isText() && cap.text().find(';') != std::string::npos) {
    rt::ArrayPtr lines = kpParse(cap.text(), ";");
    lMultiCap = lines->size() > 1;
    // Text that parses to a single line is kept as given, its ";" included, and the button stays
    // single-line.
    caption = lMultiCap ? rt::Value(CentredLines(lines, rect.width, ButtonFont(args).textOr(""))) : cap;
    multiLine = lMultiCap;
  } else if (cap.isText()) {
    caption = cap;
  } else if (cap.isNumber() && !rt::Empty(args.nTnsClr)) {
    // A bare resource number cannot carry a transparent colour, so the bitmap is loaded here and
    // becomes the caption itself.
    auto bitmap = std::make_shared<rt::GuiBitmap>();
    bitmap->load(rt::Value(), cap.intOr(0));
    bitmap->transparentClr = args.nTnsClr;
    caption = rt::Value(bitmap);
  } else if (cap.isNumber()) {
    caption = cap;
  } else if (cap.isArray() && !cap.array()->empty()) {
    caption = TextBitmapCaption(cap.array(), rect, ButtonFont(args));
  } else {
    caption = " ";
  }
  onActivate = args.bAct;
  preSelect = args.lPreSelect.logicalOr(false);
  visible = args.lVisible.logicalOr(true);
  tabStop = args.lTabStop.logicalOr(true);
  clipSiblings = true;
  group = args.nGroup.intOr(4);
}

// The tip is removed before the block runs, so it does not stay up during a long action. Both
// calls are made even when there is no block, and the block gets the button as its third argument.
void kpcPshBtn::act(const rt::Value& mp1, const rt::Value& mp2) {
  kpMtQ();
  KillTip();
  if (onActivate.isBlock()) rt::Eval(onActivate, mp1, mp2, self());
}

void kpcPshBtn::handleEvent(int event, const rt::Value& mp1, const rt::Value& mp2) {
  const bool enter = event == event::kKeyboard && mp1 == rt::Value(kEnter);
  // Neither event goes on to TipControl, which leaves act() as the one place here that evaluates
  // onActivate.
  if (enter || event == event::kActivate) return act(mp1, mp2);
  TipControl::handleEvent(event, mp1, mp2);
}

void kpcPshBtnTC::handleEvent(int event, const rt::Value& mp1, const rt::Value& mp2) {
  // No key reaches the base class from here: Enter and Space act, and any other key goes to
  // onKeyboard or, without a block, is dropped. Activation still gets to act() through kpcPshBtn.
  if (event == event::kKeyboard) {
    if (mp1 == rt::Value(kEnter) || mp1 == rt::Value(kSpace)) return act(mp1, mp2);
    kpMtQ();
    KillTip();
    if (onKeyboard.isBlock()) rt::Eval(onKeyboard, mp1, mp2, self());
    return;
  }
  kpcPshBtn::handleEvent(event, mp1, mp2);
}

namespace {

// Keeps the button's own type, so each factory returns its class and not the base.
template <class T>
std::shared_ptr<T> Realised(std::shared_ptr<T> button) {
  button->create();
  return button;
}

}  // namespace

std::shared_ptr<kpcPshBtn> kpPshBtn(const PshBtnArgs& args) {
  return Realised(std::make_shared<kpcPshBtn>(args));
}

std::shared_ptr<kpcPshBtnTC> kpPshBtnTC(const PshBtnArgs& args) {
  return Realised(std::make_shared<kpcPshBtnTC>(args));
}
