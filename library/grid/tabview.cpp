/*
 * Puts a grid over the current work area into a window and runs an event loop until a flag says to
 * stop. The two buttons, a selection in the grid and the closing of the window are turned into
 * posted Enter or Esc keys, so they arrive at TvKeys just as typed keys do. TvKeys sets the two
 * flags, one ending the loop and one recording a choice. After the loop these decide whether the
 * record pointer stays where the user left it or returns to its starting record.
 */
#include "library/grid/tabview.h"

#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/pushbuttons.h"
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
namespace key = rt::gui::key;

constexpr int kPlatformBackground = -2;
constexpr double kButtonWidth = 8;

Value PostKeyTo(const std::weak_ptr<rt::gui::Window>& window, int nKey) {
  // The block holds the window weakly: the window stores such a block itself in onClose, and a
  // strong pointer would keep it alive through its own member.
  return Value(rt::NewBlock([window, nKey](rt::ValueList&) {
    if (auto w = window.lock()) w->post(event::kKeyboard, nKey);
    return Value();
  }));
}

kpcDlgPtr MakeWindow(const TabViewArgs& a, bool modal) {
  const Value title = a.cTitle.isNil() ? Value(" ") : a.cTitle;
  const Value rowAdj = a.nRowAdj.isNil() ? Value(0) : a.nRowAdj;
  const Value colAdj = a.nColAdj.isNil() ? Value(0) : a.nColAdj;
  if (modal) {
    kpcDlgPtr window = kpModal(a.nRows, a.nCols, title, rowAdj, colAdj, Value(), a.oOwner);
    window->create();
    window->setModalState(2);
    return window;
  }
  kpcDlgPtr window = kpDlg(a.nRows, a.nCols, title, a.oOwner, a.oOwner, Value(), rowAdj, colAdj);
  window->icon = a.nIcon.intOr(0);
  window->create();
  // The size is read after create() and used as both limits, which is what keeps the modeless
  // window from being resized.
  const Value size = rt::gui::ToValue(window->currentSize());
  window->setMaxSize(size);
  window->setMinSize(size);
  window->SetBtn("none");
  return window;
}

}  // namespace

void TvKeys(const Value& nKey, const Value& oDlg, bool& lSelect, kpcBrow& oBrow, const Value& aHotkeys,
            bool& lExit) {
  const int k = rt::gui::WholeKey(nKey);
  // Each matching pair runs, not just the first, and entries that are no arrays or carry no block
  // are skipped. A block bound to Esc runs and the view still ends afterwards.
  if (aHotkeys.isArray())
    for (const Value& pair : aHotkeys.array()->items)
      if (pair.isArray() && rt::gui::WholeKey(pair.array()->get(1)) == k && pair.array()->get(2).isBlock())
        rt::Eval(pair.array()->get(2), oDlg, oBrow.self());
  if (k == key::kEsc) {
    lExit = true;
  } else if (k == key::kEnter) {
    lSelect = true;
    lExit = true;
  } else {
    oBrow.remoteKey(nKey);
  }
}

bool kpTabView(const TabViewArgs& a) {
  RT_PROC("kpTabView");
  // Taken before the grid exists, because browsing moves the pointer of this same work area.
  const long start = rt::RecNo();
  const bool pixels = IsPixelMode(kpSetCoords().textOr("rc"));
  const bool modal = a.lModal.logicalOr(true);
  kpcDlgPtr window = MakeWindow(a, modal);
  std::weak_ptr<rt::gui::Window> weakWindow = window;
  window->onClose = PostKeyTo(weakWindow, key::kEsc);
  auto area = window->drawingArea;
  area->setColorBG(kPlatformBackground);
  double rows = a.nRows, cols = a.nCols;
  // In a pixel mode nRows and nCols are pixels, so the layout below uses the drawing area's real
  // size converted to rows and columns. At 20 pixels a row, 400 pixels make 20 rows: a grid 17.5
  // high and buttons at 19.3.
  if (pixels) {
    rows = area->currentSize().h / kRowPixels;
    cols = area->currentSize().w / kColumnPixels;
  }

  HiBrowArgs g;
  g.nRow = 1, g.nCol = 1, g.nRowHt = rows - 2.5, g.nColWd = cols;
  g.lJump = false, g.lEdit = false, g.lShared = true;
  g.oParent = Value(area);
  g.aCols = a.aFlds, g.cCompname = a.cCompname, g.aPres = a.aPres;
  g.lVisible = true, g.cCursMode = "r", g.lHscroll = a.lHscroll.logicalOr(false);
  auto grid = kpHiBrow(g, Value(true)).as<kpcHiBrow>();

  // The keyboard block refers to these flags and to hotkeys by reference, so it must not run once
  // this function has returned.
  bool lSelect = false, lExit = false;
  const Value hotkeys = a.aHotkeys.isNil() ? Value(rt::NewArray()) : a.aHotkeys;
  std::weak_ptr<kpcHiBrow> weakGrid = grid;
  window->onKeyboard = Value(rt::NewBlock([&, weakWindow, weakGrid](rt::ValueList& args) {
    auto w = weakWindow.lock();
    if (auto b = weakGrid.lock(); w && b) TvKeys(args.at(0), Value(w), lSelect, *b, hotkeys, lExit);
    return Value();
  }));
  // Focus given to the grid is passed on to the window, so that keys reach TvKeys first; it hands
  // the unused ones back to the grid.
  grid->onSetInputFocus = Value(rt::NewBlock([weakWindow](rt::ValueList&) {
    if (auto w = weakWindow.lock()) rt::SetAppFocus(Value(w));
    return Value();
  }));
  grid->onItemSelected = PostKeyTo(weakWindow, key::kEnter);
  if (a.lWheel.logicalOr(true)) {
    area->onWheel = Value(rt::NewBlock([weakGrid](rt::ValueList& args) {
      auto b = weakGrid.lock();
      if (!b) return Value();
      // The sign alone counts: a positive second element moves one row up, whatever its size, and
      // a missing or malformed argument moves one row down.
      const bool up = args.size() > 1 && args[1].isArray() && args[1].array()->get(2).numOr(0) > 0;
      b->rowSkip(up ? -1 : 1);
      b->refreshAll();
      return Value();
    }));
  }
  const double buttonRow = rows - 0.7;
  // Two buttons of 8 with a gap of 4 take 20 columns. With 60 columns they start at 21 and 33.
  const double left = (cols - 20) / 2 + 1;
  auto button = [&](double col, const char* caption, int group, int nKey) {
    PshBtnArgs b;
    b.nRow = buttonRow, b.nCol = col, b.nColWd = kButtonWidth;
    b.oParent = Value(area), b.xCap = caption, b.nGroup = group, b.lOvdPx = true;
    b.bAct = PostKeyTo(weakWindow, nKey);
    return kpPshBtn(b);
  };
  auto select = button(left, "Enter = Select", 1, key::kEnter);
  auto cancel = button(left + 12, "Esc=Cancel", 3, key::kEsc);

  grid->show();
  const Value previous = rt::GetAppFocus();  // before the window shows and may take the focus
  window->show();
  rt::SetAppFocus(Value(window));
  rt::DispatchEventsUntil([&](int) { return lExit; });

  bool chosen = lSelect;
  // Enter at end of file returns false and leaves the pointer alone; giving up goes back to the
  // first record if the pointer has moved.
  if (chosen) {
    chosen = !rt::Eof();  // an empty view offers no record to choose
  } else if (rt::RecNo() != start) {
    rt::DbGoto(start);
  }
  // The modal state is lifted first, so that the earlier holder is no longer blocked when it gets
  // the focus back.
  if (modal) {
    window->setModalState(1);
    rt::SetAppFocus(previous);
  }
  grid->destroy();
  window->destroy();
  return chosen;
}
