// In-place editing of the editable grid: kpmEditCell starts an edit of the
// current cell (lock, when block, memo popup or the in-cell editor),
// kpmKillFocus ends one whose editor lost the focus, kpmJump moves the cell
// cursor on. Keys the grid posts to itself take effect after the running
// callback, and a jump's check of the record comes as a queued step after
// them: no callback here runs the event queue itself.

#include <algorithm>

#include "library/controls/fieldcalendar.h"
#include "library/controls/fieldlist.h"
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
constexpr int kCalendarSize = 1;
constexpr int kCalendarHeight = 110;  // pixels of a calendar of size 1

Value CargoOf(const kpcCol& column, int n) {
  return column.cargo.isArray() ? column.cargo.array()->get(n) : Value();
}

// A list description element that counts: present and not NIL.
Value SpecElement(const Value& spec, size_t n, const Value& fallback) {
  const Value v = spec.isArray() ? spec.array()->get(n) : Value();
  return v.isNil() ? fallback : v;
}

template <class W>
Value PostTo(const std::weak_ptr<W>& window, int nKey) {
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


// One edit as kpmEditCell starts it: the grid, the cell's column and what
// its cargo says, and the lock taken for it.
struct CellEdit {
  std::shared_ptr<kpcHiBrow> grid;
  std::shared_ptr<kpcCol> column;
  Value alias;
  std::string picture, type, kind, cEuro;
  Value spec;  // the pick-list or calendar description
  double listRows = kDefaultListRows;
  bool needUnlock = false;  // this edit locked the record
  long locked = 0;

  void release() const {
    if (needUnlock) InArea(alias, [this] { rt::DbUnlock(Value(locked)); });
  }
  bool dropDown() const { return kind == "LIST" || kind == "CAL"; }
};

CellEdit Prepare(kpcHiBrow& grid, std::shared_ptr<kpcCol> column, const std::string& cEuro) {
  CellEdit edit{std::static_pointer_cast<kpcHiBrow>(grid.shared_from_this()), std::move(column)};
  edit.alias = CargoOf(*edit.column, cargo::kAlias);
  edit.picture = CargoOf(*edit.column, cargo::kPicture).textOr("");
  edit.type = CargoOf(*edit.column, cargo::kType).textOr("");
  edit.cEuro = cEuro;
  edit.spec = CargoOf(*edit.column, cargo::kListSpec);
  edit.kind = edit.spec.isArray() ? rt::Upper(edit.spec.array()->get(1).textOr("")) : "";
  const Value height = SpecElement(edit.spec, 3, Value());
  if (edit.kind == "LIST" && !height.isNil())
    edit.listRows = height.numOr(kDefaultListRows) / (IsPixelMode(kpSetCoords().textOr("rc")) ? kRowPixels : 1);
  return edit;
}

// The memo popup over the cell's record; the lock goes after a commit.
void OpenMemo(const CellEdit& edit, const std::string& memoMode) {
  kpcHiBrow& grid = *edit.grid;
  const grid::Services services = grid::CurrentServices();
  if (grid.aMemobox.isNil() || !services.popMemo) return edit.release();
  const rt::Array& box = *grid.aMemobox.array();
  grid::MemoPopup popup{box.get(1), box.get(2), edit.column->dataLink, memoMode,
                        CargoOf(*edit.column, cargo::kCaption), box.get(11), box.get(3), box.get(4),
                        box.get(8), box.get(5), Value(), Value(), box.get(12)};
  const bool modal = box.get(5).logicalOr(false), parentModal = box.get(7).logicalOr(false);
  auto parentWindow = rt::gui::AsWindow(box.get(6));
  if (modal) {
    popup.owner = parentModal ? box.get(6) : box.get(10);
  } else {
    popup.icon = box.get(9);
    popup.owner = box.get(10);
  }
  grid.lGetIsActive = true;
  if (!modal && parentWindow) parentWindow->disable();
  services.popMemo(popup);
  if (!modal && parentWindow) parentWindow->enable();
  if (edit.needUnlock) InArea(edit.alias, [] { rt::DbCommit(); });  // committed before the lock goes
  edit.release();
  grid.refreshCurrent();
  rt::SetAppFocus(grid.self());
  grid.lGetIsActive = false;
  if (grid.lJump.logicalOr(false) && rt::Lower(grid.cJumpDir).rfind("down", 0) != 0) grid.kpmJump();
}

std::weak_ptr<kpcCellGet> WeakOf(kpcCellGet& editor) {
  return std::static_pointer_cast<kpcCellGet>(editor.shared_from_this());
}

// A block that runs `step` on the editor while it lives.
Value OnEditor(const std::weak_ptr<kpcCellGet>& editor, std::function<void(kpcCellGet&)> step) {
  return Value(rt::NewBlock([editor, step](rt::ValueList&) {
    if (auto e = editor.lock()) step(*e);
    return Value();
  }));
}

// Where the editor lies: the cell's data area in the grid, its size and the
// current cell's bottom edge in it.
struct CellPlace {
  rt::gui::Point origin;
  int width = 0, rowHeight = 0, bottom = 0;
};

CellPlace PlaceOf(const CellEdit& edit) {
  const rt::GuiCellGroup& data = *edit.column->dataArea;
  const int h = data.rowHeight();
  return {edit.grid->groupOrigin(data), data.currentSize().w, h, data.currentSize().h - edit.grid->rowPos() * h};
}

void AddDropButton(kpcCellGet& editor, const CellEdit& edit, const CellPlace& at) {
  auto button = std::make_shared<rt::GuiPushButton>(
      edit.grid->self(), Value(), rt::gui::Point{at.origin.x + at.width - 17, at.origin.y + at.bottom - 1},
      rt::gui::Size{16, at.rowHeight}, Value(rt::NewArray({Value(rt::NewArray({rt::gui::pp::kFont, "10.Marlett"}))})),
      true);
  button->caption = "6";  // the drop-down arrow of the symbol face
  button->clipSiblings = true;
  button->onActivate = OnEditor(WeakOf(editor), [](kpcCellGet& e) { e.Keyboard(kAltDown); });
  button->create();
  editor.oBttn = Value(button);
}

void AddPickList(kpcCellGet& editor, const CellEdit& edit, const CellPlace& at) {
  const int height = static_cast<int>(edit.listRows * kRowPixels);
  int y = at.bottom - height;
  if (y < 0) y += height + at.rowHeight;  // no room below: over the cell
  auto list = std::make_shared<kpcBrowList>(edit.grid->self(), Value(), rt::gui::Point{at.origin.x, at.origin.y + y},
                                            rt::gui::Size{at.width, height}, Value(), false);
  list->markMode = rt::GuiListBox::kSingle;
  list->vertScroll = true;
  list->horizScroll = false;
  list->tabStop = false;
  list->lClick = SpecElement(edit.spec, 8, false).logicalOr(false);
  list->lWrap = SpecElement(edit.spec, 9, false).logicalOr(false);
  list->create();
  const Value items = SpecElement(edit.spec, 2, Value(rt::NewArray()));
  if (items.isArray())
    for (const Value& item : items.array()->items) list->addItem(item.textOr(""));
  list->onItemSelected = OnEditor(WeakOf(editor), [](kpcCellGet& e) { e.Keyboard(key::kEnter); });
  list->onKillInputFocus = OnEditor(WeakOf(editor), [](kpcCellGet& e) {
    if (!e.lListVisible) return;
    e.lKill = true;
    e.post(event::kKeyboard, key::kEsc);
  });
  editor.oListBox = Value(list);
}

void AddCalendar(kpcCellGet& editor, const CellEdit& edit, const CellPlace& at) {
  int y = at.bottom - kCalendarHeight - 1;                 // one pixel below the cell
  if (y < 0) y += kCalendarHeight + at.rowHeight + 5;    // no room below: four pixels above the cell
  const Value select = OnEditor(WeakOf(editor), [](kpcCellGet& e) { e.Keyboard(key::kEnter); });
  editor.aCalParams = Value(rt::NewArray({at.origin.x, at.origin.y + y, edit.grid->self(), select, Value(),
                                          SpecElement(edit.spec, 2, true), kCalendarSize,
                                          SpecElement(edit.spec, 3, "sky"), false, true, false,
                                          SpecElement(edit.spec, 5, "S"), false}));
  const Value mode = kpSetCoords("llpx");
  CreateCal(editor);
  kpSetCoords(mode);
  // Losing the focus to anything but the editor and the calendar's parts cancels the edit.
  const Value leave = OnEditor(WeakOf(editor), [](kpcCellGet& e) {
    if (!e.lListVisible || !lostFocus(e)) return;
    e.lKill = true;
    e.post(event::kKeyboard, key::kEsc);
  });
  auto cal = editor.oCal.as<kpcCalendar>();
  cal->onKillInputFocus = leave;
  cal->oMo->onKillInputFocus = leave;
}

// The done block: the editor goes, the grid is idle again, Enter jumps on.
Value DoneBlock(const std::weak_ptr<kpcHiBrow>& weakGrid) {
  return Value(rt::NewBlock([weakGrid](rt::ValueList& args) {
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
}

// The in-cell editor over the cell, with its drop-down, given the focus.
void OpenEditor(const CellEdit& edit) {
  kpcHiBrow& grid = *edit.grid;
  const CellPlace at = PlaceOf(edit);
  auto editor = std::make_shared<kpcCellGet>(
      grid.self(), Value(), rt::gui::Point{at.origin.x, at.origin.y + at.bottom - 2},
      rt::gui::Size{edit.dropDown() ? at.width - 16 : at.width, at.rowHeight + 2});
  std::weak_ptr<kpcHiBrow> weakGrid = edit.grid;
  std::weak_ptr<kpcCellGet> weakEditor = editor;
  grid.lGetIsActive = true;
  editor->cPicture = edit.picture;
  editor->lJump = grid.lJump.logicalOr(false);
  editor->ColPos = grid.colPos();
  editor->ColCount = grid.colCount();
  editor->cEuro = edit.cEuro;
  editor->cAlias = edit.alias;
  editor->oBrow = edit.grid;
  editor->dataLink = Value(rt::NewBlock([weakGrid, column = edit.column, weakEditor](rt::ValueList& args) -> Value {
    if (args.empty() || args[0].isNil()) return rt::Eval(column->bGetBlock);
    auto g = weakGrid.lock();
    auto e = weakEditor.lock();
    return g && e ? Value(e->kpUnForm(*g, *column, args[0].textOr(""))) : Value(false);
  }));
  if (edit.dropDown()) AddDropButton(*editor, edit, at);
  if (edit.kind == "LIST") AddPickList(*editor, edit, at);
  if (edit.kind == "CAL") AddCalendar(*editor, edit, at);
  grid.onLbDown = PostTo(weakEditor, key::kEsc);  // a press on the grid cancels the edit
  editor->bDone = DoneBlock(weakGrid);
  editor->onKillInputFocus = Value(rt::NewBlock([weakGrid, weakEditor, alias = edit.alias](rt::ValueList&) {
    auto g = weakGrid.lock();
    auto e = weakEditor.lock();
    if (g && e) g->kpmKillFocus(e, e->lNeedUnlock, alias);
    return Value();
  }));
  editor->Create(CargoOf(*edit.column, cargo::kLength).intOr(0), edit.type);
  editor->lActive = true;
  editor->lNeedUnlock = edit.needUnlock;
  editor->lockedRecord = edit.locked;
  grid.oActvGet = Value(editor);
  editor->SetData();
  if (edit.dropDown()) {
    editor->lUseList = edit.kind == "LIST";
    editor->lUseCal = edit.kind == "CAL";
    editor->lAutoOpen = SpecElement(edit.spec, 4, false).logicalOr(false);
    if (editor->lUseList) {
      editor->aItems = SpecElement(edit.spec, 2, Value(rt::NewArray()));
      editor->lIseek = SpecElement(edit.spec, 5, false).logicalOr(false);
    }
    editor->lEscList = SpecElement(edit.spec, 6, false).logicalOr(false);
    editor->lOpenOnEmpty = SpecElement(edit.spec, 7, false).logicalOr(false);
  }
  if (editor->lIseek) {
    editor->oListBox.as<kpcBrowList>()->onKeyboard = Value(rt::NewBlock([weakEditor](rt::ValueList& args) {
      if (auto e = weakEditor.lock(); e && !args.empty()) kpmListKeys(*e, rt::gui::WholeKey(args[0]), e->lIsrch);
      return Value();
    }));
    editor->lIsrch = rt::AllTrim(editor->buffer()).empty();
  }
  const std::string type = rt::Upper(edit.type);
  if (edit.picture.find('K') != std::string::npos && (type == "C" || type == "D")) {
    const int shown = static_cast<int>(rt::AllTrim(rt::Transform(Value(editor->buffer()), edit.picture)).size());
    editor->setMarked(rt::NewArray({1, shown + 1}));
  }
  rt::SetAppFocus(Value(editor));
  if (edit.dropDown() && editor->lAutoOpen && (!editor->lOpenOnEmpty || rt::Empty(editor->currentVal())))
    editor->post(event::kKeyboard, kAltDown);
}

}  // namespace

kpcHiBrow& kpcHiBrow::kpmEditCell(bool lShared, const std::string& cEuro) {
  auto column = ColumnAt(*this, colPos());
  if (!column) return *this;
  CellEdit edit = Prepare(*this, column, cEuro);
  if (edit.picture.find("@R") != std::string::npos) rt::Set(rt::set::kInsert, true);
  if (lGetIsActive) return *this;
  long lastRec = 0;
  InArea(edit.alias, [&] { lastRec = rt::LastRec(); });
  if (lastRec == 0) {
    rt::Tone(750, 1);
    return *this;
  }
  bool allowed = lEdit.logicalOr(false);
  if (allowed && CargoOf(*column, cargo::kEditable).logicalOr(false)) {
    const Value editBlock = CargoOf(*column, cargo::kEditBlock);
    if (editBlock.isBlock()) {
      rt::Eval(editBlock, Value(column), self());
      return *this;
    }
    if (edit.type == "M" && aMemobox.isNil()) return *this;
    if (lShared) {
      InArea(edit.alias, [&] {
        edit.needUnlock = rt::DbRLock();
        edit.locked = rt::RecNo();
      });
      if (!edit.needUnlock) {
        allowed = false;
        grid::CurrentServices().note("Cannot lock record", oMsgBoxOwner);
      }
    }
  } else if (allowed) {  // a read-only column of an editable grid: on to the next cell
    allowed = false;
    const std::string dir = rt::Lower(cJumpDir);
    const bool across = std::string("down_downx").find(dir) == std::string::npos;
    if (lJump.logicalOr(false) && across && colPos() != colCount()) {
      kpmJump();
      refreshCurrent();
      post(event::kKeyboard, key::kEnter);  // the cell reached is selected in turn
    } else {
      refreshCurrent();
    }
  }
  if (!allowed && !IsMemo(edit.type)) return *this;
  const Value when = CargoOf(*column, cargo::kWhen);
  if (when.isBlock() && !rt::Eval(when, Value(column), self()).logicalOr(true)) {
    edit.release();
    if (lJump.logicalOr(false)) {
      kpmJump();
      refreshCurrent();
    }
    return *this;
  }
  refreshCurrent();
  if (IsMemo(edit.type)) {
    OpenMemo(edit, allowed ? "edit" : "view");
  } else {
    OpenEditor(edit);
  }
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
  if (oGet->lUseCal && (is(oGet->oBttn) || !lostFocus(*oGet))) return;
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
