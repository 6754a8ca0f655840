/*
 * Runs a one-line entry field, with an optional drop-down list or calendar, between its edit
 * engine and the window that owns it. The constructor turns the arguments into geometry and
 * settings, and create then starts the engine, realises the control and adds the list. A key
 * passes the hot keys, then an open list, then the field keys, and only what none of them takes
 * reaches the base class. The list lives in its own window and answers through callbacks, so flags
 * such as lListVisible, lEscList and lAutoClosed tell the focus and key handlers how it was last
 * closed.
 */
#include "library/controls/xget.h"

#include <algorithm>

#include "library/controls/dataentryprotocol.h"
#include "library/controls/eventwaits.h"
#include "library/controls/factory.h"
#include "library/controls/fieldcalendar.h"
#include "library/controls/fieldlist.h"
#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/listbox.h"
#include "library/controls/pushbuttons.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/compare.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"

namespace {

using rt::Value;
namespace key = rt::gui::key;

constexpr int kAltDown = key::kAlt + key::kDown;
constexpr double kArrowWidth = 16;  // the arrow button's pixels, added to the field's width

bool IsLeavingKey(double nKey) {
  return nKey == key::kEnter || nKey == key::kPgDn || nKey == key::kDown || nKey == key::kUp;
}

// A block that runs `action` with its first argument on the field while it is alive.
template <class F>
Value FieldBlock(kpcXget& field, F action) {
  // The field keeps the button and the list, and they keep these blocks, so a strong pointer here
  // would be a cycle that never frees. Once the field is gone the block does nothing and returns
  // NIL. The field must already be held by a shared_ptr, which rules out calling this from the
  // constructor.
  std::weak_ptr<kpcXget> weak = std::static_pointer_cast<kpcXget>(field.shared_from_this());
  return rt::NewBlock([weak, action](rt::ValueList& args) {
    if (auto f = weak.lock()) action(*f, args.empty() ? Value() : args[0]);
    return Value();
  });
}

}  // namespace

// Where the field and its list lie, from the arguments (kpXget steps 1 to 7).
struct kpcXget::Built {
  Placement place;
  GridRect grid;
  PixelRect rect;
  double listHt = 0, listCol = 0, listWd = 0, listRow = 0;
  double fullList = 0;  // the rows all items take
  Value actvClr, hiLiteClr;

  explicit Built(const XgetArgs& a) : place(a.oParent, a.lOvdPx) {
    const double items = a.aList.isArray() ? static_cast<double>(a.aList.array()->size()) : 0;
    // Rows per item shrink as the list grows: 3 items take 2.73 rows, 10 take 7.6 and 20 take
    // 15.2. The default height is then held between 2 and 10 rows, while fullList keeps the uncut
    // figure so that makeList can tell whether a scroll bar is needed.
    const double factor = items < 4 ? 0.91 : items < 8 ? 0.86 : 0.76;
    fullList = items * factor;
    const double rowsOfItems = std::max(std::min(fullList, 10.0), 2.0);
    const bool pixels = place.pixelMode();
    const double width = a.nColWd.isNil() ? kpCalcWd(a.nChars) * (pixels ? kColumnPixels : 1) : a.nColWd.num();
    grid = pixels ? place.grid(a.nRow, a.nCol, kRowPixels, width) : GridRect{a.nRow, a.nCol, 1, width};
    const double scaleRow = pixels ? kRowPixels : 1, scaleCol = pixels ? kColumnPixels : 1;
    listHt = a.nListHt.isNil() ? rowsOfItems : a.nListHt.num() / scaleRow;
    listCol = a.nListCol.isNil() ? grid.col : a.nListCol.num() / scaleCol;
    listWd = a.nListWd.isNil() ? grid.colWd : a.nListWd.num() / scaleCol;
    // In pixel mode the row depends on where kpSetCoords counts from. With "ulpx", an nListRow of
    // 5 rows' worth of pixels gives row 6. Otherwise it is measured up from the parent's bottom to
    // the list's lower edge: in a parent 20 rows high with a 4-row list, the same value gives 20 -
    // 5 - 4 + 1 = 12. listHt must therefore be set before this.
    if (a.nListRow.isNil())
      listRow = grid.row + 1;
    else if (!pixels)
      listRow = a.nListRow.num();
    else if (kpSetCoords().textOr("").find("ulpx") != std::string::npos)
      listRow = a.nListRow.num() / kRowPixels + 1;
    else
      listRow = (place.parentHeight() - a.nListRow.num()) / kRowPixels - listHt + 1;
    rect = kpRc2px(grid.row, grid.col, grid.rowHt, grid.colWd, place.parentHeight());
    actvClr = ColourPair(a.aActvClr, kEntryBackground, false);
    hiLiteClr = ColourPair(a.aHiLiteClr, kEntryBackground, false);
  }
};

namespace {

Value CreationParams(const XgetArgs& a, const Value& actv) {
  auto pair = [](int id, const Value& v) { return Value(rt::NewArray({id, v})); };
  return rt::NewArray({pair(rt::gui::pp::kFont, a.cCompname.isNil() ? kpSetFont() : a.cCompname),
                       pair(rt::gui::pp::kDisabledBackground, kViewBackground),
                       pair(rt::gui::pp::kForeground, actv.array()->get(1)),
                       pair(rt::gui::pp::kBackground, actv.array()->get(2))});
}

}  // namespace

// The temporary Built lives until the delegated constructor has finished, so the base class and
// the body read the same geometry.
kpcXget::kpcXget(const XgetArgs& a) : kpcXget(a, Built(a)) {}

kpcXget::kpcXget(const XgetArgs& a, const Built& b)
    : EntryFieldMouse(b.place.parent(), Value(), b.rect.pos(), b.rect.size(), CreationParams(a, b.actvClr),
                 a.lVisible.logicalOr(true)) {
  group = a.nGroup.intOr(4);
  dataLink = a.bDataLink;
  editable = a.lEdit.logicalOr(true);
  tabStop = a.lTabStop.logicalOr(true);
  autoTab = false;
  autoKeyboard = false;
  validate = a.bValid;
  clipSiblings = clipChildren = true;
  cPicture = a.cPicture.textOr("");
  aActvClr = b.actvClr;
  aHiLiteClr = b.hiLiteClr;
  // The last column is inclusive: column 5 with a width of 10 ends at 14.
  aRCC = rt::NewArray({b.grid.row, b.grid.col, b.grid.col + b.grid.colWd - 1});
  aHotKeys = rt::NewArray();
  bInsKey = a.bInsKey;
  bValid = a.bValid;
  bWhen = a.bWhen;
  lAutoTab = a.lAutoTab.logicalOr(false);
  lAutoOpen = a.lAutoOpen.logicalOr(true);
  lEnterOn = a.lEnterOn.logicalOr(true);
  lIseek = a.lIseek.logicalOr(false);
  cEuro = a.cEuro.textOr(" ");
  if (a.oDlg.isObject()) oParentDlg = a.oDlg.object();
  programClicksFirst(true);
}

bool kpcXget::create(const XgetArgs& a) {
  if (!dataLink.isBlock()) return false;
  // Evaluated with no argument, the data link reads the value; getData passes one to store it. The
  // alignment has to be chosen before the base create realises the control.
  if (rt::Eval(dataLink).isNumber()) align = kRight;
  autoKeyboard = false;
  startEngine(controls::FieldEditor::Kind::FreeStanding);
  // editor and Get are used from here on, so startEngine has to come first. The text goes into the
  // edit buffer only after the base create has succeeded.
  editor->cOriginal = Get->buffer();
  if (!kpcGetUtil::create()) return false;
  SetEditBuffer(Get->buffer());
  if (a.aList.isArray() && !a.aList.array()->empty()) makeList(a, Built(a));
  return true;
}

void kpcXget::makeList(const XgetArgs& a, const Built& b) {
  // The width is read before the field is widened, so the button lands in the added strip and not
  // over the text. The button is placed in grid units even in pixel mode, because lOvdPx is set.
  const rt::gui::Size size = currentSize();
  setSize({size.w + static_cast<int>(kArrowWidth), size.h});
  oBttn = Value(kpPshBtn({.nRow = 1.2, .nCol = size.w / kColumnPixels + 0.6, .nColWd = 1.6, .oParent = self(),
                          .xCap = "6", .bAct = FieldBlock(*this, [](kpcXget& f, const Value&) {
                            // A click is sent as Alt+Down, so the button and the key share one
                            // path, including the hot keys and the editable test.
                            f.keyboard(Value(kAltDown));
                          }),
                          .lTabStop = false, .cCompname = "10.Marlett", .nBtnHt = kArrowWidth,
                          .lOvdPx = true}));
  // Twenty items need 15.2 rows but get 10 by default, so the list scrolls and is made 1.8 columns
  // wider for the bar. Ten items need 7.6, get 7.6 and do not scroll.
  const bool scrolls = b.listHt < b.fullList;
  auto list = kpListBox({.nRow = b.listRow, .nCol = b.listCol, .aArray = a.aList, .cMode = "s",
                         .oParent = b.place.parent(), .nRowHt = b.listHt,
                         .nColWd = b.listWd + (scrolls ? 1.8 : 0), .lVscroll = scrolls, .lHscroll = false,
                         .cCompname = a.cCompname, .lVisible = false, .lAdjHt = a.lAdjHt,
                         .lWrap = a.lWrap, .lClick = a.lClick, .lOvdPx = true, .lPopup = true});
  // A choice is replayed as Enter, so listKey copies the marked item, closes the list and lets the
  // field validate as if Enter had been typed.
  list->onItemSelected = FieldBlock(*this, [](kpcXget& f, const Value&) {
    if (f.lListVisible) f.keyboard(Value(key::kEnter));  // not again for a double click's second click
  });
  list->onClose = FieldBlock(*this, [](kpcXget& f, const Value&) {
    f.lEscList = true;  // closed by a press outside: the focus coming back leaves it closed
    f.lListVisible = false;
  });
  list->onKeyboard = FieldBlock(*this, [](kpcXget& f, const Value& pressed) {
    const int nKey = rt::gui::WholeKey(pressed);
    if (nKey == key::kEsc) {
      f.lEscList = true;  // the focus-in that follows leaves it closed
      // The list is marked closed before the focus moves, so the kill-focus block below returns
      // early and does not set lAutoClosed.
      f.closeList();
      if (f.lIseek && f.lIsrch) f.setData(Value(""));
      rt::SetAppFocus(f.self());
      kpMtQ();
    } else if (nKey == key::kTab || nKey == key::kShiftTab) {
      kpMtQ();
    } else if (f.lIseek) {
      kpmListKeys(f, nKey, f.lIsrch);
    }
  });
  list->onKillInputFocus = FieldBlock(*this, [](kpcXget& f, const Value&) {
    if (!f.lListVisible) return;  // closed already, by a key or a choice
    f.closeList();
    // Remembers that losing the focus closed the list. Pressing the arrow button while the list is
    // open does this first, and dropDown then reads the flag so that the same press does not open
    // the list again.
    f.lAutoClosed = true;
  });
  oListBox = Value(list);
  lUseList = true;
  aItems = a.aList;
}

// ---- Data ----

Value kpcXget::setData(const Value& uData, const Value& source) {
  if (!hasEngine()) return self();
  editor->setData(uData, !rt::Empty(source));
  showEngine();
  return self();
}

Value kpcXget::getData() {
  if (!hasEngine()) return Value();
  const Value value = currentVal();
  // The value is taken before the link runs, so the caller gets what was typed and not what the
  // block returns.
  rt::Eval(dataLink, value);
  return value;
}

void kpcXget::hide() {
  if (auto button = oBttn.as<rt::gui::Window>()) button->hide();
  kpcGetUtil::hide();
}

void kpcXget::show() {
  if (auto button = oBttn.as<rt::gui::Window>()) button->show();
  kpcGetUtil::show();
}

// ---- Keys ----

void kpcXget::keyboard(const Value& keyValue) {
  if (!hasEngine()) return;
  double nKey = keyValue.numOr(0);
  // The engine keeps its own marking, so the control's is copied in before the key is handled, and
  // showEngine brings the result back to the screen afterwards.
  editor->marked = queryMarking();
  if (!editable) {
    focusBackToQuit();
    return;
  }
  // handled starts out true so that a key used up by a hot key, or by the list (nKey 0), stops at
  // the return below.
  bool handled = true, moveOn = false;
  if (!runHotKeys(nKey)) {
    if (lUseList) nKey = listKey(nKey);
    if (nKey != 0) handled = fieldKey(nKey, moveOn);
  }
  showEngine();
  // Posted to the field itself, so leaving a full field goes through the same validation as a
  // typed key. Tab stands in when lEnterOn is off, since fieldKey would then swallow Enter.
  if (moveOn) post(rt::gui::event::kKeyboard, lEnterOn ? key::kEnter : key::kTab);
  if (handled) return;
  const int code = rt::gui::WholeKey(Value(nKey));
  if (code == key::kTab || code == key::kShiftTab)
    tabFocus(code == key::kTab);
  else if (code != 0)
    kpcGetUtil::keyboard(Value(code));
}

double kpcXget::listKey(double nKey) {
  if (nKey == kAltDown) {
    dropDown();
    return 0;
  }
  if (!lListVisible || (nKey != key::kEsc && nKey != key::kEnter && nKey != key::kPgDn)) return nKey;
  if (nKey == key::kEsc) {
    lEscList = true;
    closeList();
    if (oListBox.isObject() && lIseek && lIsrch) setData(Value(""));
    rt::SetAppFocus(self());
    return 0;
  }
  if (nKey == key::kEnter) {
    if (auto list = oListBox.as<kpcListBox>()) {
      // Items count from 1, and 0 means none is marked, in which case the text stays as it was.
      const int marked = list->editBuffer().array()->get(1).intOr(0);
      if (marked > 0) setData(Value(list->getItem(marked)), Value("listbox"));
    } else if (auto cal = oCal.as<kpcCalendar>()) {
      setData(Value(cal->dDate));
    }
    closeList();
    rt::SetAppFocus(self());
    // The key goes on to fieldKey, which validates and leaves the field; Enter would stop there
    // without lEnterOn, so Tab replaces it.
    return lEnterOn ? nKey : key::kTab;
  }
  closeList();  // PgDn: no choice; the key goes on
  return nKey;
}

void kpcXget::dropDown() {
  // Read before clickFocus, which makes this control the focused one and would hide the
  // difference. If the other control's valid block or this field's bWhen refuses, nothing opens.
  const bool fromHere = isQuit();
  if (!fromHere && !clickFocus({1, 1})) return;
  const std::string text = rt::AllTrim(editBuffer().textOr(""));
  if (lAutoClosed && fromHere && !text.empty()) {
    lAutoClosed = false;
    rt::SetAppFocus(self());
  } else if (oListBox.isObject()) {
    int at = 1;
    if (!text.empty() && aItems.isArray()) {
      const auto& items = aItems.array()->items;
      // Finds the first item that starts with the typed text, ignoring case and outer blanks: "be"
      // in {"Alpha", "Beta", "Bern"} gives 2. Without a match the list opens at item 1.
      auto found = std::find_if(items.begin(), items.end(), [&](const Value& item) {
        return rt::Upper(rt::AllTrim(item.textOr(""))).rfind(rt::Upper(text), 0) == 0;
      });
      if (found != items.end()) at = static_cast<int>(found - items.begin()) + 1;
    }
    openlist(*this, at);
  } else if (!aCalParams.isNil()) {
    openCal(*this, text.empty() ? Value(true) : currentVal());
  }
  lEscList = false;
}

void kpcXget::closeList() {
  if (auto list = oListBox.as<rt::gui::Window>())
    list->hide();
  else
    closecal(*this);
  lListVisible = false;
}

bool kpcXget::readyToLeave(double nKey) {
  if (Get->type() == 'D' && !kpOkDate(editBuffer().textOr(""))) return false;
  Get->ToDecPos();
  if (validates(nKey)) return true;
  // With the list open, taking the focus back would close it through its kill-focus block, so the
  // focus is left alone.
  if (!lListVisible) rt::SetAppFocus(self());
  return false;
}

bool kpcXget::fieldKey(double nKey, bool& moveOn) {
  if (nKey == key::kEsc) {
    postToWindow(nKey, false);
    return true;
  }
  if (IsLeavingKey(nKey)) {
    // With lEnterOn off, or after a failed check, the key is still reported as handled and goes no
    // further.
    if (lEnterOn && readyToLeave(nKey)) postToWindow(nKey, true);
    return true;
  }
  if (IsTabKey(nKey)) {
    if (!readyToLeave(nKey)) return true;
    if (lRedirTab || lKillTab) {
      postToWindow(nKey, true);
      return true;
    }
    return false;  // the focus moves along the tab order
  }
  const controls::FieldEditor::Outcome outcome = editKey(static_cast<int>(nKey));
  if (outcome.insertToggled && bInsKey.isBlock()) rt::Eval(bInsKey);
  moveOn = outcome.postTab;
  return outcome.handled;
}

// ---- Focus ----

bool kpcXget::ReceiveFocus(double nKey) {
  // A field that cannot be edited refuses before bWhen runs.
  if (!editable || !whenAllows(nKey)) return false;
  rt::SetAppFocus(self());
  return true;
}

void kpcXget::setInputFocus() {
  if (!hasEngine()) return;
  if (!editable) {
    focusBackToQuit();
    return;
  }
  arrive();
  ShowColours(*this, aHiLiteClr, false);
  if (!placeCaretOnFocus()) return;
  const bool opens = lUseList && lAutoOpen && !lEscList && editable;
  if (oListBox.isObject()) {
    // Set on each focus-in, so Esc clears the text only if the list opened by itself over an empty
    // field. After Alt+Down on a filled field, Esc keeps the text.
    lIsrch = opens && rt::Empty(editBuffer());
    if (lIsrch) openlist(*this);
  } else if (!aCalParams.isNil()) {
    lAutoClosed = false;
    if (opens && rt::Empty(currentVal())) openCal(*this, Value(true));
  }
}

void kpcXget::killInputFocus() {
  // Moving into the list also takes the focus from the field and clears these flags; the list's
  // own Esc handler sets lEscList later, just before the focus returns.
  lEscList = false;
  lAutoClosed = false;
  clrHelp();
  ShowColours(*this, aActvClr, false);
  setFirstChar(1);  // shown from the first character, however far the caret went
}

// ---- Mouse ----

bool kpcXget::clickFocus(rt::gui::Point pos) {
  if (isQuit()) {
    kpcGetUtil::lbDown(pos);
    return true;
  }
  buttonDown();
  // The click is passed on only once the focus has been granted; after a refusal the caret does
  // not move.
  if (!takeFocusOnClick()) return false;
  lFromMse = true;
  kpcGetUtil::lbDown(pos);
  return true;
}

void kpcXget::takeRightPress() {
  if (!isQuit()) takeFocusOnClick();
}

void kpcXget::handleEvent(int event, const Value& mp1, const Value& mp2) {
  // The key is swapped before the base class dispatches it, so keyboard receives the pseudo-key,
  // and fieldKey still knows it through IsTabKey.
  kpcGetUtil::handleEvent(event, killTab(event, mp1), mp2);
}

void kpcXget::released() {
  // The window's quit member refers to this field, so it is emptied first; the blocks dropped next
  // may hold references of their own.
  leaveWindow();
  aHotKeys = aHelpmsg = aActvClr = aHiLiteClr = bInsKey = bValid = bWhen = oScrArea = Value();
  EntryFieldMouse::released();
}

kpcXgetPtr kpXget(const XgetArgs& args) {
  // The shared_ptr must exist before create, because makeList calls shared_from_this through
  // FieldBlock.
  auto field = std::make_shared<kpcXget>(args);
  field->create(args);
  return field;
}
