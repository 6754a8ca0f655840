/*
 * Builds a month calendar from smaller controls and keeps one selected day in step across them.
 * Keys, clicks, the month list and the spinner end in setdays or moveTo, which work out the new
 * day and hand it to showDay, the one place that updates grid, list, spinner, dDate and highlight
 * together. Controls call back through blocks that hold the calendar weakly. Construction has two
 * steps: the constructor takes the arguments, then init, once a shared_ptr holds the object,
 * creates the controls.
 */
#include "library/controls/calendar.h"

#include <algorithm>

#include "library/controls/calendarlook.h"
#include "library/controls/comboboxfactory.h"
#include "library/controls/factory.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/textstatics.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/os/winapi/sound.h"

namespace {

namespace key = rt::gui::key;
namespace event = rt::gui::event;

// A key pressed with Ctrl arrives as the sum of both codes, and the function keys have consecutive
// codes, so F5 is F1 + 4.
constexpr int kCtrlPgUp = key::kCtrl + key::kPgUp;
constexpr int kCtrlPgDn = key::kCtrl + key::kPgDn;
constexpr int kF5 = key::kF1 + 4;

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const std::array<std::string, 7> kSundayFirst = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
const std::array<std::string, 7> kMondayFirst = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};

const char* const kHelpText =
    "              - Keystrokes - \r"
    "   Home/End = First/Last Day\r"
    "   Left/Right = Change Day\r"
    "   Up/Down = Change Week\r"
    "   PgUp/Dn = Change Month\r"
    "   Ctrl+PgUp/Dn = Change Year\r"
    "   F1 = Help     F5 = Start Date\r"
    "   Enter = Select Date";

// The match is exact: other words, "MM" among them, start the week on Sunday.
bool MondayFirst(const rt::Value& cFirstDow) {
  const std::string word = cFirstDow.textOr("S");
  return word == "M" || word == "m" || word == "Mm";
}

rt::Value Pair(const rt::Value& colors, std::size_t role) { return colors.array()->get(role); }

// A block that runs `method` on the calendar while it exists.
template <class F>
rt::Value CalendarBlock(const std::weak_ptr<kpcCalendar>& weak, F method) {
  // The calendar owns its controls and they own these blocks, so a strong pointer here would form
  // a cycle that is never freed. The locked pointer keeps the calendar alive until `method`
  // returns, and the status test drops events that come before creation or after the window is
  // gone.
  return rt::NewBlock([weak, method](rt::ValueList& args) {
    auto cal = weak.lock();
    if (cal && cal->status() == rt::gui::kCreated) method(*cal, args);
    return rt::Value();
  });
}

}  // namespace

kpcCalendar::kpcCalendar(const CalArgs& args)
    : size_(&CalendarSizeRow(args.nSize)), withHelp_(args.lHelp.logicalOr(true)) {
  // The letter and the headings are set from one flag, as the grid and kpmDow go by the letter and
  // must agree with the headings.
  const bool mondayFirst = MondayFirst(args.cFirstDow);
  cFirstDow = mondayFirst ? 'm' : 's';
  aHdrs = mondayFirst ? kMondayFirst : kSundayFirst;
  // placeFrame reads both sizes, so they are set before it is called.
  nHt = size_->nHt;
  nWd = size_->nWd;
  placeFrame(args);
  takeColors(CalendarColors(args.xColors));
  cHdrfont = size_->cHdrfont;
  cNumfont = size_->cNumfont;
  cListFont = size_->cListFont;
  cHelpFont = size_->cHelpFont;
  cBtnFont = size_->cBtnFont;
  rt::ArrayPtr months = rt::NewArray();
  for (const char* name : kMonthNames) months->items.emplace_back(name);
  aMonths = months;

  // Anything that is no date, or an empty one, becomes today; the day is then brought within the
  // calendar's years, so that the first fill has a valid month.
  const rt::Date given = args.dStart.isDate() ? args.dStart.date() : rt::Date();
  const CalendarDay start = WithinCalendar(DayOf(given.isEmpty() ? rt::Date::today() : given));
  nYear = start.year;
  nMonth = start.month;
  nDay = start.day;
  dStart = dDate = DateOf(start);
  bSelect = args.bSelect;
  lClick = args.lClick.logicalOr(true);
}

void kpcCalendar::placeFrame(const CalArgs& args) {
  const bool lBorder = args.lBorder.logicalOr(false);
  // Grid rows and columns, or pixels turned into them.
  const Placement place(args.oParent, args.lOvdPx);
  const GridRect at = place.grid(args.nRow, args.nCol, nHt * kRowPixels, 1);
  PixelRect rect = kpRc2px(at.row, at.col, nHt, nWd, place.parentHeight());
  if (lBorder) {  // 4 px wider and higher, the top-left corner kept
    rect.width += 4;
    rect.height += 4;
    // Here y is the bottom edge and counts upwards. Growing by 4 and moving down by 4 keeps the
    // top: 100 + 200 and 96 + 204 are both 300.
    rect.y -= 4;
    nCpx = 0.2;
    nRpx = 0.1;
  }
  parent = place.parent();
  visible = args.lVisible.logicalOr(true);
  type = lBorder ? kRaisedBox : kText;
  setPosAndSize(rect.pos(), rect.size());
}

// The order of the pairs is fixed: a caller passing its own seven colours must give them in this
// order.
void kpcCalendar::takeColors(const rt::Value& colors) {
  aBGclr = Pair(colors, 1);
  aBtnClr = Pair(colors, 2);
  aHdrClr = Pair(colors, 3);
  aNumClr = Pair(colors, 4);
  aHiLiteClr = Pair(colors, 5);
  aHelpClr = Pair(colors, 6);
  aPrtClr = Pair(colors, 7);
  ApplyLook(*this, aBGclr, {});
}

// The order matters: the page needs the created calendar as its parent, the controls need the
// page, and the closing setdays writes to the list, the spinner and all 42 cells.
void kpcCalendar::init() {
  create();
  const std::weak_ptr<kpcCalendar> weak = weakSelf();
  onKeyboard = CalendarBlock(weak, [](kpcCalendar& cal, rt::ValueList& a) { cal.basekeys(a.at(0)); });
  oPg1 = kpMSay(1 + nRpx, 1 + nCpx, nHt, nWd, " ", self(), {}, aBGclr, {}, {}, {}, true);
  // The page covers the calendar and gets its mouse events, so they are handed on to the slots an
  // owner sets on the calendar itself.
  oPg1->onLbDown = CalendarBlock(weak, [](kpcCalendar& cal, rt::ValueList& a) {
    cal.runSlot(cal.onLbDown, a.at(0));
  });
  oPg1->onLbUp = CalendarBlock(weak, [](kpcCalendar& cal, rt::ValueList& a) {
    cal.runSlot(cal.onLbUp, a.at(0));
  });
  buildTopLine();
  buildGrid();
  setdays("init");
}

void kpcCalendar::buildTopLine() {
  const CalendarSize& size = *size_;
  const std::weak_ptr<kpcCalendar> weak = weakSelf();
  const rt::Value page(oPg1);
  // The list is as high as the spinner: it drops its items in a list of its own.
  oMo = kpComboBox(size.nBegRow, size.nStartCol, aMonths, 9, page, size.nSpinHt, size.nComboWd,
                   false, {}, cListFont, {}, "ddl", aPrtClr, true);
  oMo->onItemSelected = CalendarBlock(weak, [](kpcCalendar& cal, rt::ValueList&) { cal.setdays("month"); });
  oMo->onKeyboard = CalendarBlock(weak, [](kpcCalendar& cal, rt::ValueList& a) { cal.mokeys(a.at(0)); });

  const double spinCol = size.nStartCol + size.nComboWd + size.nSpc1 + (withHelp_ ? 0 : 1.7);
  oYr = kpSpin({.nRow = size.nBegRow, .nCol = spinCol,
                .aLimits = rt::NewArray({kFirstCalendarYear, kLastCalendarYear}), .oParent = page,
                .nColWd = size.nSpinWd, .lTabStop = false, .cCompName = cListFont,
                .nRowHt = size.nSpinHt, .aColor = aPrtClr, .lOvdPx = true});
  oYr->lWrap = false;  // past 9999 or before 1582 the spinner refuses with a tone
  // One block serves both directions, since setdays reads the resulting year from the spinner.
  const rt::Value applyYear = CalendarBlock(weak, [](kpcCalendar& cal, rt::ValueList&) { cal.setdays("year"); });
  oYr->onUp = applyYear;
  oYr->onDown = applyYear;
  // The spinner hands the focus straight back, so that the keys keep reaching the calendar.
  oYr->onSetInputFocus = CalendarBlock(weak, [](kpcCalendar& cal, rt::ValueList&) { cal.takeFocus(); });

  // Without the button oBtn1 stays null, but the F1 key still opens the help page.
  if (!withHelp_) return;
  oBtn1 = kpPshBtn({.nRow = size.nBegRow, .nCol = spinCol + size.nSpinWd + size.nSpc2,
                    .nColWd = size.nBtnWd, .oParent = page, .xCap = "F1",
                    .bAct = CalendarBlock(weak, [](kpcCalendar& cal, rt::ValueList&) {
                      // Posting the key sends a click the same way as a typed F1, through
                      // basekeys, which also switches key handling off and evaluates bKeyblock.
                      cal.post(event::kKeyboard, key::kF1);
                    }),
                    .lTabStop = false, .cCompname = cBtnFont, .nBtnHt = size.nBtnHt, .lOvdPx = true});
  ApplyLook(*oBtn1, aBtnClr, {});
  oBtn1->cTip = "Help";
}

void kpcCalendar::buildGrid() {
  const CalendarSize& size = *size_;
  const std::weak_ptr<kpcCalendar> weak = weakSelf();
  const rt::Value page(oPg1);
  auto column = [&](int j) { return size.nStartCol + j * size.nColIncr; };
  for (int j = 0; j < 7; ++j)
    kpMSay(size.nHdrRow, column(j), size.nBlokHt, size.nBlokWd, aHdrs[j], page, "c", aHdrClr,
           cHdrfont, {}, {}, true);
  for (int k = 0; k < 42; ++k) {
    // Cell 17 lies in column 17 % 7 = 3, counted from 0, and in row 17 / 7 + 1 = 3 below the
    // headings; the 1 skips the heading row.
    auto cell = kpMSay(size.nHdrRow + (k / 7 + 1) * size.nBlokHt, column(k % 7), size.nBlokHt,
                       size.nBlokWd, "", page, "c", aNumClr, cNumfont, {}, {}, true);
    // The cell owns the block, so the block holds the cell weakly; a strong pointer would make the
    // cell keep itself alive.
    std::weak_ptr<rt::GuiStatic> weakCell = cell;
    cell->onLbDown = CalendarBlock(weak, [weakCell](kpcCalendar& cal, rt::ValueList&) {
      cal.setdays("click", weakCell.lock());
    });
    cell->onLbDblClick = CalendarBlock(weak, [weakCell](kpcCalendar& cal, rt::ValueList&) {
      cal.setdays("dblclick", weakCell.lock());
    });
    aDays[k] = cell;
  }
}

// Turns a key into a move or an action, then passes it to bKeyblock, whether or not a case above
// took it.
void kpcCalendar::basekeys(const rt::Value& nKey) {
  if (status() != rt::gui::kCreated || !lHandleKeys) return;
  switch (rt::gui::WholeKey(nKey)) {
    case key::kPgUp: moveTo(MonthsAway(selected(), -1)); break;
    case key::kPgDn: moveTo(MonthsAway(selected(), 1)); break;
    case kCtrlPgUp: moveTo(InYear(selected(), nYear + 1)); break;
    case kCtrlPgDn: moveTo(InYear(selected(), nYear - 1)); break;
    case key::kHome: setdays("home"); break;
    case key::kEnd: setdays("end"); break;
    // setdays("day") reads nMoveDay, so each arrow sets it first.
    case key::kUp: nMoveDay = -7; setdays("day"); break;
    case key::kDown: nMoveDay = 7; setdays("day"); break;
    case key::kLeft: nMoveDay = -1; setdays("day"); break;
    case key::kRight: nMoveDay = 1; setdays("day"); break;
    // Switched off before the page opens, so that no key moves the day hidden behind it; bClose
    // switches it on again.
    case key::kF1: lHandleKeys = false; showhelp(); break;
    case kF5: reset(); break;
    case key::kEnter:
      if (bSelect.isBlock()) rt::Eval(bSelect, self());
      break;
    default: break;
  }
  // If the key led to the calendar's release, released() has emptied bKeyblock and nothing is
  // evaluated here.
  if (bKeyblock.isBlock()) rt::Eval(bKeyblock, nKey);
}

void kpcCalendar::setdays(const std::string& cFlag, const rt::GuiStaticPtr& o) {
  if (cFlag == "click" || cFlag == "dblclick") {
    // A cell that no longer exists gives the same empty text as a cell without a day; past the
    // test the caption is a day number that stoi can read.
    const std::string caption = o ? o->caption.textOr("") : "";
    if (caption.empty()) return;  // no day in that cell: nothing is chosen
    showDay({nYear, nMonth, std::stoi(caption)});
    // A double click chooses only when its first click did not already.
    if (lClick == (cFlag == "click")) postEnter();
  } else if (cFlag == "home") {
    moveTo(CalendarDay{nYear, nMonth, 1});
  } else if (cFlag == "end") {
    moveTo(CalendarDay{nYear, nMonth, nLastDom});
  } else if (cFlag == "day") {
    moveTo(DaysAway(selected(), nMoveDay));
  } else if (cFlag == "month") {
    const int month = oMo->selectedItem();
    // Below 1 no item is selected, and the shown month stays.
    if (month < 1) return;
    oMo->cargo = month;
    // The day is cut to the new month's length: from 31 January, choosing April gives 30 April.
    moveTo(CalendarDay{nYear, month, std::min(nDay, DaysInMonth(nYear, month))});
  } else if (cFlag == "year") {
    // A spinner text that is no number leaves the year as it is.
    moveTo(InYear(selected(), oYr->editBuffer().intOr(nYear)));
  } else {
    // The grid is refilled even for the same month, because owners may have written the day fields
    // directly.
    showDay(WithinCalendar(selected()), true);
  }
}

void kpcCalendar::showDay(const CalendarDay& day, bool refill) {
  // Must come first: the old cell is found through the old month's nFirstDow, which fillGrid
  // replaces. "close" keeps the focus from moving until the new day is highlighted.
  hilight(false, "close");
  nYear = day.year;
  nMonth = day.month;
  nDay = day.day;
  if (refill || nYear != shownYear_ || nMonth != shownMonth_) fillGrid();
  oMo->setData(aMonths.array()->get(nMonth));
  oMo->cargo = nMonth;
  oYr->setData(nYear);
  dDate = DateOf(selected());
  hilight(true);
}

// An empty `day` is refused before any field changes, so the old selection stays on show.
void kpcCalendar::moveTo(const std::optional<CalendarDay>& day) {
  if (!day) {
    rt::Tone(400, 1);
    return;
  }
  showDay(*day);
}

void kpcCalendar::fillGrid() {
  const std::array<std::string, 42> captions = MonthGrid(nYear, nMonth, cFirstDow == 'm');
  for (std::size_t k = 0; k < captions.size(); ++k) aDays[k]->setCaption(captions[k]);
  // Must agree with MonthGrid about the first weekday, or cellOf would miss the captions. 1
  // October 2008, a Wednesday, gives 4 with Sunday first and 3 with Monday first.
  nFirstDow = kpmDow(rt::Date::fromYmd(nYear, nMonth, 1));
  nLastDom = DaysInMonth(nYear, nMonth);
  shownYear_ = nYear;
  shownMonth_ = nMonth;
}

// Day and column both count from 1 and the cells from 0, hence the 2: with the 1st in column 4,
// day 1 is cell 3 and day 31 cell 33. Valid only after a fill.
rt::GuiStaticPtr kpcCalendar::cellOf(int day) const { return aDays[day + nFirstDow - 2]; }

void kpcCalendar::hilight(bool lHilite, const std::string& cFlag) {
  // The cell to restore comes from highlighted_, not nDay, which may already hold another day.
  if (nFirstDow != 0 && highlighted_ != 0) ApplyLook(*cellOf(highlighted_), aNumClr, {});
  highlighted_ = 0;
  if (lHilite && nFirstDow != 0) {
    ApplyLook(*cellOf(nDay), aHiLiteClr, {});
    highlighted_ = nDay;
  }
  if (cFlag != "close") takeFocus();
}

void kpcCalendar::mokeys(const rt::Value& nKey) {
  const int code = rt::gui::WholeKey(nKey);
  if (code == key::kUp) moveTo(MonthsAway(selected(), -1));
  if (code == key::kDown) moveTo(MonthsAway(selected(), 1));
  takeFocus();
}

void kpcCalendar::showhelp() {
  const std::weak_ptr<kpcCalendar> weak = weakSelf();
  // Kept as a member because the "OK" button and its Esc key both run it.
  bClose = CalendarBlock(weak, [](kpcCalendar& cal, rt::ValueList&) {
    cal.lHandleKeys = true;
    cal.lHelpFlag = false;
    if (cal.oPg2) cal.oPg2->destroy();
    cal.takeFocus();  // the focused "OK" button is gone with the page
  });
  oPg2 = kpMSay(1 + nRpx, 1 + nCpx, nHt, nWd, kHelpText, self(), "l", aHelpClr, cHelpFont, {}, {}, true);
  // Centres a button 4 columns wide: with nWd 20 it starts at column 9, leaving 8 columns on
  // either side.
  oBtn2 = kpPshBtnTC({.nRow = nHt - 0.35, .nCol = (nWd - 4) / 2 + 1, .nColWd = 4,
                      .oParent = rt::Value(oPg2), .xCap = "OK", .bAct = bClose, .nGroup = 4,
                      .lTabStop = false, .cCompname = "8.Arial", .lOvdPx = true});
  oBtn2->onKeyboard = CalendarBlock(weak, [](kpcCalendar& cal, rt::ValueList& a) {
    if (rt::gui::WholeKey(a.at(0)) == key::kEsc) rt::Eval(cal.bClose);
  });
  lHelpFlag = true;
  // Esc closes the page only while this button has the focus; on the calendar itself it goes to
  // the parent window.
  rt::SetAppFocus(rt::Value(oBtn2));
}

void kpcCalendar::handleEvent(int event, const rt::Value& mp1, const rt::Value& mp2) {
  // Tested before the slot below, which would otherwise swallow Esc with the other keys.
  if (event == event::kKeyboard && rt::gui::WholeKey(mp1) == key::kEsc) {
    if (auto up = parentWindow()) up->keyboard(mp1);
    return;
  }
  if (event == event::kKeyboard && onKeyboard.isBlock()) {
    runSlot(onKeyboard, mp1, mp2);
    return;
  }
  GuiStatic::handleEvent(event, mp1, mp2);
}

int kpcCalendar::kpmDow(rt::Date date) const { return WeekdayColumn(date, cFirstDow == 'm'); }

void kpcCalendar::reset(rt::Date date) {
  // F5 passes no date, so dStart stays and is only selected again.
  if (!date.isEmpty()) dStart = DateOf(WithinCalendar(DayOf(date)));
  nMoveDay = 0;
  showDay(WithinCalendar(DayOf(dStart)), true);
}

// Needs a shared_ptr that already owns the calendar: shared_from_this throws in the constructor,
// which is why the blocks are made from init on.
std::weak_ptr<kpcCalendar> kpcCalendar::weakSelf() {
  return std::static_pointer_cast<kpcCalendar>(shared_from_this());
}

void kpcCalendar::takeFocus() {
  // A hidden calendar leaves the focus where it is, also when a move or init ends here.
  if (status() == rt::gui::kCreated && isVisible()) rt::SetAppFocus(self());
}

// Posted rather than called, so the click's handler can finish before bSelect runs, which may
// close the calendar.
void kpcCalendar::postEnter() { post(event::kKeyboard, key::kEnter); }

// Lets go of blocks and controls, so that whatever they hold can be freed even while an owner
// keeps the calendar. With nFirstDow back at 0, hilight no longer touches the emptied cells.
void kpcCalendar::released() {
  aDays = {};
  aMonths = aBGclr = aHdrClr = aNumClr = aHiLiteClr = aHelpClr = aBtnClr = aPrtClr = {};
  bSelect = bClose = bKeyblock = onKeyboard = {};
  aHdrs = {};
  cHdrfont = cNumfont = cListFont = cHelpFont = cBtnFont = {};
  dDate = dStart = {};
  lHandleKeys = lClick = lHelpFlag = false;
  nFirstDow = nLastDom = nYear = nMonth = nDay = nMoveDay = highlighted_ = 0;
  oMo.reset();
  oYr.reset();
  oBtn1.reset();
  oBtn2.reset();
  oPg1.reset();
  oPg2.reset();
  GuiStatic::released();
}

kpcCalendarPtr kpCal(const CalArgs& args) {
  auto cal = std::make_shared<kpcCalendar>(args);
  cal->init();
  return cal;
}
