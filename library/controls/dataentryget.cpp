/*
 * Works out a field's place, colours and pick list arguments before the edit is constructed;
 * create() then starts the engine and makes the list with its arrow button. A key passes through
 * keyboard(), which tries hot keys, the drop-down, Esc, the ring and last the editing engine, and
 * ends in finishKey(). The list and the arrow button answer the field mainly by sending it keys,
 * so choosing and closing share that path. The flags lListVisible, lAutoClosed, lEscList and
 * arrowClosedList_ remember how the drop-down closed and decide whether the next focus or Alt+Down
 * opens it again.
 */
#include "library/controls/dataentryget.h"

#include <utility>

#include "library/controls/factory.h"
#include "library/controls/fieldcalendar.h"
#include "library/controls/fieldlist.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"

namespace {

using rt::Value;
namespace key = rt::gui::key;

constexpr double kFieldPixelsHigh = 20;
constexpr int kAltDown = key::kAlt + key::kDown;
constexpr int kButtonPixels = 16;  // the arrow button's strip at the field's right
constexpr double kScrollBarColumns = 1.8;

// True when the press that closed a list (its close slot's `args`) fell on `button`.
bool ClosedByPressOn(const rt::ValueList& args, const Value& button) {
  // The null test below keeps a missing window from matching a missing button.
  const rt::gui::WindowPtr pressed = args.empty() ? nullptr : rt::gui::AsWindow(args[0]);
  return pressed != nullptr && pressed == rt::gui::AsWindow(button);
}

// The keys the open list hands to its field, which closes it for them
// (Esc, PgDn) or goes on along the ring with its text (Tab, Shift+Tab).
bool IsFieldKeyInList(int code) {
  return code == key::kEsc || code == key::kPgDn || code == key::kTab || code == key::kShiftTab;
}

// Rows of the list for each item: fewer items, more room each.
double ListRowFactor(std::size_t items) { return items < 4 ? 0.91 : items < 8 ? 0.86 : 0.76; }

// Zero counts as not given in the pixel modes only; on the grid it is a real position and just nil
// takes the default.
bool IsEmptyArg(const Value& v) { return v.isNil() || (v.isNumber() && v.num() == 0); }

// The pick list's arguments for a field at `grid`, or nothing without items.
std::optional<ListBoxArgs> PickListArgs(const DEgetArgs& a, const GridRect& grid, const Placement& place) {
  const std::size_t items = a.aPicklist.isArray() ? a.aPicklist.array()->size() : 0;
  if (items == 0) return std::nullopt;
  const std::string coords = a.oDlg ? a.oDlg->cCoords : "rc";
  const bool pixels = IsPixelMode(coords);
  // Rows are items times the factor, held between 2 and 10: 3 items give 2.73, 1 item gives 0.91
  // and is raised to 2, 20 items give 15.2 and are cut to 10.
  const double fitted = std::max(std::min(items * ListRowFactor(items), 10.0), 2.0);
  const auto given = [pixels](const Value& v) { return pixels ? !IsEmptyArg(v) : !v.isNil(); };
  ListBoxArgs list;
  list.nRowHt = given(a.nListHt) ? a.nListHt.num() / (pixels ? kRowPixels : 1) : fitted;
  list.nCol = given(a.nListCol) ? a.nListCol.num() / (pixels ? kColumnPixels : 1) : grid.col;
  double width = given(a.nListWd) ? a.nListWd.num() / (pixels ? kColumnPixels : 1) : grid.colWd;
  if (!given(a.nListRow)) {
    list.nRow = grid.row + 1;
  } else if (!pixels) {
    list.nRow = a.nListRow.num();
  } else if (coords.find("ulpx") != std::string::npos) {
    list.nRow = a.nListRow.num() / kRowPixels + 1;
  } else {
    // The given y is the list's lower edge, measured up from the parent's bottom. Taking it from
    // the parent's height turns it round, and taking off the list's rows leads to the top row, so
    // nRowHt must be set before this.
    list.nRow = (place.parentHeight() - a.nListRow.num()) / kRowPixels - list.nRowHt.num() + 1;
  }
  // 13 items need 9.88 rows and fit; 14 need 10.64, are cut to 10 and scroll. The list is then
  // widened so that the bar does not take room from the text.
  const bool scrolls = list.nRowHt.num() < items * ListRowFactor(items);
  if (scrolls) width += kScrollBarColumns;
  list.nColWd = width;
  list.aArray = a.aPicklist;
  list.cMode = "s";
  list.oParent = place.parent();
  list.lVscroll = scrolls;
  list.cCompname = a.cCompname;
  list.lVisible = false;
  list.lAdjHt = a.lAdjHt;
  list.lWrap = a.lWrap;
  list.lClick = a.lClick;
  list.lOvdPx = true;
  list.lPopup = true;  // over the window's edges and every other window
  return list;
}

// The field's place on the grid: its row, first column, row height and width.
GridRect FieldGrid(const DEgetArgs& a, const Placement& place) {
  const std::string coords = a.oDlg ? a.oDlg->cCoords : "rc";
  const bool pixels = IsPixelMode(coords);
  // kpCalcWd() answers in columns, so the default is scaled to pixels for kpPx2rc() below; a given
  // nColWd is already in the window's unit.
  const double width = a.nColWd.isNil() ? kpCalcWd(a.nChars) * (pixels ? kColumnPixels : 1) : a.nColWd.num();
  if (!pixels) return {a.nRow, a.nCol, 1, width};
  return kpPx2rc(coords, place.parentHeight(), a.nRow, a.nCol, kFieldPixelsHigh, width);
}

// viewColours must be a pair with the foreground first, which is what ColourPair() returns.
Value CreationParams(const DEgetArgs& a, const Value& viewColours) {
  auto pair = [](int id, const Value& v) { return Value(rt::NewArray({id, v})); };
  return rt::NewArray({pair(rt::gui::pp::kFont, a.cCompname.isNil() ? kpSetFont() : a.cCompname),
                       pair(rt::gui::pp::kDisabledBackground, viewColours.array()->get(2)),
                       pair(rt::gui::pp::kForeground, viewColours.array()->get(1))});
}

}  // namespace

// Members are initialised in the order they are declared, and later ones read earlier ones: grid
// needs place, rect needs both, list needs grid. Keep that order when adding a member.
struct kpcDEget::Built {
  Placement place;
  GridRect grid;
  PixelRect rect;
  Value viewColours;

  std::optional<ListBoxArgs> list;

  explicit Built(const DEgetArgs& a)
      : place(a.oParent, Value(true)),
        grid(FieldGrid(a, place)),
        rect(place.rect(grid.row, grid.col, grid.rowHt, grid.colWd)),
        viewColours(ColourPair(a.aViewClr, kViewBackground, true)),
        list(PickListArgs(a, grid, place)) {
    // Only the pixel rectangle grows. The grid keeps the text's width, which aRCC and the list's
    // default width are taken from.
    if (list) rect.width += kButtonPixels;  // the text keeps its width beside the button
  }
};

// Delegating lets Built be worked out once, ahead of the base constructor that needs its results.
kpcDEget::kpcDEget(const DEgetArgs& a) : kpcDEget(a, Built(a)) {}

kpcDEget::kpcDEget(const DEgetArgs& a, const Built& b)
    : EntryFieldMouse(b.place.parent(), Value(), b.rect.pos(), b.rect.size(), CreationParams(a, b.viewColours),
                 a.lVisible.logicalOr(true)) {
  dataLink = a.bDataLink;
  editable = a.lEdit.logicalOr(false);
  tabStop = false;
  autoTab = false;
  autoKeyboard = false;
  validate = a.bValid;
  clipSiblings = clipChildren = true;
  cPicture = a.cPicture.textOr("");
  aViewClr = b.viewColours;
  aEdtClr = ColourPair(a.aEdtClr, kEntryBackground, false);
  aHiLiteClr = ColourPair(a.aHiLiteClr, kEntryBackground, false);
  // Row, first column and last column, the last one included: column 5 with width 10 gives 5 and
  // 14. bringIntoView() hands this to the scroll area.
  aRCC = rt::NewArray({b.grid.row, b.grid.col, b.grid.colWd + b.grid.col - 1});
  aHotKeys = rt::NewArray();
  bValid = a.bValid;
  bWhen = a.bWhen;
  lAutoOpen = a.lAutoOpen.logicalOr(true);
  lIseek = a.lIseek.logicalOr(false);
  // The list waits for create() because its slots take weak_from_this(), which is empty while the
  // constructor runs.
  listArgs_ = b.list;
  // The field's own setting wins over the window's; with neither, auto-tab is off.
  lAutoTab = a.lAutoTab.logicalOr(a.oDlg && a.oDlg->lAutoTab);
  if (a.oDlg) {
    cEuro = a.oDlg->cEuro;
    oParentDlg = a.oDlg;
  }
  programClicksFirst(true);
}

void kpcDEget::released() {
  clearMembers();
  aEdtClr = aHiLiteClr = aViewClr = Value();
  EntryFieldMouse::released();
}

std::shared_ptr<kpcDEwin> kpcDEget::parentDlg() const {
  return std::dynamic_pointer_cast<kpcDEwin>(oParentDlg.lock());
}

// The order matters: the engine starts before kpcGetUtil::create(), its buffer is shown after
// that, and the pick list comes later still because the arrow button is placed by the edit's
// current size.
bool kpcDEget::create() {
  if (!dataLink.isBlock()) return false;
  // Only the type of the value is looked at here; its text comes from the engine's buffer.
  if (rt::Eval(dataLink).isNumber()) align = kRight;
  autoKeyboard = false;
  startEngine(controls::FieldEditor::Kind::DataEntry);
  editor->cOriginal = std::string(1, ' ');
  if (!kpcGetUtil::create()) return false;
  SetEditBuffer(Get->buffer());
  if (listArgs_) makePickList();
  configure();
  return true;
}

// The slots hold the field weakly. The field owns the list through oListBox, so a strong capture
// would keep both alive in a circle; once the field has gone a slot does nothing.
void kpcDEget::makePickList() {
  std::weak_ptr<rt::Object> weakSelf = weak_from_this();
  auto withField = [weakSelf](auto act) {
    return Value(rt::NewBlock([weakSelf, act](rt::ValueList& args) {
      if (auto field = std::dynamic_pointer_cast<kpcDEget>(weakSelf.lock())) act(*field, args);
      return Value();
    }));
  };
  auto list = kpListBox(*listArgs_);
  aItems = listArgs_->aArray;
  listArgs_.reset();
  // A choice becomes an Enter key, so dropDownKey() copies the item, closes the list and moves on
  // in one place.
  list->onItemSelected = withField([](kpcDEget& f, rt::ValueList&) {
    if (f.lListVisible) f.keyboard(Value(key::kEnter));  // not again for a double click's second click
  });
  list->onClose = withField([](kpcDEget& f, rt::ValueList& args) {
    // A press outside closed it: as Esc, without a choice, and the field
    // does not open it again when the focus comes back.
    f.lEscList = true;
    f.lListVisible = false;
    f.arrowClosedList_ = ClosedByPressOn(args, f.oBttn);
  });
  list->onKillInputFocus = withField([](kpcDEget& f, rt::ValueList&) {
    // The focus went on from the list, not back to its field (a choice taken
    // with Enter moves to the next field): the field shows no marking, as
    // when it loses the focus itself.
    if (!f.hasInputFocus()) f.setFirstChar(1);
    if (!f.lListVisible) return;  // closed already (Esc, Enter): it did not close itself
    if (auto box = f.oListBox.as<kpcListBox>()) box->hide();
    f.lListVisible = false;
    // Remembered for the arrow button: a press on it first takes the focus from the list, which
    // hides, and then sends Alt+Down. dropDown() sees this flag and, if the field holds text,
    // takes the focus back instead of opening the list again.
    f.lAutoClosed = true;
  });
  list->onKeyboard = withField([](kpcDEget& f, rt::ValueList& args) {
    f.restartTimer();
    if (args.empty()) return;
    const int code = rt::gui::WholeKey(args[0]);
    // Enter is not among these keys, since a choice comes back through onItemSelected.
    if (IsFieldKeyInList(code)) {
      f.keyboard(Value(code));
    } else if (f.lIseek) {
      kpmListKeys(f, code, f.lIsrch);
    }
  });
  oListBox = Value(list);
  lUseList = true;

  PshBtnArgs arrow;
  arrow.nRow = 1.2;
  // Puts the button in the strip that Built added: an edit 116 pixels wide gives 100 /
  // kColumnPixels + 0.6.
  arrow.nCol = (currentSize().w - kButtonPixels) / kColumnPixels + 0.6;
  arrow.nColWd = 1.6;
  arrow.oParent = self();
  // Shows as a symbol only in the Marlett font chosen below; in a text font this character is the
  // digit 6.
  arrow.xCap = std::string(1, static_cast<char>(54));
  arrow.bAct = withField([](kpcDEget& f, rt::ValueList&) { f.keyboard(Value(kAltDown)); });
  arrow.lTabStop = false;
  arrow.cCompname = "10.Marlett";
  arrow.nBtnHt = kButtonPixels;
  arrow.lOvdPx = true;
  oBttn = Value(kpPshBtn(arrow));
}

void kpcDEget::configure() {
  GuiSle::configure();
  recreateButton();
  // Changing editable does not recolour the field by itself; this call brings the colours into
  // line with it.
  ShowColours(*this, editable ? aEdtClr : aViewClr, !editable);
}

Value kpcDEget::setData(const Value& uData) {
  if (!hasEngine()) return self();
  editor->setData(uData);
  SetEditBuffer(Get->buffer());
  // The text now comes from the program and not from typing, so it does not count as a change.
  setChanged(false);
  // The caret's marking shows on the focused field only (a refresh reaches them all).
  if (hasInputFocus()) setMarked(rt::NewArray({editor->marked.start, editor->marked.end}));
  return self();
}

Value kpcDEget::getData() {
  if (!hasEngine()) return Value();
  return rt::Eval(dataLink, currentVal());
}

// ---- Keys ----

void kpcDEget::keyboard(const Value& keyValue) {
  auto win = parentDlg();
  if (!win || !hasEngine()) return;
  const int nKey = rt::gui::WholeKey(keyValue);
  // The mouse may have moved the caret or the marking since the last key, so the engine takes them
  // from the edit before any key acts on them.
  editor->marked = queryMarking();
  if (win->cMode == "view") {
    rt::SetAppFocus(win->self());
    return;
  }
  if (!editable) {
    focusBackToActive();
    return;
  }
  // A matching hot key ends the handling: protocolKey() is not run and moveOn stays false.
  // finishKey() still runs, so text changed by the hot key is shown.
  const bool moveOn = !runHotKeys(nKey) && protocolKey(nKey);
  finishKey(moveOn);
}

bool kpcDEget::protocolKey(int nKey) {
  // The drop-down comes first so that Esc on an open list closes just the list and does not cancel
  // the window, and so that Enter can come back as the key that moves on.
  if (lUseList) nKey = dropDownKey(nKey);
  if (nKey == 0) return false;
  if (nKey == key::kEsc) {
    // The colours and list flags are put back before the window gets to handle the cancel.
    leave();
    postToWindow(key::kEsc);
    return false;
  }
  if (ringKey(nKey)) return false;
  const controls::FieldEditor::Outcome outcome = editKey(nKey);
  if (outcome.insertToggled) runInsKey();
  return outcome.postTab;
}

int kpcDEget::dropDownKey(int nKey) {
  if (nKey == kAltDown) {
    // Asked before press(), which makes this field the active one when it succeeds. Coming from
    // another field, the press must first pass that field's valid block and this one's when block;
    // otherwise the key is dropped.
    const bool fromThisField = isActive();
    if (!fromThisField && press(editable, 0) != Press::Moved) return 0;
    dropDown(fromThisField);
    // Opening by hand cancels an earlier Esc, so the field may open its list on focus again.
    lEscList = false;
    return 0;
  }
  if (!lListVisible) return nKey;
  switch (nKey) {
    case key::kEsc:
      lEscList = true;
      closeDropDown();
      // A search begins only on an empty field, so Esc drops what was typed for it and leaves the
      // field empty again.
      if (oListBox.isObject() && lIseek && lIsrch) setData(Value(""));
      rt::SetAppFocus(self());
      return 0;
    case key::kEnter: {
      if (auto list = oListBox.as<kpcListBox>()) {
        // With no item chosen this is 0 and the field keeps its text.
        const int chosen = list->editBuffer().isArray() ? list->editBuffer().array()->get(1).intOr(0) : 0;
        if (chosen > 0) ShowListText(*this, list->getItem(chosen));
      } else if (auto calendar = oCal.as<kpcCalendar>()) {
        editor->setData(Value(calendar->dDate));
      }
      closeDropDown();
      auto win = parentDlg();
      // Goes on with a key that the ring can take as forward: Enter where lEnterOn is set,
      // otherwise Tab.
      return win && !win->lEnterOn ? key::kTab : key::kEnter;
    }
    case key::kPgDn:
    case key::kTab:
    case key::kShiftTab: closeDropDown(); return nKey;
    default: return nKey;
  }
}

void kpcDEget::dropDown(bool fromThisField) {
  const bool list = oListBox.isObject();
  if (!list && !hasCalendar()) return;
  // The empty case is tested before lAutoClosed, so an empty field opens its drop-down even when
  // it has just closed itself.
  if (list ? rt::AllTrim(Get->buffer()).empty() : rt::Empty(currentVal())) {
    list ? openlist(*this, 1) : openCal(*this, Value(true));
  } else if (lAutoClosed && fromThisField) {
    // Used up by one Alt+Down; the next one opens the drop-down.
    lAutoClosed = false;
    rt::SetAppFocus(self());
  } else {
    list ? openListOnText() : openCal(*this, currentVal());
  }
}

// Compares trimmed text without regard to case: "be" over Athens, Bonn, Berlin stops at item 3.
// Without a match the list opens on item 1.
void kpcDEget::openListOnText() {
  const std::string typed = rt::Upper(rt::AllTrim(Get->buffer()));
  int at = 1;
  if (auto list = oListBox.as<kpcListBox>()) {
    for (int n = 1; n <= list->numItems(); ++n) {
      if (rt::Upper(rt::AllTrim(list->getItem(n))).rfind(typed, 0) == 0) {
        at = n;
        break;
      }
    }
  }
  openlist(*this, at);
}

void kpcDEget::closeDropDown() {
  if (auto list = oListBox.as<kpcListBox>()) {
    list->hide();
  } else {
    closecal(*this);
  }
  lListVisible = false;
}

void kpcDEget::finishKey(bool moveOn) {
  showEngine();
  auto win = parentDlg();
  // Posted rather than handled here, so the move arrives as a key of its own, with validation,
  // after this key is finished.
  if (moveOn && win) post(rt::gui::event::kKeyboard, win->lEnterOn ? key::kEnter : key::kTab);
  restartTimer();
}

bool kpcDEget::readyToLeave() {
  // Answering false makes ringKey() consume the key, so the focus stays until the date is
  // completed or blanked.
  if (Get->type() == 'D' && !kpOkDate(Get->buffer())) return false;
  Get->ToDecPos();
  return true;
}

// May run twice for one departure, before a posted key and again when the focus goes, so it must
// stay harmless to repeat.
void kpcDEget::leave() {
  lEscList = false;
  lAutoClosed = false;
  if (editable) ShowColours(*this, aEdtClr, false);
}

// ---- Focus ----

bool kpcDEget::ReceiveFocus(double nKey) { return receiveFocus(nKey) != Arrival::Refused; }

DataEntryMember::Arrival kpcDEget::arrive(double nKey, const Value&) {
  // Ignored ends the search in receiveFocus(), while Refused sends it on to the next field.
  if (inViewMode()) return Arrival::Ignored;
  if (!whenAllows(nKey)) return Arrival::Refused;
  rt::SetAppFocus(self());
  return Arrival::Taken;
}

void kpcDEget::setInputFocus() {
  // focusGained() must come first: it makes this the active field, which the Alt+Down below relies
  // on to count as coming from this field.
  if (!hasEngine() || !focusGained(editable, aHiLiteClr) || !placeCaretOnFocus()) return;
  // Read and cleared in one step, so one press on the arrow acts once.
  if (std::exchange(arrowClosedList_, false)) {
    // The arrow acts as when the list lost the focus to it: an empty field's
    // list opens again, any other stays shut.
    lAutoClosed = true;
    keyboard(Value(kAltDown));
    return;
  }
  if (oListBox.isObject()) {
    // Worked out afresh on each focus, so an earlier search does not carry over to a field that
    // now holds text.
    lIsrch = lUseList && lAutoOpen && !lEscList && rt::AllTrim(Get->buffer()).empty();
    if (lIsrch) openlist(*this, 1);
  } else if (hasCalendar()) {
    lAutoClosed = false;
    if (lUseList && lAutoOpen && !lEscList && rt::Empty(currentVal())) openCal(*this, Value(true));
  }
}

void kpcDEget::killInputFocus() {
  if (!hasEngine()) return;
  leave();
  // A field without the focus shows no marking (the native edit would keep it)
  // and its text from the first character, however far the caret went.
  setFirstChar(1);
}

// ---- Mouse ----

void kpcDEget::takeLeftPress(rt::gui::Point pos) {
  // The focus moves before the click reaches the edit, and a refused press is not passed on, so
  // the caret stays out of a field that may not be entered.
  switch (press(editable, 0)) {
    case Press::InViewMode: rt::SetAppFocus(self()); break;
    case Press::Moved:
      lFromMse = true;
      defaultClick(pos);
      break;
    case Press::OnActive: defaultClick(pos); break;
    case Press::Refused: break;
  }
}

void kpcDEget::takeRightPress() {
  if (press(editable, 0) == Press::InViewMode) rt::SetAppFocus(self());
}

kpcDEgetPtr kpDEget(const DEgetArgs& args) {
  // The shared pointer must exist before create(), which hands out weak references to the field.
  auto field = std::make_shared<kpcDEget>(args);
  field->create();
  return field;
}
