#include "library/grid/cellget.h"

#include "library/controls/getvalue.h"
#include "library/controls/librarydefaults.h"
#include "library/grid/gridcolumn.h"
#include "library/grid/hibrow.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/guiclipboard.h"
#include "runtime/os/winapi/sound.h"
#include "runtime/table/tablefunctions.h"

using rt::Value;

namespace {

namespace key = rt::gui::key;
namespace event = rt::gui::event;
constexpr int kAltDown = key::kAlt + key::kDown;
constexpr int kNoDateKey = -1;  // the cell editor has no key that fills in today

bool InsertMode() { return rt::Set(rt::set::kInsert).logicalOr(false); }

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

}  // namespace

kpcCellGet::kpcCellGet(const Value& oParent, const Value& oOwner, rt::gui::Point aPos, rt::gui::Size aSize,
                       const Value& aPP, bool lVisible)
    : GuiSle(oParent, oOwner, aPos, aSize, aPP.isNil() ? Value(rt::NewArray()) : aPP, lVisible) {}

kpcCellGet::~kpcCellGet() = default;

std::shared_ptr<kpcCol> kpcCellGet::column() const {
  auto grid = oBrow.lock();
  return grid ? std::dynamic_pointer_cast<kpcCol>(grid->getColumn(ColPos).as<rt::GuiColumn>()) : nullptr;
}

std::string kpcCellGet::buffer() const { return Get ? Get->buffer() : std::string(); }

Value kpcCellGet::currentVal() const { return editor_ ? editor_->currentVal() : Value(); }

// ---- making and loading ----

kpcCellGet& kpcCellGet::Create(int nBuf, const std::string& cType) {
  if (dataLink.isBlock() && rt::Eval(dataLink).isNumber()) align = kRight;
  autoKeyboard = false;
  GuiSle::create();
  if (!dataLink.isBlock()) {
    GuiSle::destroy();
    return *this;
  }
  lEscList = lUseList = lListVisible = lAutoOpen = lOpenOnEmpty = false;
  lNeedUnlock = lActive = lKill = lValidList = false;
  nListItem = 1;
  if (rt::Upper(cType) == "D") nBuf = 10;
  Get = std::make_unique<subget>(dataLink, cPicture);
  Get->setFocus();
  editor_ = std::make_unique<controls::FieldEditor>(*Get, controls::FieldEditor::Kind::FreeStanding);
  editor_->cPicture = cPicture;
  editor_->decimalKey = kpDecSep();
  editor_->reading = controls::NumberReadingOf(cEuro, static_cast<int>(Get->buffer().size()));
  editor_->nDatekey = kNoDateKey;
  editor_->copyToClipboard = [](const std::string& text) { rt::GuiClipboard().setBuffer(text); };
  editor_->clipboardText = []() -> std::optional<std::string> {
    const Value text = rt::GuiClipboard().getBuffer();
    if (!text.isText()) return std::nullopt;
    return text.text();
  };
  bufferLength = nBuf > 0 ? nBuf : static_cast<int>(Get->buffer().size());
  configure();
  return *this;
}

kpcCellGet& kpcCellGet::SetData(const Value& xData) {
  if (!editor_) return *this;
  editor_->setData(rt::Empty(xData) ? Value() : xData);
  show(editor_->marked);
  return *this;
}

bool kpcCellGet::GetData() {
  if (!Get || !dataLink.isBlock()) return false;
  return rt::Eval(dataLink, Value(Get->buffer())).logicalOr(true);
}

kpcCellGet& kpcCellGet::SetEditBuffer(const std::string& cBuffer) {
  setData(Value(cBuffer));
  return *this;
}

void kpcCellGet::show(const controls::Marking& marked) {
  if (editBuffer().textOr("") != Get->buffer()) SetEditBuffer(Get->buffer());
  editor_->changed = Get->buffer() != editor_->cOriginal;
  setChanged(editor_->changed);
  setMarked(rt::NewArray({marked.start, marked.end}));
}

bool kpcCellGet::kpUnForm(kpcHiBrow& grid, kpcCol& col, const std::string& cData) {
  const std::string type = rt::Upper(col.cargo.isArray() ? col.cargo.array()->get(cargo::kType).textOr("") : "");
  const Value value = Get && Get->type() == 'C'
                          ? Get->untransform()
                          : kpXform(cData, type, editor_ ? editor_->reading : controls::NumberReading{});
  if (!grid.lErrorTrap) {
    rt::Eval(col.bGetBlock, value);
    return true;
  }
  bool stored = false;
  rt::Sequence(
      [&] {
        rt::ErrorBlock(Value(rt::NewBlock([](rt::ValueList& args) -> Value { rt::Break(args.empty() ? Value() : args[0]); })));
        rt::Eval(col.bGetBlock, value);
        stored = true;
      },
      [](const Value&) {});
  if (stored) return true;
  if (grid.bErrorAction.isBlock()) {
    rt::Eval(grid.bErrorAction, grid.self(), col.self(), Value(cData), Value(type));
  } else {
    rt::Tone(400, 12);
  }
  return false;
}

// ---- the list ----

Value kpcCellGet::focusTarget() {
  if (lUseList && lListVisible && oListBox) return Value(oListBox);
  return self();
}

void kpcCellGet::openlist(int nSelect) {
  if (!oListBox) return;
  oListBox->show();
  if (oListBox->numItems() > 0) oListBox->setData(Value(nSelect < 1 ? 1 : nSelect), true);
  oListBox->toFront();
  lListVisible = true;
  if (auto grid = oBrow.lock()) grid->lListVisible = true;
  rt::SetAppFocus(Value(oListBox));
}

void kpcCellGet::closeList() {
  lListVisible = false;
  if (oListBox) oListBox->hide();
  if (auto grid = oBrow.lock()) grid->lListVisible = false;
}

int kpcCellGet::listKey(int nKey) {
  if (nKey == kAltDown) {
    // The first item that begins with the text (case and blanks aside), else item 1.
    const std::string typed = rt::Upper(rt::AllTrim(buffer()));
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
    if (lEscList && !lKill) {
      rt::SetAppFocus(self());
      return 0;
    }
  } else if (nKey == key::kEnter && lListVisible) {
    const Value marked = oListBox->editBuffer();
    if (!marked.array()->empty()) SetData(Value(oListBox->getItem(marked.array()->get(1).intOr(0))));
    closeList();
    editor_->changed = Get->buffer() != editor_->cOriginal;
  }
  return nKey;
}

// ---- keys ----

void kpcCellGet::keyboard(const Value& key) { Keyboard(rt::gui::WholeKey(key)); }

kpcCellGet& kpcCellGet::Keyboard(int nKey) {
  if (!editor_ || ended_) return *this;
  auto keepAlive = shared_from_this();  // the done block destroys the editor; this call still runs
  if (lUseList) nKey = listKey(nKey);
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
      const controls::FieldEditor::Outcome outcome = editor_->key(nKey);
      if (outcome.insertToggled)
        if (auto grid = oBrow.lock(); grid && grid->bInsKey.isBlock()) rt::Eval(grid->bInsKey);
      if (outcome.refused) rt::Tone(400, 1);
      if (outcome.scrollToStart) setFirstChar(1);
      if (!outcome.handled) handed = !lListVisible;
    }
  }
  if (!ended_) show(editor_->marked);
  if (handed && nKey != 0)
    if (auto grid = oBrow.lock()) grid->post(event::kKeyboard, nKey);
  return *this;
}

bool kpcCellGet::endEdit(int nKey, bool& handed) {
  if (Get->type() == 'D' && !kpOkDate(Get->buffer())) return false;
  lActive = false;
  auto col = column();
  const Value valid = col && col->cargo.isArray() ? col->cargo.array()->get(cargo::kValid) : Value();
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
    handed = lJump && (dir == "right" || dir == "nextrow") && ColPos != ColCount;
  }
  if (cAlias.isText()) {
    InArea(cAlias, [] { rt::DbCommit(); });  // committed before the lock goes
    unlock();
  }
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
  if (!lNeedUnlock) return;
  InArea(cAlias, [this] { rt::DbUnlock(Value(lockedRecord)); });
  lNeedUnlock = false;
}

void kpcCellGet::lbUp(rt::gui::Point pos) {
  if (Get) {
    const Value marked = queryMarked();
    const int start = marked.isArray() ? marked.array()->get(1).intOr(1) : 1;
    const int end = marked.isArray() ? marked.array()->get(2).intOr(1) : 1;
    Get->setPos(std::min(start, end));
    editor_->marked = {start, end};
    if (start == end && !InsertMode()) {
      editor_->marked = {Get->Pos(), Get->Pos() + 1};
      setMarked(rt::NewArray({Get->Pos(), Get->Pos() + 1}));
    }
  }
  GuiSle::lbUp(pos);
}

void kpcCellGet::destroy() {
  if (oBttn && oBttn->status() == rt::gui::kCreated) oBttn->destroy();
  if (oListBox && oListBox->status() == rt::gui::kCreated) oListBox->destroy();
  oBttn.reset();
  oListBox.reset();
  bDone = cAlias = aItems = Value();
  oBrow.reset();
  ended_ = true;
  GuiSle::destroy();
}
