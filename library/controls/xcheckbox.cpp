/*
 * Runs a check box under the X protocol: keys arrive at keyboard(), which hands them to hot keys,
 * the window or the box's own handling through passOn(). Enter and Tab must pass the valid block
 * before the focus may leave, and a refusal puts the focus back on the box. The editable_ flag
 * gates keys and focus alike. kpXchk() sets the members before create() and completes what needs a
 * realised box afterwards.
 */
#include "library/controls/xcheckbox.h"

#include "library/controls/factory.h"
#include "library/controls/gridcoords.h"
#include "runtime/core/array.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"

namespace {

using rt::Value;
namespace key = rt::gui::key;

constexpr int kAboveTheRow = 3;  // pixels the box sits above its row's bottom

// Page Down and the up and down arrows count as Enter, so they too validate and go to the window.
bool IsEnterKey(double nKey) {
  return nKey == key::kEnter || nKey == key::kPgDn || nKey == key::kDown || nKey == key::kUp;
}

}  // namespace

// A value that is not logical makes this a plain read. Otherwise the window state and the stored
// flag change together, and the flag from before the call is returned.
bool kpcXchk::editable(const Value& lEdit) {
  const bool previous = editable_;
  if (!lEdit.isLogical()) return previous;
  if (lEdit.logical())
    enable();
  else
    disable();
  editable_ = lEdit.logical();
  return previous;
}

void kpcXchk::passOn(int code) {
  if (code == key::kSpace) defaultKey(code);
  if (code == key::kTab || code == key::kShiftTab) tabFocus(code == key::kTab);
}

void kpcXchk::keyboard(const Value& keyValue) {
  const double nKey = keyValue.numOr(0);
  if (!editable_) {
    focusBackToQuit();
    return;
  }
  // Hot keys come before the fixed keys, so a hot key can take over even Esc or Space.
  if (runHotKeys(nKey)) return;
  // False means the box itself still has to act on the key, through passOn() at the end. Keys
  // matching no branch stay true and are dropped.
  bool handled = true;
  if (nKey == key::kEsc) {
    postToWindow(nKey, false);
  } else if (IsEnterKey(nKey)) {
    // With lEnterOn off the key is swallowed before the valid block runs.
    if (!lEnterOn) return;
    if (validates(nKey))
      postToWindow(nKey, true);
    else
      rt::SetAppFocus(self());
  } else if (IsTabKey(nKey)) {
    if (validates(nKey))
      handled = false;
    else
      rt::SetAppFocus(self());
    // A Tab that passed validation would move the focus here; with either flag set it goes to the
    // window instead. A refused Tab is still marked handled and never gets this far.
    if (!handled && (lRedirTab || lKillTab)) {
      handled = true;
      postToWindow(nKey, true);
    }
  } else if (nKey == key::kSpace) {
    handled = false;
  } else if (nKey == key::kIns) {
    toggleInsertMode();
  }
  if (!handled) passOn(rt::gui::WholeKey(keyValue));
}

// The when block is asked before the focus moves, so a refusal leaves the focus where it was.
bool kpcXchk::ReceiveFocus(double nKey) {
  if (!editable_) return true;
  if (!whenAllows(nKey)) return false;
  rt::SetAppFocus(self());
  return true;
}

void kpcXchk::setInputFocus() {
  if (!editable_) {
    focusBackToQuit();
    return;
  }
  arrive();
  kpcChkBox::setInputFocus();
}

void kpcXchk::lbDown(rt::gui::Point pos) {
  // The path through takeFocusOnClick() does not reach the base lbDown(), which would otherwise
  // remove the tip, so it is removed here for both paths.
  if (lHasMse) KillTip();
  if (isQuit() || lWhenOff) {
    kpcChkBox::lbDown(pos);
    return;
  }
  takeFocusOnClick();
}

void kpcXchk::lbDblClick(rt::gui::Point pos) { lbDown(pos); }

void kpcXchk::handleEvent(int event, const Value& mp1, const Value& mp2) {
  // killTab() may replace the key in mp1, so it has to run before the base class dispatches the
  // event.
  kpcChkBox::handleEvent(event, killTab(event, mp1), mp2);
}

void kpcXchk::released() {
  // Comes first because parentDlg() answers null once oParentDlg is reset.
  leaveWindow();
  oParentDlg.reset();
  aHotKeys = aHelpmsg = bValid = bWhen = bInsKey = oScrArea = Value();
  kpcChkBox::released();
}

kpcXchkPtr kpXchk(const XchkArgs& a) {
  const Placement place(a.oParent, a.lOvdPx);
  const GridRect cell = place.grid(a.nRow, a.nCol, 1, 1);
  const PixelRect rect = kpRc2px(cell.row, cell.col, 1, 1, place.parentHeight());
  const Value pres = rt::NewArray(
      {rt::NewArray({rt::gui::pp::kFont, a.cCompname.isNil() ? Value("8.MS Sans Serif") : a.cCompname})});
  auto box = std::make_shared<kpcXchk>(place.parent(), Value(), rt::gui::Point{rect.pos().x, rect.pos().y + kAboveTheRow},
                                       rt::gui::ToSize(a.aSize), pres, a.lVisible.logicalOr(true));
  box->caption = a.cCaption.textOr("      ");
  box->autoSize = rt::Empty(a.aSize);
  box->group = a.nGroup.intOr(4);
  box->tabStop = a.lTabStop.logicalOr(true);
  box->clipSiblings = a.lClipSib.logicalOr(true);
  if (a.oDlg.isObject()) box->oParentDlg = a.oDlg.object();
  box->bValid = box->validate = a.bValid;
  box->bWhen = a.bWhen;
  // The flag is stored before create(), so the box already counts as not editable while it is
  // being realised.
  const Value lEdit = a.lEdit.isNil() ? Value(true) : a.lEdit;
  box->editable(lEdit);
  box->lEnterOn = a.lEnterOn.logicalOr(true);
  box->lWhenOff = a.lWhenOff.logicalOr(true);
  box->bInsKey = a.bInsKey;
  box->programKeysFirst(true);
  box->programClicksFirst(true);
  box->create();
  if (!lEdit.logicalOr(true)) box->editable(Value(false));  // disables the box now realised
  // Row, first column and last column. A box 4 columns wide at column 10 ends at 4 + 10 - 1 = 13.
  // The size is read after create() because an automatically sized box has no given width.
  box->aRCC = rt::NewArray({cell.row, cell.col, box->currentSize().w / kColumnPixels + cell.col - 1});
  return box;
}
