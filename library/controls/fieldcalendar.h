#pragma once
// The calendar pop-up of an entry field (kpcGetUtil): a month calendar made
// by kpCal from the field's aCalParams on first use, opened on a date by the
// field's focus and key handlers, closed by them or by itself once the
// focus is on none of its parts. A field whose aCalParams is NIL has none.
//
// A field and its pop-up belong to the thread of the field's window.

#include "library/controls/calendar.h"
#include "library/controls/getutil.h"
#include "runtime/core/value.h"

// kpCal's arguments from the thirteen elements of aCalParams, in kpCal's
// order: row, column, parent, bSelect, start date, lClick, size, colours,
// lHelp, lBorder, lVisible, first weekday, lOvdPx.
CalArgs CalArgsFrom(const rt::Value& aCalParams);

// Makes the pop-up (oCal, lCal true). The calendar and its month list close
// it when the focus leaves all its parts, setting lAutoClosed; every key the
// calendar handles counts as the field's activity (noteActivity: under a
// data-entry window it restarts the inactivity timer). REQUIRES: aCalParams
// holds thirteen elements.
void CreateCal(kpcGetUtil& field);
// Opens the pop-up, making it first when needed: on xStartDate when it is a
// date that is not empty, on the calendar's start date when it is true,
// else on what it shows; shown in front with the focus, lListVisible true.
void openCal(kpcGetUtil& field, const rt::Value& xStartDate = {});
// Closes the pop-up when it shows: the highlight off without taking the
// focus, hidden, lListVisible false. Nothing otherwise.
void closecal(kpcGetUtil& field);
// True when a control outside the pop-up holds the input focus: neither
// the calendar, its month list, its year spinner nor one of its buttons.
// While nothing of the program holds it (another program, or a list
// dropped down) the focus counts as not lost.
bool lostFocus(const kpcGetUtil& field);
