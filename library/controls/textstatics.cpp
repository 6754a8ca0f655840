/*
 * Makes created text labels from grid or pixel positions. kpSay() and kpMSay() choose the
 * rectangle, the alignment bits and the default font, then both go through MakeText(), which
 * constructs the static, gives it its look and realises it. SetTextLook() is also open to callers
 * that construct their own static, and they must call create() themselves afterwards.
 */
#include "library/controls/textstatics.h"

#include <cctype>

#include "library/controls/factory.h"
#include "library/controls/librarydefaults.h"
#include "runtime/gui/fonts.h"

namespace {

// NIL, other non-text values and an empty text give '\0', which sends the alignment switches to
// their default case. The cast to unsigned char keeps characters above 127 in the range toupper()
// accepts.
char FirstLetter(const rt::Value& word) {
  return word.isText() && !word.text().empty()
             ? static_cast<char>(std::toupper(static_cast<unsigned char>(word.text()[0])))
             : '\0';
}

// "center" and "C" both give kCenter. Left is 0 because it adds no bit to the options that kpSay()
// combines with kVCenter.
int SayAlignment(const rt::Value& cJust) {
  switch (FirstLetter(cJust.isNil() ? rt::Value("R") : cJust)) {
    case 'C': return rt::GuiStatic::kCenter;
    case 'L': return 0;
    default: return rt::GuiStatic::kRight;
  }
}

// NIL needs no substitute here: FirstLetter() turns it into '\0', and the default case centres.
int MSayAlignment(const rt::Value& cJust) {
  switch (FirstLetter(cJust)) {
    case 'L': return 0;
    case 'R': return rt::GuiStatic::kRight;
    default: return rt::GuiStatic::kCenter;
  }
}

rt::GuiStaticPtr MakeText(const Placement& place, const PixelRect& rect, const std::string& text,
                          int options, const rt::Value& aColor, const rt::Value& font,
                          const rt::Value& lClipSib, const rt::Value& lVisible) {
  auto label = MakeControl<rt::GuiStatic>(place, rect, {}, lVisible);
  // The look is set before create(), so the static is realised with its caption, options and
  // colours already in place.
  SetTextLook(*label, text, options, aColor, font, lClipSib);
  label->create();
  return label;
}

}  // namespace

void SetTextLook(rt::GuiStatic& label, const std::string& text, int options,
                 const rt::Value& aColor, const rt::Value& font, const rt::Value& lClipSib) {
  label.caption = text;
  label.type = rt::GuiStatic::kText;
  label.options = options;
  label.clipSiblings = lClipSib.logicalOr(true);
  ApplyLook(label, aColor.isNil() ? kpSetColor() : aColor, font);
}

double kpTxtWd(const std::string& cStr, const std::string& cFont) {
  return rt::gui::TextWidth(cFont, cStr);
}

rt::GuiStaticPtr kpSay(double nRow, double nCol, const std::string& cText, const rt::Value& oParent,
                       const rt::Value& nColWd, const rt::Value& cJust, const rt::Value& aColor,
                       const rt::Value& cCompName, const rt::Value& lClipSib,
                       const rt::Value& lVisible, const rt::Value& lOvdPx) {
  const rt::Value font = cCompName.isNil() ? kpSetFont() : cCompName;
  Placement place(oParent, lOvdPx);
  // An explicit 0 counts as NIL: the text is measured in the label's own font. A text 50 pixels
  // wide gives 52, which is divided by kColumnPixels outside pixel mode because place.rect() then
  // takes columns.
  double width = nColWd.numOr(0);
  if (width == 0) {
    width = kpTxtWd(cText, font.textOr("")) + 2;
    if (!place.pixelMode()) width /= kColumnPixels;
  }
  // One row in the units place.rect() expects: kRowPixels in pixel mode, 1 on the grid.
  const double height = place.pixelMode() ? kRowPixels : 1;
  return MakeText(place, place.rect(nRow, nCol, height, width), cText,
                  SayAlignment(cJust) + rt::GuiStatic::kVCenter, aColor, font, lClipSib, lVisible);
}

rt::GuiStaticPtr kpMSay(double nRow, double nCol, double nRowHt, double nColWd,
                        const std::string& cText, const rt::Value& oParent, const rt::Value& cJust,
                        const rt::Value& aColor, const rt::Value& cCompname,
                        const rt::Value& lClipSib, const rt::Value& lVisible,
                        const rt::Value& lOvdPx) {
  Placement place(oParent, lOvdPx);
  return MakeText(place, place.rect(nRow, nCol, nRowHt, nColWd), cText,
                  MSayAlignment(cJust) + rt::GuiStatic::kWordBreak, aColor,
                  cCompname.isNil() ? rt::Value("8.Arial") : cCompname, lClipSib, lVisible);
}
