/*
 * Builds static decorations in three steps: a Placement turns the caller's coordinates into a
 * pixel rectangle, the control is made there, and its type is set before it is created. Lines,
 * group boxes and boxes share one finishing helper. The system icon is made directly, because it
 * sizes itself and takes no visibility or sibling-clipping argument.
 */
#include "library/controls/decorationstatics.h"

#include "library/controls/factory.h"
#include "runtime/core/text.h"

namespace {

// Type and clipping are set before create, so that the window is made with them; a NIL lClipSib
// clips.
rt::GuiStaticPtr Realise(rt::GuiStaticPtr s, int type, const rt::Value& lClipSib) {
  s->type = type;
  s->clipSiblings = lClipSib.logicalOr(true);
  s->create();
  return s;
}

}  // namespace

rt::GuiStaticPtr kpLine(double nRow, double nCol, double nColWd, const rt::Value& oParent,
                        const rt::Value& cType, const rt::Value& lClipSib,
                        const rt::Value& lVisible, const rt::Value& lOvdPx) {
  Placement place(oParent, lOvdPx);
  // Both heights mean 2 pixels, as 0.1 of a 20-pixel row is 2; the next line fixes that height
  // whatever the conversion gives. The type test below minds case, so "RAISED" gives a recessed
  // line.
  PixelRect rect = place.rect(nRow, nCol, place.pixelMode() ? 2 : 0.1, nColWd);
  rect.height = 2;
  const bool raised = cType.isText() && cType.text() == "raised";
  return Realise(MakeControl<rt::GuiStatic>(place, rect, {}, lVisible),
                 raised ? rt::GuiStatic::kRaisedLine : rt::GuiStatic::kRecessedLine, lClipSib);
}

rt::GuiStaticPtr kpGbox(double nRow, double nCol, double nRowHt, double nColWd,
                        const rt::Value& oParent, const rt::Value& cCaption,
                        const rt::Value& lClipSib, const rt::Value& lOvdPx,
                        const rt::Value& lVisible) {
  Placement place(oParent, lOvdPx);
  PixelRect rect = place.rect(nRow, nCol, nRowHt, nColWd);
  rect.height += 5;
  auto box = MakeControl<rt::GuiStatic>(place, rect, {}, lVisible);
  box->caption = cCaption;
  return Realise(box, rt::GuiStatic::kGroupBox, lClipSib);
}

int BoxTypeCode(const std::string& cType) {
  const std::string word = rt::Upper(cType);
  auto contains = [&](const char* part) { return word.find(part) != std::string::npos; };
  // Whole words are tested before parts: "raisedrect" contains RAISED and would otherwise come out
  // as a box (12) instead of a rectangle (14). A longer word such as "RAISEDRECT2" does fall
  // through to the part test and gives 12. RAISED is looked for first, so it wins in a word
  // holding both parts.
  if (word == "RAISEDBOX" || word == "RAISED") return rt::GuiStatic::kRaisedBox;
  if (word == "RECESSEDBOX" || word == "RECESSED") return rt::GuiStatic::kRecessedBox;
  if (word == "RAISEDRECT") return rt::GuiStatic::kRaisedRect;
  if (word == "RECESSEDRECT") return rt::GuiStatic::kRecessedRect;
  if (contains("RAISED")) return rt::GuiStatic::kRaisedBox;
  if (contains("RECESSED")) return rt::GuiStatic::kRecessedBox;
  struct Exact {
    const char* word;
    int code;
  };
  static constexpr Exact kExact[] = {
      {"FGNDFRAME", rt::GuiStatic::kFgndFrame},       {"BGNDFRAME", rt::GuiStatic::kBgndFrame},
      {"FGNDRECT", rt::GuiStatic::kFgndRect},         {"BGNDRECT", rt::GuiStatic::kBgndRect},
      {"HALFTONERECT", rt::GuiStatic::kHalftoneRect}, {"HALFTONEFRAME", rt::GuiStatic::kHalftoneFrame},
  };
  for (const Exact& e : kExact)
    if (word == e.word) return e.code;
  return rt::GuiStatic::kRaisedBox;
}

rt::GuiStaticPtr kpStat(double nRow, double nCol, double nRowHt, double nColWd,
                        const rt::Value& oParent, const rt::Value& cType,
                        const rt::Value& lClipSib, const rt::Value& lVisible,
                        const rt::Value& lOvdPx) {
  Placement place(oParent, lOvdPx);
  return Realise(MakeControl<rt::GuiStatic>(place, place.rect(nRow, nCol, nRowHt, nColWd), {},
                                            lVisible),
                 BoxTypeCode(cType.textOr(" ")), lClipSib);
}

rt::GuiStaticPtr kpSysIcon(double nRow, double nCol, int nStyle, const rt::Value& oParent,
                           const rt::Value& lOvdPx) {
  Placement place(oParent, lOvdPx);
  // Only the position of this rectangle is used, so the width can be 0. The height still counts in
  // placing the icon by its top edge: 32 pixels, or 1.6 rows of 20.
  PixelRect rect = place.rect(nRow, nCol, place.pixelMode() ? 32 : 1.6, 0);
  auto icon = std::make_shared<rt::GuiStatic>(place.parent(), rt::Value(), rect.pos());
  icon->type = rt::GuiStatic::kSysIcon;
  icon->caption = nStyle;
  icon->autoSize = true;
  icon->create();
  return icon;
}
