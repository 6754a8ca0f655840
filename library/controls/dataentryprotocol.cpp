/*
 * Holds the rules that the fields of a data-entry window share: who may take the focus, which key
 * leads where, and when a field may be left. ringKey() leaves a field by checking its content and
 * its valid block, then either posts a save or calls receiveFocus() on the neighbour, which walks
 * on past fields that refuse. A mouse press goes through press(), which asks the active field
 * first. The window's oActvGet is the shared record of the active field; focusGained() sets it.
 */
#include "library/controls/dataentryprotocol.h"

#include "library/controls/hotkeys.h"
#include "library/controls/scrollarea.h"
#include "library/controls/statusbar.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/controls/guistatic.h"

namespace {

using rt::Value;
namespace key = rt::gui::key;

enum class Direction { Forward, Backward, None };

// Which way a focus move with nKey goes under the window's options.
Direction DirectionOf(double nKey, const kpcDEwin& win) {
  // With only lEnterOn set, Enter and Down go forward, Up goes back, and Tab and Shift+Tab have no
  // direction.
  if ((nKey == key::kEnter && win.lEnterOn) || (nKey == key::kTab && win.lTabOn) ||
      (nKey == key::kDown && win.lEnterOn))
    return Direction::Forward;
  if ((nKey == key::kShiftTab && win.lTabOn) || (nKey == key::kUp && win.lEnterOn)) return Direction::Backward;
  return Direction::None;
}

bool Answers(const Value& block, const Value& field, double nKey) {
  // A field without a block agrees, but a block whose answer is not a logical value counts as a
  // refusal.
  return !block.isBlock() || rt::Eval(block, field, Value(nKey)).logicalOr(false);
}

void SetPanelCaption(const Value& panel, const Value& text) {
  if (auto bar = panel.as<kpcStatBar>()) {
    bar->setCaption(text);
  } else if (auto label = panel.as<rt::GuiStatic>()) {
    label->setCaption(text);
  }
}

}  // namespace

Value ColourPair(const Value& given, long long background, bool numberIsBackground) {
  // Only an array of exactly two is read, each nil in it taking its default: {nil, 5} gives
  // {kBlack, 5}. A bare 7 gives {kBlack, 7} where numberIsBackground is set; other values give the
  // default pair.
  if (given.isArray() && given.array()->size() == 2) {
    const Value fg = given.array()->get(1), bg = given.array()->get(2);
    return rt::NewArray({fg.isNil() ? Value(kBlack) : fg, bg.isNil() ? Value(background) : bg});
  }
  if (numberIsBackground && given.isNumber()) return rt::NewArray({Value(kBlack), given});
  return rt::NewArray({Value(kBlack), Value(background)});
}

void ShowColours(rt::gui::Window& field, const Value& pair, bool viewPair) {
  // The pairs become nil when a field is released; its colours are then left alone.
  if (!pair.isArray()) return;
  field.setPresParam(rt::gui::pp::kForeground, pair.array()->get(1));
  field.setPresParam(rt::gui::pp::kBackground, pair.array()->get(2));
  if (viewPair) field.setPresParam(rt::gui::pp::kDisabledBackground, pair.array()->get(2));
}

DataEntryMember* AsDataEntryMember(const Value& value) {
  // The pointer does not keep the object alive; the caller's value has to.
  return value.isObject() ? dynamic_cast<DataEntryMember*>(value.object().get()) : nullptr;
}

DataEntryMember::Arrival DataEntryMember::receiveFocus(double nKey, const Value& aPos) {
  // The result is this field's own answer, even if a later one takes the focus: when A refuses and
  // B accepts, the caller still gets Refused.
  const Arrival own = arrive(nKey, aPos);
  DataEntryMember* field = this;
  std::shared_ptr<rt::Object> holder;  // keeps the field in hand alive
  for (Arrival answer = own; answer == Arrival::Refused;) {
    auto win = field->parentDlg();
    if (!win) break;
    const Direction way = DirectionOf(nKey, *win);
    // A press with key 0 has no direction, so a refusal ends there and no other field is tried.
    if (way == Direction::None) break;
    // Going forward past a last field that refuses means the entry is finished, so the window gets
    // the save key.
    if (way == Direction::Forward && field->lLastGet && win->lEnterOn) {
      win->post(rt::gui::event::kKeyboard, key::kPgDn);
      break;
    }
    holder = (way == Direction::Forward ? field->oNext : field->oPrev).lock();
    auto* next = dynamic_cast<DataEntryMember*>(holder.get());
    if (!next || next == this) break;  // one whole circuit: every field refused
    field = next;
    answer = field->arrive(nKey, aPos);
  }
  return own;
}

bool DataEntryMember::ringKey(int nKey) {
  auto win = parentDlg();
  if (!win) return false;
  const bool save = nKey == key::kPgDn;
  // PgDn has no direction but still goes through the checks below, so a save cannot skip
  // validation.
  const Direction way = save ? Direction::None : DirectionOf(nKey, *win);
  if (!save && way == Direction::None) return false;
  // True means consumed, not moved: a key refused here or by the valid block must not go on to be
  // typed as text.
  if (!readyToLeave()) return true;
  if (!validates(nKey)) {
    // With a list open the focus stays in the list.
    if (!listVisible()) rt::SetAppFocus(control().self());
    return true;
  }
  // Enter needs no test of lEnterOn, since it would have had no direction without it. Tab saves on
  // the last field only when both options are set.
  const bool savesHere = save || (lLastGet && nKey == key::kEnter) ||
                         (lLastGet && nKey == key::kTab && win->lEnterOn && win->lTabLikeEnter);
  if (savesHere) {
    leave();
    postToWindow(key::kPgDn);
    return true;
  }
  auto neighbour = (way == Direction::Forward ? oNext : oPrev).lock();
  if (auto* next = dynamic_cast<DataEntryMember*>(neighbour.get())) next->receiveFocus(nKey);
  return true;
}

void DataEntryMember::clrHelp() {
  if (aHelpmsg.isArray()) SetPanelCaption(aHelpmsg.array()->get(1), Value(" "));
}

bool DataEntryMember::whenAllows(double nKey) { return Answers(bWhen, control().self(), nKey); }

bool DataEntryMember::validates(double nKey) { return Answers(bValid, control().self(), nKey); }

bool DataEntryMember::inViewMode() const {
  auto win = parentDlg();
  // A field without a window counts as being in view mode, so it takes no focus and no input.
  return !win || win->cMode == "view";
}

bool DataEntryMember::runHotKeys(double nKey) {
  if (!aHotKeys.isArray() || aHotKeys.array()->empty()) return false;
  auto win = parentDlg();
  // The timer rests while a hot key's block runs, however long that takes, and starts again
  // afterwards.
  if (win) win->setTimer(false);
  const bool matched = RunHotKeys(aHotKeys, nKey, control().self());
  if (win) win->setTimer();
  return matched;
}

void DataEntryMember::postToWindow(int nKey) {
  if (auto win = parentDlg()) win->post(rt::gui::event::kKeyboard, nKey);
}

void DataEntryMember::restartTimer() {
  if (auto win = parentDlg()) win->setTimer();
}

void DataEntryMember::toggleInsertMode() {
  rt::Set(rt::set::kInsert, !rt::Set(rt::set::kInsert).logicalOr(false));
  runInsKey();
}

void DataEntryMember::runInsKey() {
  if (auto win = parentDlg(); win && win->bInsKey.isBlock()) rt::Eval(win->bInsKey);
}

void DataEntryMember::showHelp() {
  if (aHelpmsg.isArray()) SetPanelCaption(aHelpmsg.array()->get(1), aHelpmsg.array()->get(2));
}

void DataEntryMember::bringIntoView() {
  auto area = oScrArea.as<kpcScrArea>();
  if (!area) return;
  area->isBelow(aRCC);
  area->isAbove(aRCC);
  area->isVisHz(aRCC);
}

void DataEntryMember::focusBackToActive() {
  auto win = parentDlg();
  if (win && win->oActvGet.isObject() && !isActive()) rt::SetAppFocus(win->oActvGet);
}

bool DataEntryMember::isActive() const {
  auto win = parentDlg();
  // Both sides are compared as DataEntryMember pointers, because this base can lie at another
  // address than the object itself.
  return win && AsDataEntryMember(win->oActvGet) == this;
}

void DataEntryMember::becomeActive() {
  if (auto win = parentDlg()) win->oActvGet = control().self();
}

bool DataEntryMember::activeFieldLetsGo() {
  auto win = parentDlg();
  DataEntryMember* active = win ? AsDataEntryMember(win->oActvGet) : nullptr;
  // lValidOnClick is read from the field being pressed, the valid block from the field being left.
  if (!active || !active->bValid.isBlock() || !lValidOnClick) return true;
  // The block receives 0 as its key, which sets a mouse press apart from a ring key.
  if (active->validates(0)) return true;
  if (!active->listVisible()) rt::SetAppFocus(win->oActvGet);
  return false;
}

DataEntryMember::Press DataEntryMember::press(bool editableNow, double nKey, const Value& aPos) {
  if (inViewMode()) {
    if (auto win = parentDlg(); win && win->lViewModeHelp) showHelp();
    return Press::InViewMode;
  }
  if (isActive()) return Press::OnActive;
  // A press on a field that is not editable returns the focus to the active one, without running
  // its valid block.
  if (!editableNow) {
    focusBackToActive();
    return Press::Refused;
  }
  if (!activeFieldLetsGo()) return Press::Refused;
  // Ignored counts as refused too; only a field that took the focus reports Moved.
  return receiveFocus(nKey, aPos) == Arrival::Taken ? Press::Moved : Press::Refused;
}

bool DataEntryMember::focusGained(bool editableNow, const Value& hilite) {
  // Focus can also arrive without press(), so it is turned back here as well; false tells the
  // caller to leave caret and list alone.
  if (!editableNow) {
    if (!inViewMode()) focusBackToActive();
    return false;
  }
  becomeActive();
  bringIntoView();
  ShowColours(control(), hilite, false);
  if (!inViewMode()) showHelp();
  return true;
}

void DataEntryMember::clearMembers() {
  // Blocks and values may refer to other objects, so they are let go here and not held until the
  // field itself is destroyed.
  bValid = bWhen = bDefVal = aHotKeys = aHelpmsg = aRCC = oScrArea = Value();
  oNext.reset();
  oPrev.reset();
}
