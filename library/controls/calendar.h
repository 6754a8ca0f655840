#pragma once
// The month calendar kpcCalendar: on a coloured page, a drop-down list of
// month names, a year spinner, an optional "F1" help button, seven weekday
// headings and a 6 x 7 grid of day cells, one of them highlighted as the
// selected day. Keys, clicks, the list and the spinner move the selection
// within the years 1582 to 9999; Enter (typed, or posted by a click)
// evaluates bSelect, and the owner reads dDate. F1 covers the calendar with a
// page listing its keys. kpCal makes one.
//
// A calendar and its methods belong to the thread that made it.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "library/controls/calendardays.h"
#include "library/controls/calendarlook.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/spinbutton.h"
#include "runtime/core/date.h"
#include "runtime/core/value.h"
#include "runtime/gui/controls/guicombobox.h"
#include "runtime/gui/controls/guistatic.h"

// kpCal's arguments, NIL taking the defaults named.
struct CalArgs {
  double nRow = 0, nCol = 0;  // top-left corner in rows and columns; pixel mode: x and y
  rt::Value oParent;          // required
  rt::Value bSelect;          // evaluated with the calendar on Enter; no block: nothing
  rt::Value dStart;           // today (also for an empty date)
  rt::Value lClick;           // true: a single click on a day chooses it as Enter does
  rt::Value nSize;            // 3 (1 to 5; others give 3)
  rt::Value xColors;          // "GRAY"; a scheme name or seven colour pairs (calendarlook.h)
  rt::Value lHelp;            // true: the "F1" help button is shown
  rt::Value lBorder;          // false: true adds a raised frame 2 px around the page
  rt::Value lVisible;         // true
  rt::Value cFirstDow;        // "S": "M", "m" or "Mm" start the week on Monday
  rt::Value lOvdPx;           // false: true takes rows and columns even in a pixel mode
};

class kpcCalendar : public rt::GuiStatic {
 public:
  // Takes the arguments: size, colours, place, start day; init() builds the calendar.
  explicit kpcCalendar(const CalArgs& args);
  std::string className() const override { return "kpcCalendar"; }

  std::array<rt::GuiStaticPtr, 42> aDays;  // the day cells, row by row
  rt::Value aMonths;                        // the twelve month names
  std::array<std::string, 7> aHdrs;         // weekday headings in column order
  rt::Value aBGclr, aHdrClr, aNumClr, aHiLiteClr, aHelpClr, aBtnClr, aPrtClr;  // colour pairs
  rt::Value bSelect;    // evaluated with the calendar on Enter
  rt::Value bClose;     // closes the help page while it shows
  rt::Value bKeyblock;  // evaluated with each key the calendar handles; owners set it
  std::string cHdrfont, cNumfont, cListFont, cHelpFont, cBtnFont;
  char cFirstDow = 's';  // 'm': Monday first; 's': Sunday first
  rt::Date dDate;        // the selected date
  rt::Date dStart;       // the start date (F5 returns to it)
  bool lHandleKeys = true;  // false while the help page shows
  bool lClick = true;
  bool lHelpFlag = false;   // the help page shows
  int nFirstDow = 0;        // grid column of the shown month's 1st; 0 before the first fill
  int nLastDom = 0;         // days of the shown month
  int nYear = 0, nMonth = 0, nDay = 0;  // the selected day; owners may write them, then setdays("init")
  int nMoveDay = 0;         // the day move being applied: -7, -1, 1, 7 or 0
  double nHt = 0, nWd = 0;  // the calendar's size in rows and columns
  double nCpx = 0, nRpx = 0;  // the page's offset inside the frame, in columns and rows
  rt::GuiComboBoxPtr oMo;   // the month list; its cargo is the month shown
  std::shared_ptr<kpcSpin> oYr;       // the year spinner
  std::shared_ptr<kpcPshBtn> oBtn1;   // the help button, when asked for
  std::shared_ptr<kpcPshBtnTC> oBtn2;  // the help page's "OK" button, once shown
  rt::GuiStaticPtr oPg1;  // the page that holds the controls
  rt::GuiStaticPtr oPg2;  // the help page, once shown

  // Creates the calendar with its controls, the start day selected, and
  // gives it the focus when visible. REQUIRES: held by a shared_ptr; once.
  void init();
  // The key handler: moves, selects, shows the help page, returns to the
  // start, evaluates bSelect on Enter; then bKeyblock with the key. Keys are
  // ignored while the calendar is not created or the help page shows.
  void basekeys(const rt::Value& nKey);
  // Moves the selection. cFlag "click"/"dblclick" (o the day cell), "home",
  // "end", "day" (by nMoveDay), "month" (from the list), "year" (from the
  // spinner); any other text ("init") shows nYear/nMonth/nDay afresh. Ends
  // with dDate the selected date. A click on an empty cell does nothing.
  void setdays(const std::string& cFlag, const rt::GuiStaticPtr& o = nullptr);
  // Covers the calendar with the page of its keys; its "OK" button (or Esc
  // on it) closes the page and gives the focus back to the calendar.
  void showhelp();
  // Colours the selected day's cell as selected (true) or as the others
  // (false); the calendar then takes the focus unless cFlag is "close".
  void hilight(bool lHilite, const std::string& cFlag = {});
  // The month list's key handler: Up and Down move a month; every key gives
  // the focus back to the calendar.
  void mokeys(const rt::Value& nKey);
  // Keys but Esc go to the keyboard slot (basekeys) and no further; Esc goes
  // on to the parent window.
  void handleEvent(int event, const rt::Value& mp1, const rt::Value& mp2) override;
  // The grid column, 1 to 7, of a date's weekday.
  int kpmDow(rt::Date date) const;
  // Makes `date` (when not empty) the start date, then selects the start date.
  void reset(rt::Date date = {});

 protected:
  // The controls go with the native window: every member is cleared.
  void released() override;

 private:
  CalendarDay selected() const { return {nYear, nMonth, nDay}; }
  // Shows `day`'s month (refilling the grid when another month shows, or
  // always with `refill`), highlights it, keeps the list, the spinner and
  // dDate in step and takes the focus.
  void showDay(const CalendarDay& day, bool refill = false);
  // Shows the day a move reached; a move past the calendar's years sounds a tone.
  void moveTo(const std::optional<CalendarDay>& day);
  void placeFrame(const CalArgs& args);
  void takeColors(const rt::Value& colors);
  void buildTopLine();  // month list, year spinner, help button
  void buildGrid();     // weekday headings and day cells
  void fillGrid();
  void takeFocus();
  std::weak_ptr<kpcCalendar> weakSelf();  // for the blocks of its controls
  void postEnter();
  rt::GuiStaticPtr cellOf(int day) const;

  const CalendarSize* size_;  // the row of the size table
  bool withHelp_ = true;      // the help button is made
  int highlighted_ = 0;  // the day whose cell shows as selected; 0 none
  int shownYear_ = 0, shownMonth_ = 0;  // the month the grid holds
};

using kpcCalendarPtr = std::shared_ptr<kpcCalendar>;

// Makes a calendar (kpcCalendar::init) and returns it.
kpcCalendarPtr kpCal(const CalArgs& args);
