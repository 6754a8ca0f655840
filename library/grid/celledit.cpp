// In-place editing of the editable grid: kpmEditCell starts an edit of the
// current cell (lock, when block, memo popup or the in-cell editor),
// kpmKillFocus ends one whose editor lost the focus, kpmJump moves the cell
// cursor on. Keys the grid posts to itself take effect after the running
// callback, and a jump's check of the record comes as a queued step after
// them: no callback here runs the event queue itself.

#include <algorithm>

#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "library/grid/cellget.h"
#include "library/grid/gridcolumn.h"
#include "library/grid/gridservices.h"
#include "library/grid/hibrow.h"
#include "library/popups/memopopup.h"
#include "library/popups/messagebox.h"
#include "library/util/replaceable.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/core/transform.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/controls/guipushbutton.h"
#include "runtime/os/winapi/sound.h"
#include "runtime/table/tablefunctions.h"

using rt::Value;

namespace grid {
namespace {

util::Replaceable<Services>& Installed() {
  static util::Replaceable<Services> services(Services{
      [](const std::string& text, const Value& owner) { kpQmsg(Value(text), {}, {}, {}, {}, {}, {}, {}, {}, {}, owner); },
      [](const MemoPopup& p) {
        kpPopMemo(p.rows, p.cols, p.dataLink, Value(p.mode), p.title, p.goEnd, p.rowAdj, p.colAdj, p.font, true,
                  false, true, p.modal, p.icon, p.owner, {}, {}, {}, {}, {}, {}, p.lOvdPx);
      }});
  return services;
}

}  // namespace

Services CurrentServices() { return Installed().get(); }
Services SetServices(Services services) { return Installed().set(std::move(services)); }

}  // namespace grid

namespace {

namespace key = rt::gui::key;
namespace event = rt::gui::event;

// The grid's own event: a jump's record check, mp1 the record before the jump.
constexpr int kJumpCheck = event::kUser + 0x2201;
constexpr int kAltDown = key::kAlt + key::kDown;
constexpr int kDefaultListRows = 3;

Value CargoOf(const kpcCol& column, int n) {
  return column.cargo.isArray() ? column.cargo.array()->get(n) : Value();
}

// A list specification element that counts: present and not NIL.
Value SpecElement(const Value& spec, size_t n, const Value& fallback) {
  const Value v = spec.isArray() ? spec.array()->get(n) : Value();
  return v.isNil() ? fallback : v;
}

Value PostTo(const std::weak_ptr<rt::gui::Window>& window, int nKey) {
  return Value(rt::NewBlock([window, nKey](rt::ValueList&) {
    if (auto w = window.lock()) w->post(event::kKeyboard, nKey);
    return Value();
  }));
}

// The column at navigation position n (what the cursor's column number counts).
std::shared_ptr<kpcCol> ColumnAt(const kpcHiBrow& grid, int n) {
  const auto order = grid.navigationOrder();
  if (n < 1 || n > static_cast<int>(order.size())) return nullptr;
  return std::dynamic_pointer_cast<kpcCol>(order[n - 1]);
}

bool IsMemo(const std::string& type) { return !type.empty() && type[0] == 'M'; }

}  // namespace

kpcHiBrow& kpcHiBrow::kpmEditCell(bool lShared, const std::string& cEuro) {
  auto column = ColumnAt(*this, colPos());
  if (!column) return *this;
  const bool pixels = IsPixelMode(kpSetCoords().textOr("rc"));
  const std::string picture = CargoOf(*column, cargo::kPicture).textOr("");
  const Value alias = CargoOf(*column, cargo::kAlias);
  const std::string type = CargoOf(*column, cargo::kType).textOr("");
  if (picture.find("@R") != std::string::npos) rt::Set(rt::set::kInsert, true);
  const Value spec = CargoOf(*column, cargo::kListSpec);
  const std::string kind = spec.isArray() ? rt::Upper(spec.array()->get(1).textOr("")) : "";
  double listRows = kDefaultListRows;
  if (kind == "LIST" && !SpecElement(spec, 3, Value()).isNil())
    listRows = SpecElement(spec, 3, Value()).numOr(kDefaultListRows) / (pixels ? kRowPixels : 1);

  if (lGetIsActive) return *this;
  long lastRec = 0;
  InArea(alias, [&] { lastRec = rt::LastRec(); });
  if (lastRec == 0) {
    rt::Tone(750, 1);
    return *this;
  }
  bool allowed = true;
  std::string memoMode = "edit";
  bool needUnlock = false;
  long locked = 0;
  const std::string dir = rt::Lower(cJumpDir);
  if (lEdit.logicalOr(false)) {
    if (CargoOf(*column, cargo::kEditable).logicalOr(false)) {
      const Value editBlock = CargoOf(*column, cargo::kEditBlock);
      if (editBlock.isBlock()) {
        rt::Eval(editBlock, Value(column), self());
        return *this;
      }
      if (type == "M" && aMemobox.isNil()) return *this;
      if (lShared) {
        InArea(alias, [&] {
          needUnlock = rt::DbRLock();
          locked = rt::RecNo();
        });
        if (!needUnlock) {
          allowed = false;
          grid::CurrentServices().note("Cannot lock record", oMsgBoxOwner);
        }
      }
    } else {
      allowed = false;
      if (lJump.logicalOr(false) && std::string("down_downx").find(dir) == std::string::npos &&
          colPos() != colCount()) {
        kpmJump();
        refreshCurrent();
        post(event::kKeyboard, key::kEnter);  // the cell reached is selected in turn
      } else {
        refreshCurrent();
      }
    }
  } else {
    allowed = false;
  }
  if (!allowed) {
    if (!IsMemo(type)) return *this;
    memoMode = "view";
  }
  auto release = [&] {
    if (needUnlock) InArea(alias, [&] { rt::DbUnlock(Value(locked)); });
  };
  const Value when = CargoOf(*column, cargo::kWhen);
  if (when.isBlock() && !rt::Eval(when, Value(column), self()).logicalOr(true)) {
    release();
    if (lJump.logicalOr(false)) {
      kpmJump();
      refreshCurrent();
    }
    return *this;
  }
  refreshCurrent();

  if (IsMemo(type)) {  // the memo popup
    const grid::Services services = grid::CurrentServices();
    if (aMemobox.isNil() || !services.popMemo) {
      release();
      return *this;
    }
    const rt::Array& box = *aMemobox.array();
    grid::MemoPopup popup{box.get(1), box.get(2), column->dataLink, memoMode, CargoOf(*column, cargo::kCaption),
                          box.get(11), box.get(3), box.get(4), box.get(8), box.get(5), Value(), Value(), box.get(12)};
    const bool modal = box.get(5).logicalOr(false), parentModal = box.get(7).logicalOr(false);
    const Value ownerSetting = box.get(10);
    auto parentWindow = rt::gui::AsWindow(box.get(6));
    if (modal) {
      popup.owner = parentModal ? box.get(6) : ownerSetting;
    } else {
      popup.icon = box.get(9);
      popup.owner = ownerSetting;
    }
    lGetIsActive = true;
    if (!modal && parentWindow) parentWindow->disable();
    services.popMemo(popup);
    if (!modal && parentWindow) parentWindow->enable();
    if (needUnlock) InArea(alias, [&] { rt::DbCommit(); });  // committed before the lock goes
    release();
    refreshCurrent();
    rt::SetAppFocus(self());
    lGetIsActive = false;
    if (lJump.logicalOr(false) && dir.rfind("down", 0) != 0) kpmJump();
    return *this;
  }

  // The in-cell editor over the cell.
  auto self = std::static_pointer_cast<kpcHiBrow>(shared_from_this());
  std::weak_ptr<kpcHiBrow> weakGrid = self;
  const rt::GuiCellGroup& data = *column->dataArea;
  const rt::gui::Point origin = groupOrigin(data);
  const int W = data.currentSize().w, H = data.currentSize().h, h = data.rowHeight();
  const int b = H - rowPos() * h;
  const bool drop = kind == "LIST";
  auto editor = std::make_shared<kpcCellGet>(Value(self), Value(), rt::gui::Point{origin.x, origin.y + b - 2},
                                             rt::gui::Size{drop ? W - 16 : W, h + 2});
  std::weak_ptr<kpcCellGet> weakEditor = editor;
  std::weak_ptr<rt::gui::Window> editorWindow = editor;
  lGetIsActive = true;
  editor->cPicture = picture;
  editor->lJump = lJump.logicalOr(false);
  editor->ColPos = colPos();
  editor->ColCount = colCount();
  editor->cEuro = cEuro;
  editor->cAlias = alias;
  editor->oBrow = self;
  editor->dataLink = Value(rt::NewBlock([weakGrid, column, weakEditor](rt::ValueList& args) -> Value {
    if (args.empty() || args[0].isNil()) return rt::Eval(column->bGetBlock);
    auto g = weakGrid.lock();
    auto e = weakEditor.lock();
    return g && e ? Value(e->kpUnForm(*g, *column, args[0].textOr(""))) : Value(false);
  }));
  auto onEditor = [weakEditor](std::function<void(kpcCellGet&)> step) {
    return Value(rt::NewBlock([weakEditor, step](rt::ValueList&) {
      if (auto e = weakEditor.lock()) step(*e);
      return Value();
    }));
  };
  if (drop) {
    auto button = std::make_shared<rt::GuiPushButton>(
        Value(self), Value(), rt::gui::Point{origin.x + W - 17, origin.y + b - 1}, rt::gui::Size{16, h},
        Value(rt::NewArray({Value(rt::NewArray({rt::gui::pp::kFont, "10.Marlett"}))})), true);
    button->caption = "6";  // the drop-down arrow of the symbol face
    button->clipSiblings = true;
    button->onActivate = onEditor([](kpcCellGet& e) { e.Keyboard(kAltDown); });
    button->create();
    editor->oBttn = Value(button);
    const int listHeight = static_cast<int>(listRows * kRowPixels);
    int y = b - listHeight;
    if (y < 0) y += listHeight + h;  // no room below: over the cell
    auto list = std::make_shared<kpcBrowList>(Value(self), Value(), rt::gui::Point{origin.x, origin.y + y},
                                              rt::gui::Size{W, listHeight}, Value(), false);
    list->markMode = rt::GuiListBox::kSingle;
    list->vertScroll = true;
    list->horizScroll = false;
    list->tabStop = false;
    list->lClick = SpecElement(spec, 8, false).logicalOr(false);
    list->lWrap = SpecElement(spec, 9, false).logicalOr(false);
    list->create();
    const Value items = SpecElement(spec, 2, Value(rt::NewArray()));
    if (items.isArray())
      for (const Value& item : items.array()->items) list->addItem(item.textOr(""));
    list->onItemSelected = onEditor([](kpcCellGet& e) { e.Keyboard(key::kEnter); });
    list->onKillInputFocus = onEditor([](kpcCellGet& e) {
      if (!e.lListVisible) return;
      e.lKill = true;
      e.post(event::kKeyboard, key::kEsc);
    });
    editor->oListBox = Value(list);
  }
  onLbDown = PostTo(editorWindow, key::kEsc);  // a press on the grid cancels the edit
  editor->bDone = Value(rt::NewBlock([weakGrid](rt::ValueList& args) {
    auto g = weakGrid.lock();
    auto e = args.empty() ? nullptr : args[0].as<kpcCellGet>();
    if (!g || !e) return Value();
    rt::SetAppFocus(g->self());
    g->refreshAll();
    g->onLbDown = Value();
    g->oActvGet = Value();
    e->destroy();
    g->lGetIsActive = false;
    g->refreshCurrent();
    if (rt::gui::WholeKey(args.size() > 1 ? args[1] : Value()) == key::kEnter && g->lJump.logicalOr(false))
      g->kpmJump();
    return Value();
  }));
  editor->onKillInputFocus = Value(rt::NewBlock([weakGrid, weakEditor, alias](rt::ValueList&) {
    auto g = weakGrid.lock();
    auto e = weakEditor.lock();
    if (g && e) g->kpmKillFocus(e, e->lNeedUnlock, alias);
    return Value();
  }));
  editor->Create(CargoOf(*column, cargo::kLength).intOr(0), type);
  editor->lActive = true;
  editor->lNeedUnlock = needUnlock;
  editor->lockedRecord = locked;
  oActvGet = Value(editor);
  editor->SetData();
  if (drop) {
    editor->lUseList = true;
    editor->lAutoOpen = SpecElement(spec, 4, false).logicalOr(false);
    editor->aItems = SpecElement(spec, 2, Value(rt::NewArray()));
    editor->lEscList = SpecElement(spec, 6, false).logicalOr(false);
    editor->lOpenOnEmpty = SpecElement(spec, 7, false).logicalOr(false);
  }
  const std::string upperType = rt::Upper(type);
  if (picture.find('K') != std::string::npos && (upperType == "C" || upperType == "D")) {
    const int shown = static_cast<int>(rt::AllTrim(rt::Transform(Value(editor->buffer()), picture)).size());
    editor->setMarked(rt::NewArray({1, shown + 1}));
  }
  rt::SetAppFocus(Value(editor));
  if (editor->lUseList && editor->lAutoOpen && (!editor->lOpenOnEmpty || rt::Empty(editor->currentVal())))
    editor->post(event::kKeyboard, kAltDown);
  return *this;
}

void kpcHiBrow::kpmKillFocus(const std::shared_ptr<kpcCellGet>& oGet, bool lNeedUnlock, const Value& cAlias) {
  if (!oGet->lActive) return;  // a key is ending or has ended the edit
  const Value now = rt::GetAppFocus();
  auto is = [&](const Value& part) {
    auto w = rt::gui::AsWindow(part);
    return w && now.as<rt::gui::Window>() == w;
  };
  if (oGet->lUseList && (is(oGet->oListBox) || is(oGet->oBttn))) return;
  if (rt::Lower(cEditKill).rfind("save", 0) == 0) {
    auto column = ColumnAt(*this, oGet->ColPos);
    const Value valid = column ? CargoOf(*column, cargo::kValid) : Value();
    const bool accepted = !valid.isBlock() || rt::Eval(valid, Value(oGet), 0).logicalOr(false);
    if (!accepted || !oGet->GetData()) {
      rt::SetAppFocus(Value(oGet));  // the typed text stays open for the user rather than being lost
      return;
    }
    InArea(cAlias, [] { rt::DbCommit(); });  // committed before the lock goes
    refreshCurrent();
  }
  oGet->lActive = false;
  oGet->destroy();
  if (lNeedUnlock) InArea(cAlias, [&] { rt::DbUnlock(Value(oGet->lockedRecord)); });
  refreshAll();
  onLbDown = Value();
  oActvGet = Value();
  lGetIsActive = false;
}

void kpcHiBrow::kpmJump() {
  const std::string dir = rt::Lower(cJumpDir);
  const bool lastColumn = colPos() == colCount();
  const bool lastRow = rowPos() == rowCount();
  if (dir == "right") {
    if (!lastColumn) right();
  } else if (dir.rfind("nextrow", 0) == 0) {
    if (!lastColumn) {
      right();
      refreshCurrent();
      post(event::kKeyboard, key::kEnter);
    } else if (!lastRow) {
      const long record = gridRecNo();
      post(event::kKeyboard, key::kDown);
      post(event::kKeyboard, key::kHome);
      postJumpCheck(record);
    }
  } else if ((dir == "down" || dir == "downx") && !lastRow) {
    const long record = gridRecNo();
    post(event::kKeyboard, key::kDown);
    postJumpCheck(record);
  }
}

void kpcHiBrow::postJumpCheck(long record) { post(kJumpCheck, record); }

void kpcHiBrow::handleEvent(int event, const Value& mp1, const Value& mp2) {
  if (event != kJumpCheck) return kpcBrow::handleEvent(event, mp1, mp2);
  // The keys the jump posted have been handled: the next edit starts when they moved the record.
  if (gridRecNo() != static_cast<long>(mp1.numOr(0))) post(event::kKeyboard, key::kEnter);
}
