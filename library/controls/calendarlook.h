#pragma once
// The month calendar's five sizes and its named colour schemes.

#include "runtime/core/value.h"

// One size of the calendar. Heights and rows are text rows, widths and
// columns text columns, except nBtnHt, in pixels.
struct CalendarSize {
  double nHt, nWd;  // the calendar
  const char* cHdrfont;   // weekday headings
  const char* cNumfont;   // day numbers
  const char* cListFont;  // month list and year spinner
  const char* cHelpFont;  // help page
  const char* cBtnFont;   // help button
  double nComboWd;            // month list width
  double nSpinWd, nSpinHt;    // year spinner
  double nBtnWd;              // help button width
  int nBtnHt;                 // help button height, pixels
  double nSpc1, nSpc2;        // gaps after the month list and after the spinner
  double nBegRow;             // row of the month list, spinner and button
  double nHdrRow;             // row of the weekday headings
  double nStartCol;           // column of the first weekday column
  double nColIncr;            // from one weekday column to the next
  double nBlokHt, nBlokWd;    // a heading or day cell
};

// Size nSize (1 to 5); any other value gives size 3.
const CalendarSize& CalendarSizeRow(const rt::Value& nSize);

// The seven colour pairs {foreground, background} of a scheme: "GRAY",
// "FOREST", "OCEAN", "SKY" or "WHEAT" in any case, or an array of seven
// pairs, used as given. Anything else gives "GRAY". Roles in order:
// background, help button, headings, day cells, selected day, help page,
// month list and spinner.
rt::Value CalendarColors(const rt::Value& xColors);
