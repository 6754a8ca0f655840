/*
 * Configures a single-line edit from optional arguments, filling in a default for each NIL one,
 * and returns it without creating it, so the caller can still change its properties before calling
 * create. Size and position go through Placement, while font and colours travel as presentation
 * parameters handed over when the control is made.
 */
#include "library/controls/entryfieldfactory.h"

#include "library/controls/factory.h"
#include "library/controls/librarydefaults.h"
#include "runtime/core/array.h"

namespace {

constexpr long long kBlack = 16777216;
constexpr long long kWhite = 33554431;

// Builds {id, value} pairs for the font and both colours. A NIL aColor means black on white; any
// other value is read as an array of foreground, then background.
rt::Value SleParams(const rt::Value& cCompname, const rt::Value& aColor) {
  const rt::Value colours = aColor.isNil() ? rt::Value(rt::NewArray({kBlack, kWhite})) : aColor;
  auto pair = [](int id, const rt::Value& v) { return rt::Value(rt::NewArray({id, v})); };
  return rt::NewArray({pair(rt::gui::pp::kFont, cCompname.isNil() ? kpSetFont() : cCompname),
                       pair(rt::gui::pp::kForeground, colours.array()->get(1)),
                       pair(rt::gui::pp::kBackground, colours.array()->get(2))});
}

}  // namespace

rt::GuiSlePtr kpSle(double nRow, double nCol, int nBuf, const rt::Value& oParent, const rt::Value& nColWd,
                    const rt::Value& lEdit, const rt::Value& lTabStop, const rt::Value& lAutoTab,
                    const rt::Value& cCompname, const rt::Value& lVisible, const rt::Value& lClipSib,
                    const rt::Value& nRowHt, const rt::Value& aColor, const rt::Value& lOvdPx) {
  const Placement place(oParent, lOvdPx);
  const double unitWd = place.pixelMode() ? kColumnPixels : 1, unitHt = place.pixelMode() ? kRowPixels : 1;
  // Only the default sizes are scaled to the mode in force; a given size is taken to be in the
  // caller's units already. In pixel mode an empty height becomes 20 and a default width of 8
  // columns becomes 80, while a given width of 80 stays 80.
  const double width = rt::Empty(nColWd) ? kpCalcWd(nBuf) * unitWd : nColWd.num();
  const double height = rt::Empty(nRowHt) ? unitHt : nRowHt.num();
  auto field = MakeControl<rt::GuiSle>(place, place.rect(nRow, nCol, height, width),
                                       SleParams(cCompname, aColor), lVisible);
  field->editable = lEdit.logicalOr(true);
  field->tabStop = lTabStop.logicalOr(true);
  field->autoTab = lAutoTab.logicalOr(false);
  field->bufferLength = nBuf;
  field->clipSiblings = lClipSib.logicalOr(true);
  return field;
}

rt::GuiSlePtr kpGet(double nRow, double nCol, int nBuf, const rt::Value& oParent, const rt::Value& nColWd,
                    const rt::Value& lEdit, const rt::Value& lTabStop, const rt::Value& lAutoTab,
                    const rt::Value& cCompname, const rt::Value& lVisible, const rt::Value& lClipSib,
                    const rt::Value& nRowHt, const rt::Value& aColor, const rt::Value& lOvdPx) {
  return kpSle(nRow, nCol, nBuf, oParent, nColWd, lEdit, lTabStop, lAutoTab, cCompname, lVisible, lClipSib,
               nRowHt, aColor, lOvdPx);
}
