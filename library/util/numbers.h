#pragma once
// Numbers as text (default text, grouping, words, ordinals) and small number helpers.
// Optional parameters follow library/util/argument.h: NIL takes the default,
// another type raises an argument error. Unless noted, every function is pure
// and may be called from any thread.

#include <cstdint>
#include <string>

#include "runtime/core/value.h"
// The default text of a number is rt::NumText: no blanks, "-" before a negative
// number, "." as the decimal mark, no grouping, the decimals the value carries.

// The default text of n; with nDecimals, n rounded to that many decimals (halves
// away from zero) and written with exactly that many ("-3.46").
std::string kpStrnum(const rt::Value& n, const rt::Value& nDecimals = {});
// nNum's default text with thousands separators cKsep (","), grouped up to twelve
// integer digits; its sign; the prefix cCur ("") before the sign. cDsep (".") only
// says where the decimals begin. nSize 0 gives the trimmed text; otherwise the
// text right-aligned in nSize places, cut from the left when longer, with at most
// twenty blanks in front. lIncrLen true widens nSize by one for each separator.
std::string kpFixup(const rt::Value& nNum, const rt::Value& nSize = {}, const rt::Value& cKsep = {},
                    const rt::Value& cDsep = {}, const rt::Value& cCur = {},
                    const rt::Value& lIncrLen = {});
// nNum in English words with its fraction as a vulgar fraction: "Twelve and 5/10";
// every word group ends with a blank; "***" from one million million on.
std::string kpNum2Txt(const rt::Value& nNum);
// The default text of nInt with its English ordinal suffix ("21st", "111th"), or
// NIL when nInt is not a number greater than 0.
rt::Value kpNumPos(const rt::Value& nInt);
// True for whole even numbers other than 0 (negative ones included).
bool kpIsEven(const rt::Value& n);
// The next whole number of the process-wide recurrence, 0 to nMax - 1 for a
// positive nMax (99999 when NIL). The first call of a run mixes in the clock's
// seconds. Thread-safe: callers share one sequence.
int64_t kpRandom(const rt::Value& nMax = {});
