/*
 * Adds placement, key handling, column freezing, hit testing and focus routing to the runtime
 * browse. A key passes the caller's hook, then the library's own keys, then the browse, and stops
 * at the first that handles it; an open cell editor sends it straight to the browse. Freezing and
 * unfreezing share aOldHdrClr, whose entries must stay in step with the left-frozen list. Steps
 * that move the record pointer run through inGridArea, so a derived grid can select its own table
 * first.
 */
#include "library/grid/kpcbrow.h"

#include <algorithm>

#include "library/controls/factory.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/resay.h"
#include "library/grid/cellget.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/colors.h"
#include "runtime/table/tablefunctions.h"

namespace {

using rt::Value;
namespace key = rt::gui::key;

constexpr int kFrozenDarker = 30;  // each intensity of a frozen column's heading drops by this
constexpr int kFrozenGrey = 180;   // a frozen heading whose colour is no RGB colour

}  // namespace

// Holds the resolved placement so that it is worked out once, before the browse base is
// constructed; the public constructor delegates with it.
struct kpcBrow::Placed {
  Value parent;
  PixelRect rect;
  Value presParams;
};

namespace {

// Passes true as the pixel override, so the four numbers are read as text rows and columns
// whatever the coordinate mode. The font pair goes into a new list, which leaves the caller's
// aPres unchanged.
kpcBrow::Placed Place(const BrowArgs& a) {
  Placement place(a.oParent, Value(true));
  Value font = a.cCompname.isNil() ? kpSetFont() : a.cCompname;
  rt::ArrayPtr pres = rt::NewArray();
  if (a.aPres.isArray()) pres->items = a.aPres.array()->items;
  pres->items.push_back(rt::NewArray({rt::gui::pp::kFont, font}));
  return {place.parent(), place.rect(a.nRow, a.nCol, a.nRowHt, a.nColWd), Value(pres)};
}

// NIL selects the cell cursor; a letter other than C, R or N keeps the mode the browse already
// had.
int CursorMode(const Value& cCursMode, int fallback) {
  const std::string mode = rt::Upper(cCursMode.textOr("C"));
  if (mode == "C") return rt::GuiBrowse::kCursorCell;
  if (mode == "R") return rt::GuiBrowse::kCursorRow;
  if (mode == "N") return rt::GuiBrowse::kCursorNone;
  return fallback;
}

// {r, g, b} of an RGB colour number; NIL for a platform colour or none.
Value RgbParts(const Value& colour) {
  // Red sits in the lowest byte: low 24 bits of 0x0A141E give {30, 20, 10}.
  if (!colour.isNumber()) return Value();
  const long long n = static_cast<long long>(colour.num());
  if (n < rt::gui::color::kRgbBit) return Value();
  return rt::NewArray({static_cast<int>(n & 0xFF), static_cast<int>((n >> 8) & 0xFF),
                       static_cast<int>((n >> 16) & 0xFF)});
}

}  // namespace

kpcBrow::kpcBrow(const BrowArgs& args) : kpcBrow(args, Place(args)) {}

kpcBrow::kpcBrow(const BrowArgs& a, const Placed& b)
    : GuiBrowse(b.parent, Value(), b.rect.pos(), b.rect.size(), b.presParams, a.lVisible.logicalOr(false)) {
  cursorMode = CursorMode(a.cCursMode, cursorMode);
  hScroll = a.lHscroll.logicalOr(true);
  sizeCols = a.lSizeCol.logicalOr(true);
  softTrack = a.lSofTrak.logicalOr(true);
  vScroll = a.lVscroll.logicalOr(true);
  tabStop = a.lTabStop.logicalOr(true);
  aOldHdrClr = rt::NewArray();
  cEditKill = kpSetBrowEditKill().textOr("cancel");
}

// ---- keys ----

void kpcBrow::keyboard(const Value& nKey) {
  if (!lGetIsActive) {
    // A hook that gives no logical result counts as not having handled the key, so the library
    // keys still get their turn.
    bool handled = bKeyboard.isBlock() && rt::Eval(bKeyboard, nKey, self()).logicalOr(false);
    if (handled || libraryKey(rt::gui::WholeKey(nKey))) return;
  }
  GuiBrowse::keyboard(nKey);
}

bool kpcBrow::libraryKey(int k) {
  // The first match wins, so a configurable key equal to an earlier one is not reached. With the
  // header's defaults all four are 1: that code matches colIncKey, changes nothing because
  // colPxAdj is 0, and still counts as handled.
  if (k == key::kCtrl + key::kRight) {
    panRight();
    right();
    refreshCurrent();
  } else if (k == key::kCtrl + key::kLeft) {
    panLeft();
    left();
    refreshCurrent();
  } else if (k == key::kIns) {
    rt::Set(rt::set::kInsert, !rt::Set(rt::set::kInsert).logicalOr(false));
    if (bInsKey.isBlock()) rt::Eval(bInsKey);
  } else if (k == colIncKey) {
    AdjColWd(colPos(), colPxAdj);
  } else if (k == colDecKey) {
    AdjColWd(colPos(), -colPxAdj);
  } else if (k == frzLftkey) {
    FreezeLeft();
  } else if (k == unFrzKey) {
    UnFreeze();
  } else if (k == key::kDown || k == key::kUp) {
    // False lets the browse make the move itself; true drops the key.
    return descendingEnd(k);
  } else {
    return false;
  }
  return true;
}

// Finds the end by a trial skip: on the last record, Down skips one, reaches end of file and gives
// true. When the order is not descending nothing moves and the result is false.
bool kpcBrow::descendingEnd(int k) {
  bool atEnd = false;
  inGridArea([&] {
    if (!rt::DbDescend()) return;
    const long record = rt::RecNo();
    rt::DbSkip(k == key::kDown ? 1 : -1);
    atEnd = k == key::kDown ? rt::Eof() : rt::Bof();
    rt::DbGoto(record);  // by number: a skip back from the first record would not return
  });
  return atEnd;
}

void kpcBrow::inGridArea(const std::function<void()>& step) { step(); }

Value kpcBrow::navigate(int request, const Value& u, const Value& o) {
  // The flag is set before the base call, so code run during the navigation already sees it. It is
  // not cleared here.
  if ((request >= rt::navigation::kNextLine && request <= rt::navigation::kSkipRows) ||
      request == rt::navigation::kGoPosition)
    lOkEval = true;
  return GuiBrowse::navigate(request, u, o);
}

void kpcBrow::SkipEval() {
  if (bSkipEval.isBlock()) rt::Eval(bSkipEval, self());
}

// ---- columns ----

kpcBrow& kpcBrow::AdjColWd(int nCol, int nAdjWdPX) {
  // nCol counts in navigation order, which can differ from the numbering getColumn uses.
  const auto order = navigationOrder();
  if (nAdjWdPX == 0 || nCol < 1 || nCol > static_cast<int>(order.size())) return *this;
  rt::GuiColumn& column = *order[nCol - 1];
  column.setSize({column.currentSize().w + nAdjWdPX, column.currentSize().h});
  arrangeColumns();
  invalidateRect();
  return *this;
}

kpcBrow& kpcBrow::FreezeLeft() {
  rt::ArrayPtr frozen = leftFrozen().array();
  // The next column is the frozen count plus one, which relies on the frozen columns being the
  // first ones, 1 to n.
  const int n = static_cast<int>(frozen->size()) + 1;
  if (n > colCount()) return *this;
  frozen->items.push_back(n);
  setLeftFrozen(Value(frozen));
  auto column = getColumn(n).as<rt::GuiColumn>();
  const Value old = column->presParam(rt::colpp::kHeadingBackground);
  Value rgb = RgbParts(old);
  if (rgb.isNil()) {
    rgb = rt::NewArray({kFrozenGrey, kFrozenGrey, kFrozenGrey});
  } else {
    // A heading of {200, 180, 90} becomes {170, 150, 60}.
    for (Value& part : rgb.array()->items) part = part.intOr(0) - kFrozenDarker;
  }
  column->setPresParam(rt::colpp::kHeadingBackground, kpRGB(rgb));
  // The colour is kept as it was read, even when it is NIL or a platform colour, so UnFreeze can
  // put back exactly that.
  aOldHdrClr.array()->items.push_back(old);
  return *this;
}

kpcBrow& kpcBrow::UnFreeze() {
  // setLeftFrozen hands back the previous list, which tells whose headings need restoring.
  const Value old = setLeftFrozen(Value(rt::NewArray()));
  const auto& numbers = old.array()->items;
  if (numbers.empty()) return *this;
  // Colours are matched to columns by position; i + 1 because array get counts from 1.
  for (size_t i = 0; i < numbers.size(); ++i)
    if (auto column = getColumn(numbers[i].intOr(0)).as<rt::GuiColumn>())
      column->setPresParam(rt::colpp::kHeadingBackground, aOldHdrClr.array()->get(i + 1));
  aOldHdrClr = rt::NewArray();
  return *this;
}

Value kpcBrow::ItemFromPos(const Value& aMsePos) {
  const int x = aMsePos.isArray() ? aMsePos.array()->get(1).intOr(0) : 0;
  const int y = aMsePos.isArray() ? aMsePos.array()->get(2).intOr(0) : 0;
  const auto order = navigationOrder();
  const int left = static_cast<int>(leftFrozen().array()->size());
  const int right = static_cast<int>(rightFrozen().array()->size());
  const int scrollable = colCount() - left - right;
  const rt::gui::Point background = backgroundPos();
  const int scrollOffset = scrollBackgroundPos().x;
  // The last column of a group whose span holds x, both edges included.
  auto match = [&](int from, int count, int shift) {
    // A later match overwrites an earlier one: with columns at 0 and 50, the first 50 wide, x = 50
    // gives the second.
    int found = 0;
    for (int i = 1; i <= count; ++i) {
      const rt::GuiColumn& column = *order[from + i - 1];
      const int at = column.currentPos().x + shift;
      if (x >= at && x <= at + column.currentSize().w) found = from + i;
    }
    return found;
  };
  // The order holds left-frozen, scrollable, then right-frozen columns. Only the middle group is
  // shifted by the scroll position, and the left group is tried first so that a column scrolled
  // beneath it is not picked.
  int number = match(0, left, 0);
  if (number == 0) number = match(left, scrollable, background.x + scrollOffset);
  if (number == 0) number = match(left + scrollable, right, 0);
  if (number == 0) return rt::NewArray({0, 0});
  const rt::GuiCellGroup& data = *order[number - 1]->dataArea;
  // Makes y relative to the column's data area: y 90, background at 10 and data at 20 give 60.
  const int row = data.cellFromPos({1, y - background.y - data.currentPos().y});
  return rt::NewArray({row, number});
}

// ---- moves and focus ----

kpcBrow& kpcBrow::PageUp(bool lDehilite) {
  // Ten visible rows give a skip of -9.
  rowSkip(-(rowCount() - 1), lDehilite);
  return *this;
}

kpcBrow& kpcBrow::PageDown(bool lDehilite) {
  rowSkip(rowCount() - 1, lDehilite);
  return *this;
}

bool kpcBrow::remoteKey(const Value& nKey) {
  switch (rt::gui::WholeKey(nKey)) {
    case key::kLeft:
    case key::kRight:
    case key::kUp:
    case key::kDown:
    case key::kEnter:
    case key::kPgUp:
    case key::kPgDn:
    case key::kCtrl + key::kPgUp:
    case key::kCtrl + key::kPgDn:
    case key::kHome:
    case key::kEnd:
    case key::kCtrl + key::kLeft:
    // The key is queued, not handled here, so true means only that it was posted.
    case key::kCtrl + key::kRight: post(rt::gui::event::kKeyboard, nKey); return true;
    default: return false;
  }
}

kpcBrow& kpcBrow::setfocus() {
  // Both tests are needed: lGetIsActive is also set for a memo popup, and without a cell editor
  // object the focus goes to the grid.
  auto editor = oActvGet.as<kpcCellGet>();
  if (lGetIsActive && editor) {
    rt::SetAppFocus(editor->focusTarget());
  } else {
    rt::SetAppFocus(self());
  }
  return *this;
}

void kpcBrow::destroy() {
  // The members are cleared before the base is destroyed, since a block that refers to the grid
  // would otherwise keep it alive.
  aOldHdrClr = bInsKey = bSkipEval = bKeyboard = lEdit = lJump = nAltRowClr = oActvGet = Value();
  bErrorAction = cErrorText = Value();
  GuiBrowse::destroy();
}

kpcBrowPtr kpBrowse(const BrowArgs& args, const Value& lOvdPx) {
  Placement place(args.oParent, lOvdPx);
  const GridRect at = place.grid(args.nRow, args.nCol, args.nRowHt, args.nColWd);
  // The rectangle is already converted to text rows here, honouring lOvdPx; the constructor then
  // takes it as it is, so pixels are not converted twice.
  BrowArgs rows = args;
  rows.nRow = at.row, rows.nCol = at.col, rows.nRowHt = at.rowHt, rows.nColWd = at.colWd;
  rows.oParent = place.parent();
  auto grid = std::make_shared<kpcBrow>(rows);
  grid->create();
  return grid;
}
