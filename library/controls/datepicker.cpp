/*
 * Runs a month calendar in a modal window and returns the date picked, or an empty date after Esc
 * or a close. A choice on the calendar is posted to the window as Enter, so clicks and keys end in
 * the same key handler, which copies the calendar's date and sets the flag that stops the event
 * loop. The handlers hold this call's locals by reference, so the loop has to end before the
 * function returns.
 */
#include "library/controls/datepicker.h"

#include "library/controls/calendar.h"
#include "library/controls/calendarlook.h"
#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "library/popups/popupsession.h"
#include "library/window/dialogwindow.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"

rt::Date kpPopCal(const PopCalArgs& args) {
  namespace key = rt::gui::key;
  double rowAdj = args.nRowAdj.numOr(0), colAdj = args.nColAdj.numOr(0);
  // The window is placed in rows and columns, so pixel offsets are divided down first: 40 pixels
  // at 20 to a row become 2 rows.
  if (IsPixelMode(kpSetCoords().textOr("rc"))) {
    rowAdj /= kRowPixels;
    colAdj /= kColumnPixels;
  }
  const CalendarSize& size = CalendarSizeRow(args.nSize);
  kpcDlgPtr window = kpModal(size.nHt - 0.25, size.nWd - 0.2, "", rowAdj, colAdj, {}, args.oOwner, true);
  window->sysMenu = true;
  window->taskList = false;

  rt::Date chosen;
  bool done = false;
  // Declared ahead of the handlers that capture it; it stays null until kpCal returns, hence their
  // checks.
  kpcCalendarPtr cal;
  window->onClose = rt::NewBlock([&](rt::ValueList&) {
    done = true;
    return rt::Value();
  });
  window->onKeyboard = popups::KeyHandler([&](int code, const rt::Value&) {
    if (code == key::kEsc && !(cal && cal->lHelpFlag)) done = true;
    if (code == key::kEnter && cal) {
      chosen = cal->dDate;
      done = true;
    }
  });
  popups::PopupSession session(window, CalendarColors(args.xColors).array()->get(1).array()->get(2));
  if (!session.created()) return chosen;
  // A choice on the calendar reaches the window as Enter, after the calendar's own handling.
  const rt::Value chooses = popups::KeyHandler([&](int, const rt::Value&) {
    popups::PostKey(window->self(), key::kEnter);
  });
  session.rememberFocus();  // the calendar takes the focus as it is made
  cal = kpCal({.nRow = 1, .nCol = 1, .oParent = session.area(), .bSelect = chooses,
               .dStart = args.dStart, .lClick = args.lClick, .nSize = args.nSize,
               .xColors = args.xColors, .lHelp = args.lHelp, .cFirstDow = args.cFirstDow,
               .lOvdPx = true});
  session.show(rt::Value(cal));
  session.runUntil([&] { return done; });
  session.end();
  return chosen;
}
