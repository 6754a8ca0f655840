/*
 * Runs an entry field's calendar pop-up from its making to its closing, with the state kept in the
 * field itself. openCal calls CreateCal while lCal is false, then shows the calendar, sets it to a
 * date and gives it the focus last. The blocks CreateCal installs ask lostFocus whenever the
 * calendar or its month list loses the focus, and run closecal when it has left the whole pop-up.
 * lListVisible links opening and closing: openCal sets it, and closecal does nothing without it.
 */
#include "library/controls/fieldcalendar.h"

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"

namespace {

kpcCalendarPtr CalendarOf(const kpcGetUtil& field) { return field.oCal.as<kpcCalendar>(); }

// A block that runs `action` on the field while it is alive.
template <class F>
rt::Value FieldBlock(kpcGetUtil& field, F action) {
  // The field holds the calendar and the calendar holds this block, so a shared pointer here would
  // let the field keep itself alive. REQUIRES: the field is already owned by a shared pointer.
  std::weak_ptr<kpcGetUtil> weak = std::static_pointer_cast<kpcGetUtil>(field.shared_from_this());
  return rt::NewBlock([weak, action](rt::ValueList&) {
    if (auto f = weak.lock()) action(*f);
    return rt::Value();
  });
}

// Shows `date` on the calendar with its day selected.
void PositionOn(kpcCalendar& cal, rt::Date date) {
  cal.hilight(false);
  const CalendarDay day = WithinCalendar(DayOf(date));
  // All three parts are set before setdays, which is given no date and has only the calendar's
  // members to work from.
  cal.nYear = day.year;
  cal.nMonth = day.month;
  cal.nDay = day.day;
  cal.setdays("init");  // the month list, its cargo and the spinner follow
}

}  // namespace

CalArgs CalArgsFrom(const rt::Value& aCalParams) {
  // Elements count from 1. A row or column that is not a number becomes 0; the others are handed
  // on as they are, NIL included.
  const rt::ArrayPtr& p = aCalParams.array();
  return {.nRow = p->get(1).numOr(0), .nCol = p->get(2).numOr(0), .oParent = p->get(3),
          .bSelect = p->get(4), .dStart = p->get(5), .lClick = p->get(6), .nSize = p->get(7),
          .xColors = p->get(8), .lHelp = p->get(9), .lBorder = p->get(10), .lVisible = p->get(11),
          .cFirstDow = p->get(12), .lOvdPx = p->get(13)};
}

void CreateCal(kpcGetUtil& field) {
  kpcCalendarPtr cal = kpCal(CalArgsFrom(field.aCalParams));
  field.oCal = rt::Value(cal);
  const rt::Value closeWhenLeft = FieldBlock(field, [](kpcGetUtil& f) {
    // The focus passing from the calendar to its own month list also runs this block, and must not
    // close the pop-up.
    if (!lostFocus(f)) return;
    closecal(f);
    f.lAutoClosed = true;
  });
  cal->onKillInputFocus = closeWhenLeft;
  cal->oMo->onKillInputFocus = closeWhenLeft;
  cal->bKeyblock = FieldBlock(field, [](kpcGetUtil& f) { f.noteActivity(); });
  field.lCal = true;
}

void openCal(kpcGetUtil& field, const rt::Value& xStartDate) {
  if (!field.lCal) CreateCal(field);
  kpcCalendarPtr cal = CalendarOf(field);
  if (!cal) return;
  // A date is taken as given, true stands for the calendar's dStart, and NIL or false gives an
  // empty date, which below leaves the calendar on the day it shows.
  const rt::Date start = xStartDate.isDate() ? xStartDate.date()
                         : xStartDate.logicalOr(false) ? cal->dStart
                                                       : rt::Date();
  cal->show();
  cal->toFront();
  field.lListVisible = true;
  if (start.isEmpty())
    cal->hilight(true);  // closing took the highlight off
  else
    PositionOn(*cal, start);
  rt::SetAppFocus(rt::Value(cal));
}

void closecal(kpcGetUtil& field) {
  kpcCalendarPtr cal = CalendarOf(field);
  if (!field.lListVisible || !cal) return;
  cal->hilight(false, "close");
  cal->hide();
  field.lListVisible = false;
}

bool lostFocus(const kpcGetUtil& field) {
  kpcCalendarPtr cal = CalendarOf(field);
  const rt::Value holder = rt::GetAppFocus();
  if (!cal || holder.isNil()) return false;
  const rt::ObjectPtr focus = holder.object();
  // The parts are compared by identity, and a part that was not made is passed over.
  for (const rt::ObjectPtr& part : {rt::ObjectPtr(cal), rt::ObjectPtr(cal->oMo), rt::ObjectPtr(cal->oYr),
                                    rt::ObjectPtr(cal->oBtn1), rt::ObjectPtr(cal->oBtn2)})
    if (part && part == focus) return false;
  return true;
}
