/*
 * Builds a fixed-size window of blank text lines and hands it back open, running no event loop of
 * its own. The window is created first, since its colours, size and line statics all need the live
 * drawing area. The statics are collected in `cargo`, through which a caller later writes text.
 */
#include "library/popups/messageboard.h"

#include <cmath>

#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/textstatics.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/gui/bridge/application.h"

using rt::Value;

kpcDlgPtr kpBillboard(const Value& cTitle, const Value& nRowAdj, const Value& nColAdj, const Value& oParent,
                      const Value& oOwner, const Value& nRows, const Value& nCols, const Value& aColor,
                      const Value& cJust, const Value& cCompName, const Value& lOvdPx) {
  RT_PROC("KPBILLBOARD");
  const bool pixels = !lOvdPx.logicalOr(false) && IsPixelMode(kpSetCoords().textOr("rc"));
  const Value colours = aColor.isArray() ? aColor : Value(rt::NewArray({16777216, -2}));
  double rows = nRows.isNil() ? (pixels ? 130 : 5) : nRows.numOr(5);
  double cols = nCols.isNil() ? (pixels ? 368 : 36) : nCols.numOr(36);
  kpcDlgPtr board = kpDlg(rows, cols, cTitle, oParent, oOwner, Value(), nRowAdj, nColAdj, Value(), lOvdPx);
  board->create();
  board->drawingArea->setPresParam(rt::gui::pp::kBackground, colours.array()->get(2));
  // The size is read back after create(); using it as both minimum and maximum is what stops
  // resizing.
  const Value size(rt::NewArray({board->currentSize().w, board->currentSize().h}));
  board->setMinSize(size);
  board->setMaxSize(size);
  board->SetBtn("none");
  // In pixel mode the sizes so far are pixels, while the loop and the label width below need rows
  // and columns.
  if (pixels) {
    const rt::gui::Size area = board->drawingArea->currentSize();
    rows = std::trunc(area.h / kRowPixels);
    cols = area.w / kColumnPixels;
  }
  auto lines = rt::NewArray();
  const Value area(rt::ObjectPtr(board->drawingArea));
  const Value just = cJust.isNil() ? Value("c") : cJust;
  const Value font = cCompName.isNil() ? Value("11.Arial") : cCompName;
  // With 6 rows this makes 4 lines, at rows 2 to 5; with 2 rows or fewer `cargo` is an empty
  // array.
  for (int i = 1; i <= static_cast<int>(rows) - 2; ++i)
    lines->items.emplace_back(kpSay(i + 1, 1, " ", area, cols, just, colours, font, Value(), Value(), true));
  board->cargo = Value(lines);
  board->show();
  rt::SetAppFocus(board->self());
  return board;
}
