/*
 * Makes a check box behave as a field of a data-entry window. The constructor resolves parent and
 * position and stores the settings; create() then builds the control and applies the editable
 * state, which is why kpDEchk runs both. After that, keys, presses and focus changes pass through
 * the shared field protocol and the window's cMode first, and only what is left over reaches
 * kpcChkBox.
 */
#include "library/controls/dataentrycheckbox.h"

#include "library/controls/factory.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/keys.h"

namespace {

using rt::Value;
namespace key = rt::gui::key;

constexpr double kBoxPixelsHigh = 20;
constexpr int kRaised = 3;  // the box stands this many pixels above its row's bottom
constexpr int kGroupNone = 4;

Value DefaultParent(const Value& oParent) { return Placement(oParent, Value(true)).parent(); }

// Without a window the coordinates count as "rc", so row and column are taken as given with a cell
// of 1 by 1. In a pixel mode nRow and nCol are converted using the parent's height.
GridRect BoxGrid(const DEchkArgs& a, const Value& parent) {
  const std::string coords = a.oDlg ? a.oDlg->cCoords : "rc";
  if (!IsPixelMode(coords)) return {a.nRow, a.nCol, 1, 1};
  return kpPx2rc(coords, Placement(parent, Value(true)).parentHeight(), a.nRow, a.nCol, kBoxPixelsHigh, 1);
}

rt::gui::Point BoxPos(const GridRect& g, const Value& parent) {
  rt::gui::Point p = Placement(parent, Value(true)).rect(g.row, g.col, g.rowHt, 1).pos();
  // Adding to y raises the box, since y grows upwards here.
  return {p.x, p.y + kRaised};
}

rt::gui::Size BoxSize(const Value& aSize) { return aSize.isArray() ? rt::gui::ToSize(aSize) : rt::gui::Size{}; }

Value BoxParams(const DEchkArgs& a) {
  return rt::NewArray({Value(rt::NewArray({rt::gui::pp::kFont, a.cCompname.textOr("8.MS Sans Serif")})),
                       Value(rt::NewArray({rt::gui::pp::kDisabledBackground, a.nDisBgClr.isNil() ? Value(-2) : a.nDisBgClr}))});
}

}  // namespace

// Parent and grid are worked out before delegating because the base class needs them, and grid_ is
// not yet initialised at that point.
kpcDEchk::kpcDEchk(const DEchkArgs& a) : kpcDEchk(a, DefaultParent(a.oParent), BoxGrid(a, DefaultParent(a.oParent))) {}

kpcDEchk::kpcDEchk(const DEchkArgs& a, const Value& parent, GridRect grid)
    : kpcChkBox(parent, Value(), BoxPos(grid, parent), BoxSize(a.aSize), BoxParams(a), a.lVisible.logicalOr(true)),
      editable_(a.lEdit.logicalOr(false)),
      grid_(grid) {
  caption = a.cCaption.textOr("      ");
  // A missing or empty size array leaves the box to size itself.
  autoSize = !a.aSize.isArray() || a.aSize.array()->empty();
  group = kGroupNone;
  tabStop = false;
  clipSiblings = true;
  dataLink = a.bDataLink;
  // Held weakly, so the box does not keep its window alive.
  if (a.oDlg) oParentDlg = a.oDlg;
  bValid = a.bValid;
  validate = a.bValid;
  bWhen = a.bWhen;
  aHotKeys = rt::NewArray();
  programKeysFirst(true);
  programClicksFirst(true);
}

void kpcDEchk::released() {
  clearMembers();
  oParentDlg.reset();
  cOriginal = Value();
  kpcChkBox::released();
}

std::shared_ptr<kpcDEwin> kpcDEchk::parentDlg() const {
  return std::dynamic_pointer_cast<kpcDEwin>(oParentDlg.lock());
}

bool kpcDEchk::create() {
  if (!kpcChkBox::create()) return false;
  // Passes the stored flag back in: its value does not change, but the control, which now exists,
  // is enabled or disabled to match.
  editable(Value(editable_));
  // Row, first column and last column: a box at column 5 that is 3 columns wide ends at 7.
  aRCC = rt::NewArray({grid_.row, grid_.col, grid_.col + currentSize().w / kColumnPixels - 1});
  return true;
}

bool kpcDEchk::editable(const Value& lEditable) {
  const bool previous = editable_;
  if (!lEditable.isLogical()) return previous;
  lEditable.logical() ? enable() : disable();
  editable_ = lEditable.logical();
  return previous;
}

void kpcDEchk::keyboard(const Value& keyValue) {
  auto win = parentDlg();
  if (!win) return;
  // In view mode the key is dropped and the focus goes back to the window.
  if (win->cMode == "view") {
    rt::SetAppFocus(win->self());
    return;
  }
  const int nKey = rt::gui::WholeKey(keyValue);
  runHotKeys(nKey);
  const bool handled = protocolKey(nKey);
  restartTimer();
  // Reached only for Space while the box is editable; protocolKey answers true for every other
  // key.
  if (!handled) kpcChkBox::keyboard(keyValue);
}

bool kpcDEchk::protocolKey(int nKey) {
  if (nKey == key::kSpace && editable_) return false;
  if (nKey == key::kEsc) {
    postToWindow(key::kEsc);
  } else if (nKey == key::kIns) {
    toggleInsertMode();
  } else {
    // Takes all remaining keys, including Space while the box is not editable.
    ringKey(nKey);
  }
  return true;
}

DataEntryMember::Arrival kpcDEchk::arrive(double nKey, const Value&) {
  // Asked before the focus moves, so a refusal leaves it where it was.
  if (!whenAllows(nKey)) return Arrival::Refused;
  rt::SetAppFocus(self());
  return Arrival::Taken;
}

void kpcDEchk::setInputFocus() {
  becomeActive();
  // Help is shown in edit mode only, not whenever the box gains the focus.
  if (auto win = parentDlg(); win && win->cMode == "edit") showHelp();
  restartTimer();
  bringIntoView();
}

void kpcDEchk::lbDown(rt::gui::Point pos) {
  if (lHasMse) KillTip();
  // Only a press on the already active field reaches the check box. Double clicks come through
  // here as well.
  switch (press(editable_, 0)) {
    case Press::InViewMode: rt::SetAppFocus(self()); break;
    case Press::OnActive: kpcChkBox::lbDown(pos); break;
    case Press::Moved:
    case Press::Refused: break;  // a press that moves the focus does not toggle
  }
}

void kpcDEchk::lbUp(rt::gui::Point pos) {
  // Cleared ahead of the early return, so the flag is also reset in view mode or when another
  // field is active.
  lHasMse = false;
  if (inViewMode() || !isActive()) return;
  restartTimer();
  kpcChkBox::lbUp(pos);
}

kpcDEchkPtr kpDEchk(const DEchkArgs& args) {
  auto box = std::make_shared<kpcDEchk>(args);
  box->create();
  return box;
}
