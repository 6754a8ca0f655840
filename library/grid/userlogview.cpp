/*
 * Opens the log table, moves near its end and shows it in a grid whose columns are built from the
 * table's own fields. The grid moves through blocks that act on the current work area, so the
 * log's area has to stay selected while the window is up. Esc and the button post the same close
 * event that the loop waits for. Cleanup then runs in one place after the loop: first the work
 * area, then the grid, then the window.
 */
#include "library/grid/userlogview.h"

#include <string>

#include "library/controls/decorationstatics.h"
#include "library/controls/pushbuttons.h"
#include "library/data/tableopens.h"
#include "library/data/userlog.h"
#include "library/grid/kpcbrow.h"
#include "library/util/numbers.h"
#include "library/window/dialogwindow.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/table/tablefunctions.h"

using rt::Value;

namespace {

namespace event = rt::gui::event;

constexpr double kRows = 18;
constexpr double kCols = 60;
constexpr long kNotesShown = 10;  // the grid starts on the tenth note from the end

Value Pair(int id, int value) { return Value(rt::NewArray({id, value})); }

Value Closer(const std::weak_ptr<rt::gui::Window>& window) {
  return Value(rt::NewBlock([window](rt::ValueList&) {
    // Posting leaves the destruction to the code after the loop; a window already gone is ignored.
    if (auto w = window.lock()) w->post(event::kClose);
    return Value();
  }));
}

// The grid's moves over the current work area, the log's.
void Navigate(rt::GuiBrowse& grid) {
  auto block = [](std::function<Value(rt::ValueList&)> fn) { return Value(rt::NewBlock(std::move(fn))); };
  // A call without an argument skips 0 rows. The value returned tells the grid how far the pointer
  // really moved, which can be less than asked at either end.
  grid.skipBlock = block([](rt::ValueList& a) { return Value(rt::DbSkipper(a.empty() ? 0 : a[0].intOr(0))); });
  grid.goTopBlock = block([](rt::ValueList&) { rt::DbGoTop(); return Value(); });
  grid.goBottomBlock = block([](rt::ValueList&) { rt::DbGoBottom(); return Value(); });
  grid.phyPosBlock = block([](rt::ValueList&) { return Value(rt::RecNo()); });
  // The scroll position runs on a scale from 0 to 100, matching DbPosition and DbGoPosition, while
  // phyPosBlock identifies a row by its record number.
  grid.firstPosBlock = block([](rt::ValueList&) { return Value(0); });
  grid.lastPosBlock = block([](rt::ValueList&) { return Value(100); });
  grid.posBlock = block([](rt::ValueList&) { return Value(rt::DbPosition()); });
  grid.goPosBlock = block([](rt::ValueList& a) {
    rt::DbGoPosition(a.empty() ? 0 : a[0].numOr(0));
    return Value();
  });
}

}  // namespace

void kpViewUserLog(const Value& oAltParent, const Value& nIcon, const Value& cTitle) {
  RT_PROC("kpViewUserLog");
  std::string alias = "log";
  // The table is opened shared, since the visit is noted in the log while this work area still has
  // it open.
  if (!kpOpenDbf(kpGetUserLogFile(), alias, "shared")) return;
  rt::DbGoBottom();
  // One less than the notes wanted, because the last record counts too: from record 50 the skip of
  // 9 lands on 41, and 41 to 50 are ten notes.
  rt::DbSkip(-(kNotesShown - 1));
  kpLog("  Entered User Log View");
  const std::string title = cTitle.textOr("    View User Log") + std::string(10, ' ') +
                            kpStrnum(Value(rt::LastRec())) + " Records";
  kpcDlgPtr window = kpDlg(kRows, kCols, title, oAltParent, oAltParent);
  window->icon = nIcon.intOr(1);
  std::weak_ptr<rt::gui::Window> weak = window;
  window->onKeyboard = Value(rt::NewBlock([weak](rt::ValueList& args) {
    auto w = weak.lock();
    const int key = rt::gui::WholeKey(args.at(0));
    if (!w) return Value();
    if (key == rt::gui::key::kEsc) w->post(event::kClose);
    // Other keys keep what a window does with them: Tab moves between the grid and "Close".
    if (key == rt::gui::key::kTab || key == rt::gui::key::kShiftTab) w->tabFocus(key == rt::gui::key::kTab);
    return Value();
  }));
  window->create();
  const Value area = Value(window->drawingArea);
  // Box, frame and grid are nested, each made with the one before as its parent, so they have to
  // be created in this order.
  auto box = kpGbox(1.5, 3.5, kRows - 3.35, 54.9, area);
  auto frame = kpStat(1.55, 1.5, kRows - 3.9, 53.9, Value(box), "recessed");
  BrowArgs b;
  b.nRow = 1, b.nCol = 1, b.nRowHt = kRows - 3.95, b.nColWd = 53.8;
  b.oParent = Value(frame);
  b.aPres = Value(rt::NewArray({Pair(111, 1), Pair(112, 1), Pair(113, 0), Pair(120, 16)}));
  b.cCursMode = "r", b.lHscroll = false, b.lSizeCol = false;
  auto grid = kpBrowse(b);
  Navigate(*grid);
  // Fields count from 1. Link and heading both come from the field's name, so a field added to the
  // table gets its column without a change here.
  for (int field = 1; field <= rt::FCount(); ++field) {
    auto column = std::make_shared<rt::GuiColumn>();
    column->dataLink = rt::FieldBlock(rt::FieldName(field));
    column->setPresParam(rt::colpp::kHeading, rt::FieldName(field));
    grid->addColumn(Value(column));
  }
  kpLine(kRows - 1.1, 14, 36, area);
  PshBtnArgs close;
  // Centres a button 8 wide: (60 - 8) / 2 + 1 puts it at column 27.
  close.nRow = kRows - 0.6, close.nCol = (kCols - 8) / 2 + 1, close.nColWd = 8;
  close.oParent = area, close.xCap = "Close", close.bAct = Closer(weak);
  auto button = kpPshBtn(close);
  grid->show();
  window->show();
  // The grid is given the focus last, so it is the grid that holds it when the loop starts.
  rt::SetAppFocus(Value(window));
  rt::SetAppFocus(Value(grid));
  rt::DispatchEventsUntil([](int last) { return last == event::kClose; });
  // The area is looked up by alias instead of closing whatever is current, as events handled in
  // the loop may have selected another one. If the alias is no longer in use, nothing is closed.
  if (rt::Select(Value(alias)) > 0) {
    rt::DbSelectArea(Value(alias));
    rt::DbCloseArea();
  }
  grid->destroy();
  window->destroy();
}
