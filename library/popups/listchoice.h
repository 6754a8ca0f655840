#pragma once
// kpAChoose: a list of texts in a small modal box with "OK" and "Cancel";
// returns the chosen item's number, or in multiple-selection mode the
// numbers of the marked items.

#include "runtime/core/value.h"

// Shows aList in a box nRows x nCols (NIL or 0: 10 x 24; pixels, 200 x 240,
// in the library's pixel mode without lOvdPx; rows beyond the screen's
// height are left out, the list scrolls) titled cTitle (" "), shifted
// nRowAdj/nColAdj, with a vertical scroll bar unless lVscroll is false,
// "OK" and "Cancel" unless lBttn is false, a title bar unless lTitleBar is
// false, font cCompname (kpSetFont()), item nSelect marked (1; none when
// not above 0), owned by oOwner; lWrap: Up and Down wrap round in single
// mode; cSel "S" (any case, the default) single, anything else multiple;
// lClick: one click chooses in single mode.
// Returns the chosen item's number (0 for Esc, Cancel, closing, or OK with
// nothing marked) in single mode; in multiple mode an array of the marked
// items' numbers (empty when closed without a choice).
rt::Value kpAChoose(const rt::Value& aList, const rt::Value& nRows = {}, const rt::Value& nCols = {},
                    const rt::Value& cTitle = {}, const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {},
                    const rt::Value& lVscroll = {}, const rt::Value& lBttn = {}, const rt::Value& lTitleBar = {},
                    const rt::Value& cCompname = {}, const rt::Value& nSelect = {}, const rt::Value& oOwner = {},
                    const rt::Value& lWrap = {}, const rt::Value& cSel = {}, const rt::Value& lClick = {},
                    const rt::Value& lOvdPx = {});

namespace popups {

// Where the list and the buttons of kpAChoose go, in rows and columns.
struct ChoiceLayout {
  double listRow = 0, listCol = 0, listHeight = 0, listWidth = 0;
  double buttonRow = 0, okCol = 0, cancelCol = 0;
};
ChoiceLayout LayOutChoice(double nRows, double nCols, bool buttons, bool titleBar);
// nRows, or fewer so that the box stays within a screen `screenHeight`
// pixels high under a caption of `caption` pixels; at least 1.
double FittingRows(double nRows, int screenHeight, int caption);

}  // namespace popups
