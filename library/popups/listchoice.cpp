/*
 * Lets the user pick from a list in a modal box and hands back the item number or numbers.
 * kpAChoose settles the size, opens the box through a PopupSession, places the list and buttons by
 * LayOutChoice and runs the session until the close. OK and the list's item-selected event share
 * one closure, which stores the marked items in the result before it posts the close. Esc and
 * Cancel just post the close, so the starting result stands.
 */
#include "library/popups/listchoice.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "library/controls/factory.h"
#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/pushbuttons.h"
#include "library/popups/choicelist.h"
#include "library/popups/popupsession.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"

namespace popups {

// With 10 rows, 24 columns, buttons and a title bar, the list is 8.5 high and 24 wide at 1, 1, and
// the buttons sit in row 9.8 at columns 8.1 and 13.6.
ChoiceLayout LayOutChoice(double nRows, double nCols, bool buttons, bool titleBar) {
  ChoiceLayout layout;
  layout.listRow = titleBar ? 1 : 1.1;
  layout.listCol = titleBar ? 1 : 1.25;
  layout.listWidth = nCols + (titleBar ? 0 : -0.3);
  layout.listHeight = (buttons ? nRows - 1.5 : nRows + 0.1) + (titleBar ? 0 : 0.5);
  layout.buttonRow = titleBar ? nRows - 0.2 : nRows + 0.5;
  // The 10 is two buttons of 4.5 plus the gap of 1. kpAChoose gives PopupButton the same 4.5, so
  // these numbers must change together.
  layout.okCol = (nCols - 10) / 2 + 1.1;
  layout.cancelCol = layout.okCol + 4.5 + 1.0;
  return layout;
}

double FittingRows(double nRows, int screenHeight, int caption) {
  // kpDlgRect's frame: 28 pixels beside the rows for a caption of 19.
  const double fit = std::floor((screenHeight - 28 - (caption - 19)) / double(kRowPixels));
  // A row count that fits comes back unchanged, fraction included; the minimum of 1 also covers a
  // screen too low for a single row.
  return std::max(1.0, std::min(nRows, fit));
}

}  // namespace popups

namespace {

using popups::ChoiceList;
using rt::Value;
namespace key = rt::gui::key;

}  // namespace

Value kpAChoose(const Value& aList, const Value& nRows, const Value& nCols, const Value& cTitle, const Value& nRowAdj,
                const Value& nColAdj, const Value& lVscroll, const Value& lBttn, const Value& lTitleBar,
                const Value& cCompname, const Value& nSelect, const Value& oOwner, const Value& lWrap,
                const Value& cSel, const Value& lClick, const Value& lOvdPx) {
  RT_PROC("KPACHOOSE");
  const bool pixels = !lOvdPx.logicalOr(false) && IsPixelMode(kpSetCoords().textOr("rc"));
  double rows = rt::Empty(nRows) ? (pixels ? 200 : 10) : nRows.numOr(10);
  if (!pixels) {
    // A long list keeps its buttons on the screen; its list scrolls instead.
    const auto screen = rt::gui::AsWindow(rt::AppDesktop());
    if (screen) rows = popups::FittingRows(rows, screen->currentSize().h, rt::gui::CaptionHeight());
  }
  double cols = rt::Empty(nCols) ? (pixels ? 240 : 24) : nCols.numOr(24);
  const bool single = rt::Upper(cSel.textOr("S")) == "S";
  Value result = single ? Value(0) : Value(rt::NewArray());

  kpcDlgPtr box = kpModal(rows, cols, cTitle, nRowAdj, nColAdj, Value(), oOwner, lOvdPx);
  std::weak_ptr<kpcDlg> weakBox = box;
  box->onKeyboard = popups::KeyHandler([weakBox](int code, const Value&) {
    if (code == key::kEsc)
      if (auto b = weakBox.lock()) popups::PostClose(b->self());
  });
  box->titleBar = lTitleBar.logicalOr(true);
  popups::PopupSession session(box);
  if (!session.created()) return result;
  if (pixels) {
    // In pixel mode the size was asked for in pixels but the layout works in rows and columns, so
    // both are taken from the drawing area, once the box exists.
    rt::gui::Size area = box->drawingArea->currentSize();
    rows = area.h / kRowPixels;
    cols = area.w / kColumnPixels;
  }
  const bool buttons = lBttn.logicalOr(true);
  const popups::ChoiceLayout layout = popups::LayOutChoice(rows, cols, buttons, box->titleBar);

  Placement place(session.area(), true);
  auto list = MakeControl<ChoiceList>(place, place.rect(layout.listRow, layout.listCol, layout.listHeight, layout.listWidth));
  list->markMode = single ? rt::GuiListBox::kSingle : rt::GuiListBox::kMultiple;
  list->vertScroll = lVscroll.logicalOr(true);
  list->tabStop = true;
  list->wrap = lWrap.logicalOr(false);
  list->clickChooses = lClick.logicalOr(false);
  ApplyLook(*list, Value(rt::NewArray({16777216, 33554431})), cCompname.isNil() ? kpSetFont() : cCompname);
  // ChoiceList::create reads markMode and wrap, so both must be set by now.
  list->create();
  if (aList.isArray())
    for (const Value& item : aList.array()->items) list->addItem(item.textOr(""));
  if (nSelect.isNil() || nSelect.numOr(0) > 0) list->setData(Value(rt::NewArray({nSelect.isNil() ? Value(1) : nSelect})), true);

  std::weak_ptr<ChoiceList> weakList = list;
  // The closure writes to a local by reference, which holds because the session's loop ends before
  // kpAChoose returns. The list is held weakly since it stores this closure itself.
  auto choose = [&result, single, weakList, weakBox] {
    auto l = weakList.lock();
    if (!l) return;
    Value marked = l->editBuffer();
    if (single)
      result = Value(l->FirstMarked());
    else
      result = marked.isArray() ? marked : Value(rt::NewArray());
    if (auto b = weakBox.lock()) popups::PostClose(b->self());
  };
  list->onItemSelected = popups::ActionBlock(choose);
  if (buttons) {
    popups::PopupButton(session.area(), layout.buttonRow, layout.okCol, 4.5, "OK", choose, {1});
    popups::PopupButton(session.area(), layout.buttonRow, layout.cancelCol, 4.5, "Cancel", [weakBox] {
      if (auto b = weakBox.lock()) popups::PostClose(b->self());
    }, {3});
  }
  session.show(list->self());
  session.runUntilClose();
  session.end();
  return result;
}
