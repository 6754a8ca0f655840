/*
 * Runs the edit of one grid cell from load to store. Create starts the field editor on the data
 * link, SetData loads text into it, and Keyboard then takes the keys one at a time. A key passes
 * through listKey first when a list or calendar is attached, then goes to endEdit, cancelEdit or
 * the field editor. endEdit checks, stores, commits and unlocks in that order, and cancelEdit only
 * restores and unlocks. Both set ended_ before running the done block, and from then on Keyboard
 * ignores keys.
 */
#include "library/grid/cellget.h"

#include "library/controls/fieldcalendar.h"
#include "library/controls/getvalue.h"
#include "library/data/guarded.h"
#include "library/data/userlog.h"
#include "library/controls/librarydefaults.h"
#include "library/grid/gridcolumn.h"
#include "library/grid/hibrow.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/os/winapi/sound.h"
#include "runtime/table/tablefunctions.h"

using rt::Value;

namespace {

namespace key = rt::gui::key;
namespace event = rt::gui::event;
constexpr int kAltDown = key::kAlt + key::kDown;
constexpr int kNoDateKey = -1;  // the cell editor has no key that fills in today

bool InsertMode() { return rt::Set(rt::set::kInsert).logicalOr(false); }

// Searching backwards from position 0 can match only at the start of the text. An empty start
// matches any text, so listKey tests for that before calling.
bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

}  // namespace

kpcCellGet::kpcCellGet(const Value& oParent, const Value& oOwner, rt::gui::Point aPos, rt::gui::Size aSize,
                       const Value& aPP, bool lVisible)
    : kpcGetUtil(oParent, oOwner, aPos, aSize, aPP.isNil() ? Value(rt::NewArray()) : aPP, lVisible) {
  nDatekey = kNoDateKey;
}

kpcCellGet::~kpcCellGet() = default;

std::shared_ptr<kpcCol> kpcCellGet::column() const {
  // The grid is held weakly, so the result is null once it is gone, and also when the column is
  // not a kpcCol. Callers must check it.
  auto grid = oBrow.lock();
  return grid ? std::dynamic_pointer_cast<kpcCol>(grid->getColumn(ColPos).as<rt::GuiColumn>()) : nullptr;
}

std::string kpcCellGet::buffer() const { return Get ? Get->buffer() : std::string(); }

// ---- making and loading ----

kpcCellGet& kpcCellGet::Create(int nBuf, const std::string& cType) {
  // The link is evaluated without an argument, which reads the value. This happens before the
  // control is created, so a numeric cell already has its alignment by then.
  if (dataLink.isBlock() && rt::Eval(dataLink).isNumber()) align = kRight;
  autoKeyboard = false;
  GuiSle::create();
  if (!dataLink.isBlock()) {
    // The qualified call skips this class's own destroy, so bDone, cAlias and oBrow keep their
    // values here.
    GuiSle::destroy();
    return *this;
  }
  // These flags are cleared on each Create, so a caller must set lUseList, lUseCal, lNeedUnlock
  // and the others after it. The fields lJump, bDone, cAlias, ColPos and ColCount are not touched.
  lEscList = lUseList = lUseCal = lListVisible = lAutoOpen = lOpenOnEmpty = lIseek = lIsrch = false;
  lNeedUnlock = lActive = lKill = lValidList = false;
  nListItem = 1;
  if (rt::Upper(cType) == "D") nBuf = 10;
  startEngine(controls::FieldEditor::Kind::FreeStanding);
  if (nBuf > 0) bufferLength = nBuf;
  configure();
  return *this;
}

kpcCellGet& kpcCellGet::SetData(const Value& xData) {
  if (!hasEngine()) return *this;
  // Any empty value becomes NIL, not just a missing one, so SetData with "" reloads the stored
  // value and does not clear the cell.
  editor->setData(rt::Empty(xData) ? Value() : xData);
  showEngine();
  return *this;
}

bool kpcCellGet::GetData() {
  if (!Get || !dataLink.isBlock()) return false;
  // Only an explicit false from the link counts as a failed store; an answer that is not logical
  // is taken as success.
  return rt::Eval(dataLink, Value(Get->buffer())).logicalOr(true);
}

bool kpcCellGet::kpUnForm(kpcHiBrow& grid, kpcCol& col, const std::string& cData) {
  const std::string type = rt::Upper(col.cargo.isArray() ? col.cargo.array()->get(cargo::kType).textOr("") : "");
  // A character get is read from the engine with its picture removed, so cData supplies the stored
  // value only for the other types or when there is no engine.
  const Value value = Get && Get->type() == 'C'
                          ? Get->untransform()
                          : kpXform(cData, type, reading());
  // A stored cell gives the focus to its column, that is to the grid that shows it.
  if (!grid.lErrorTrap) {
    rt::Eval(col.bGetBlock, value);
    rt::SetAppFocus(grid.self());
    return true;
  }
  const bool stored = data::RunGuarded([&] { rt::Eval(col.bGetBlock, value); });
  if (stored) {
    rt::SetAppFocus(grid.self());
    return true;
  }
  if (grid.cErrorText.isText()) kpLog(grid.cErrorText);
  if (grid.bErrorAction.isBlock()) {
    rt::Eval(grid.bErrorAction, grid.self(), col.self(), Value(cData), Value(type));
  } else {
    rt::Tone(400, 12);
  }
  return false;
}

// ---- the list ----

Value kpcCellGet::focusTarget() {
  if (lListVisible && lUseList && list()) return oListBox;
  if (lListVisible && lUseCal && !oCal.isNil()) return oCal;
  return self();
}

void kpcCellGet::openlist(int nSelect) {
  auto pick = list();
  if (!pick) return;
  pick->show();
  // A position below 1 is raised to 1, and an empty list is shown with nothing selected.
  if (pick->numItems() > 0) pick->setData(Value(nSelect < 1 ? 1 : nSelect), true);
  pick->toFront();
  lListVisible = true;
  if (auto grid = oBrow.lock()) grid->lListVisible = true;
  rt::SetAppFocus(oListBox);
}

void kpcCellGet::closeList() {
  if (lUseCal) closecal(*this);
  if (auto pick = list()) pick->hide();
  lListVisible = false;
  if (auto grid = oBrow.lock()) grid->lListVisible = false;
}

int kpcCellGet::listKey(int nKey) {
  auto grid = oBrow.lock();
  // The calendar is tested first, so with lUseCal set Alt+Down does not open the list. It opens on
  // the typed date, or on today when the cell holds no date.
  if (nKey == kAltDown && lUseCal) {
    const Value typed = currentVal();
    openCal(*this, typed.isDate() && !typed.date().isEmpty() ? typed : Value(rt::Date::today()));
    if (grid) grid->lListVisible = true;
  } else if (nKey == kAltDown) {
    // The first item that begins with the text (case and blanks aside), else item 1.
    const std::string typed = rt::Upper(rt::AllTrim(buffer()));
    // With the items Jones, Lee and Smith, typing " sm" gives "SM" and selects 3, while "x"
    // matches nothing and leaves 1.
    int select = 1;
    if (!typed.empty() && aItems.isArray())
      for (size_t i = 1; i <= aItems.array()->size(); ++i)
        if (StartsWith(rt::Upper(rt::AllTrim(aItems.array()->get(i).textOr(""))), typed)) {
          select = static_cast<int>(i);
          break;
        }
    openlist(select);
  } else if (nKey == key::kEsc && lListVisible) {
    closeList();
    if (lIseek && lIsrch) SetData(Value(""));  // the search typed into an empty cell: back to the stored text
    // Returning 0 makes Keyboard do nothing more, so the edit stays open. Otherwise the Esc is
    // returned below and cancels the edit as well.
    if (lEscList && !lKill) {
      rt::SetAppFocus(self());
      return 0;
    }
  } else if (nKey == key::kEnter && lListVisible) {
    if (lUseCal) {
      if (auto cal = oCal.as<kpcCalendar>()) SetData(Value(cal->dDate));
    } else if (auto pick = list()) {
      const Value marked = pick->editBuffer();
      if (!marked.array()->empty()) SetData(Value(pick->getItem(marked.array()->get(1).intOr(0))));  // none: the text stays
    }
    closeList();
    editor->changed = Get->buffer() != editor->cOriginal;
  }
  // The Enter that picked an item or a day is returned too, so the same key press goes on to
  // endEdit.
  return nKey;
}

// ---- keys ----

void kpcCellGet::keyboard(const Value& key) { Keyboard(rt::gui::WholeKey(key)); }

kpcCellGet& kpcCellGet::Keyboard(int nKey) {
  if (!hasEngine() || ended_) return *this;
  auto keepAlive = shared_from_this();  // the done block destroys the editor; this call still runs
  const std::shared_ptr<kpcHiBrow> grid = oBrow.lock();  // the keys handed on go here afterwards
  if (lUseList || lUseCal) nKey = listKey(nKey);
  bool handed = false;  // the key goes on to the grid
  switch (nKey) {
    case 0: break;
    case key::kUp:
    case key::kDown:
    case key::kEnter:
    case key::kTab: endEdit(nKey, handed); break;
    case key::kEsc: cancelEdit(); break;
    case kAltDown: break;  // the list's key (no list: nothing)
    case controls::editkey::kCtrlA: handed = !lListVisible; break;
    default: {
      if (Get->type() == 'D' && (nKey == '+' || nKey == '-')) break;  // a date takes neither
      const controls::FieldEditor::Outcome outcome = editKey(nKey);
      if (outcome.insertToggled && grid && grid->bInsKey.isBlock()) rt::Eval(grid->bInsKey);
      if (!outcome.handled) handed = !lListVisible;
    }
  }
  if (!ended_) showEngine();
  // The pointer locked at the top is used because destroy resets oBrow. A key that listKey turned
  // into 0 is not passed on.
  if (handed && nKey != 0 && grid) grid->post(event::kKeyboard, nKey);
  return *this;
}

bool kpcCellGet::endEdit(int nKey, bool& handed) {
  if (Get->type() == 'D' && !kpOkDate(Get->buffer())) return false;
  // Cleared before the valid block runs, so the edit already counts as closing during it. Each
  // failure path below must set it again.
  lActive = false;
  auto col = column();
  const Value valid = col && col->cargo.isArray() ? col->cargo.array()->get(cargo::kValid) : Value();
  // Unlike the store, validation needs an explicit true: NIL or any other answer refuses the value
  // and keeps the edit open.
  if (valid.isBlock() && !rt::Eval(valid, self(), nKey).logicalOr(false)) {
    lActive = true;
    if (lValidList) {
      openlist(nListItem);
      lValidList = false;
      nListItem = 1;
    } else {
      rt::SetAppFocus(self());
    }
    return false;
  }
  if (!GetData()) {  // the store failed: the typed text stays for the user to mend
    lActive = true;
    rt::SetAppFocus(self());
    return false;
  }
  if (nKey == key::kUp || nKey == key::kDown) {
    handed = true;
  } else if (auto grid = oBrow.lock()) {
    const std::string dir = rt::Lower(grid->cJumpDir);
    // Enter and Tab move on only when jumping is enabled and this is not the last column: at
    // ColPos 3 of ColCount 3 nothing is handed on. Up and Down go to the grid in either case.
    handed = lJump && (dir == "right" || dir == "nextrow") && ColPos != ColCount;
  }
  if (cAlias.isText()) {
    InArea(cAlias, [] { rt::DbCommit(); });  // committed before the lock goes
    unlock();
  }
  // Set before the block runs, so a key arriving while it works is ignored by Keyboard.
  ended_ = true;
  if (bDone.isBlock()) rt::Eval(bDone, self(), nKey);
  return true;
}

void kpcCellGet::cancelEdit() {
  Get->setBuffer(Get->formatted(Get->original()));
  Get->Home();
  lActive = false;
  if (cAlias.isText()) unlock();
  ended_ = true;
  if (bDone.isBlock()) rt::Eval(bDone, self(), key::kEsc);
}

void kpcCellGet::unlock() {
  // Clearing the flag after the release makes a second call do nothing. A lock that the edit did
  // not take is left alone.
  if (!lNeedUnlock) return;
  InArea(cAlias, [this] { rt::DbUnlock(Value(lockedRecord)); });
  lNeedUnlock = false;
}

void kpcCellGet::lbUp(rt::gui::Point pos) {
  if (Get) {
    const Value marked = queryMarked();
    const int start = marked.isArray() ? marked.array()->get(1).intOr(1) : 1;
    const int end = marked.isArray() ? marked.array()->get(2).intOr(1) : 1;
    // The marked ends can come in either order, so the caret goes to the lower one.
    Get->setPos(std::min(start, end));
    editor->marked = {start, end};
    // In overwrite mode a plain click marks the character at the caret: a click at 4 gives start
    // and end 4, then the mark {4, 5}.
    if (start == end && !InsertMode()) {
      editor->marked = {Get->Pos(), Get->Pos() + 1};
      setMarked(rt::NewArray({Get->Pos(), Get->Pos() + 1}));
    }
  }
  GuiSle::lbUp(pos);
}

void kpcCellGet::rbUp(rt::gui::Point pos) {
  if (editable) popEditMenu(rt::gui::ToValue(pos));
}

void kpcCellGet::destroy() {
  bDone = cAlias = Value();
  oBrow.reset();
  // Set before the base class tears down the control, so late keys find the edit closed.
  ended_ = true;
  GuiSle::destroy();
}
