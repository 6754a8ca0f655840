/*
 * Makes a multi-line edit take part in a data-entry window's ring of fields. keyboard() runs hot
 * keys, takes Tab, Shift+Tab and Ins for itself and gives other keys to the base edit. Focus
 * arrives through the shared receiveFocus(), which calls arrive() here; a mouse press takes the
 * same way and carries its position along, so outside view mode the edit gets it once the focus is
 * granted.
 */
#include "library/controls/dataentrymemo.h"

#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "runtime/core/array.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/keys.h"

namespace {

using rt::Value;
namespace key = rt::gui::key;

// Works on a copy and settles lEdit before the base constructor reads it; the caller's arguments
// stay as they were.
MleArgs EditArgs(const DEmleArgs& a) {
  MleArgs edit = a.edit;
  edit.lEdit = edit.lEdit.logicalOr(false);
  return edit;
}

}  // namespace

kpcDEmle::kpcDEmle(const DEmleArgs& a) : kpcMle(EditArgs(a)) {
  validate = a.bValid;
  dataLink = a.bDataLink;
  if (a.oDlg) oParentDlg = a.oDlg;
  bValid = a.bValid;
  bWhen = a.bWhen;
  aHotKeys = rt::NewArray();
  aViewClr = ColourPair(a.aViewClr, kViewBackground, true);
  aEdtClr = ColourPair(a.aEdtClr, kEntryBackground, false);
  aHiLiteClr = ColourPair(a.aHiLiteClr, kEntryBackground, false);
  setPresParam(rt::gui::pp::kFont, a.edit.cCompName.isNil() ? kpSetFont() : a.edit.cCompName);
  ShowColours(*this, aViewClr, true);
  const rt::gui::Point pos = currentPos();
  const rt::gui::Size size = currentSize();
  const Value parent = this->parent;
  const auto* parentWindow = parent.as<rt::gui::Window>().get();
  // The position is measured from the parent's lower edge, so its height is needed to count rows
  // from the top; without a parent it is taken as 0.
  const double parentHeight = parentWindow ? parentWindow->currentSize().h : 0;
  // Where the edit stands on the grid, whichever mode placed it.
  const GridRect grid = kpPx2rc("llpx", parentHeight, pos.x, pos.y, size.h, size.w);
  aRCC = rt::NewArray({grid.row, grid.col, grid.col + grid.colWd - 1});
  programClicksFirst(true);
  setKeyUse(KeyUse::All);  // keys without a rule here are the edit's, never the window's
}

void kpcDEmle::released() {
  clearMembers();
  aEdtClr = aHiLiteClr = aViewClr = cOriginal = Value();
  oParentDlg.reset();
  kpcMle::released();
}

std::shared_ptr<kpcDEwin> kpcDEmle::parentDlg() const {
  return std::dynamic_pointer_cast<kpcDEwin>(oParentDlg.lock());
}

void kpcDEmle::configure() {
  ShowColours(*this, editable ? aEdtClr : aViewClr, !editable);
  GuiMle::configure();
}

void kpcDEmle::keyboard(const Value& keyValue) {
  const int nKey = rt::gui::WholeKey(keyValue);
  if (inViewMode()) {
    if (auto win = parentDlg()) rt::SetAppFocus(win->self());
  } else {
    // The answer is dropped on purpose: a key that matched a hot key still goes on to the ring or
    // the edit.
    runHotKeys(nKey);
    if (!protocolKey(nKey)) kpcMle::keyboard(keyValue);
  }
  restartTimer();
}

bool kpcDEmle::protocolKey(int nKey) {
  auto win = parentDlg();
  if (!win) return false;
  switch (nKey) {
    case key::kTab:
    case key::kShiftTab: {
      // A failed valid block consumes the key, so the focus stays in the memo.
      if (!validates(nKey)) return true;
      // On the last field Tab saves instead of going round, if the window has both options set.
      if (nKey == key::kTab && lLastGet && win->lEnterOn && win->lTabLikeEnter) {
        leave();
        postToWindow(key::kPgDn);
        return true;
      }
      auto neighbour = (nKey == key::kTab ? oNext : oPrev).lock();
      // Without a neighbour nothing moves, yet Tab is still consumed and does not reach the text.
      if (auto* next = dynamic_cast<DataEntryMember*>(neighbour.get())) next->receiveFocus(nKey);
      return true;
    }
    case key::kIns: toggleInsertMode(); return true;
    default: return false;
  }
}

DataEntryMember::Arrival kpcDEmle::arrive(double nKey, const Value& aPos) {
  if (inViewMode()) {
    // In view mode the edit still gets the press, though the ring gives it no focus.
    if (nKey == kClickKey) pressEdit(aPos);
    return Arrival::Ignored;
  }
  if (!whenAllows(nKey)) return Arrival::Refused;
  rt::SetAppFocus(self());
  if (nKey == kClickKey) pressEdit(aPos);
  return Arrival::Taken;
}

void kpcDEmle::pressEdit(const Value& aPos) { kpcMle::lbDown(rt::gui::ToPoint(aPos)); }

void kpcDEmle::setInputFocus() { focusGained(editable, aHiLiteClr); }

void kpcDEmle::killInputFocus() { leave(); }

void kpcDEmle::leave() {
  if (editable) ShowColours(*this, aEdtClr, false);
}

void kpcDEmle::lbDown(rt::gui::Point pos) {
  if (lHasMse) KillTip();
  const Value aPos = rt::gui::ToValue(pos);
  const Press outcome = press(editable, kClickKey, aPos);
  // Moved is left out because arrive() has already handed over the press; adding it here would
  // press the edit twice.
  if (outcome == Press::InViewMode || outcome == Press::OnActive) pressEdit(aPos);
}

kpcDEmlePtr kpDEmle(const DEmleArgs& args) {
  auto memo = std::make_shared<kpcDEmle>(args);
  memo->create();
  return memo;
}
