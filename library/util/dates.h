#pragma once
// Date helpers: month and year boundaries, days of the week and year, working days, dates in words.
// Optional parameters follow library/util/argument.h: NIL takes the default,
// another type raises an argument error. Unless noted, every function is pure
// and may be called from any thread.

#include <string>

#include "runtime/core/date.h"
#include "runtime/core/value.h"
// The empty date has no month: kpDinMo gives 0, kpLdom the empty date (0 with
// "N"), kpDoYear and kpDoW 0, kpWeekDays 0 when either date is empty.

// The first day of dDate's month; the empty date stays empty.
rt::Date kpBoM(rt::Date dDate);
// 1 January of d's year, or of this year when d is not a date.
rt::Date kpBoYear(const rt::Value& d = {});
// Day of the year, 1 for 1 January.
int kpDoYear(rt::Date dDate);
// Day of the week 1 to 7, Monday first when cMode ("M") starts with "m" or "M",
// else Sunday first.
int kpDoW(rt::Date dDate, const rt::Value& cMode = {});
// Number of days in dDate's month.
int kpDinMo(rt::Date dDate);
// The last day of dDate's month as a date, or its day number when cFlag ("d") is "N" or "n".
rt::Value kpLdom(rt::Date dDate, const rt::Value& cFlag = {});
// Monday-to-Friday days from dFirst to dLast, both included; 0 when dLast < dFirst.
int kpWeekDays(rt::Date dFirst, rt::Date dLast);
// dDate in words: cFormat ("A") starting with E or e "5 October 2008", with S or s
// "5 Oct 08", otherwise "October 5, 2008". The empty date gives " ".
std::string kpD2Txt(rt::Date dDate, const rt::Value& cFormat = {});
