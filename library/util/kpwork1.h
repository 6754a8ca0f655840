#pragma once
// KPWORK1, the utility part: the character scrambler, number text, date
// helpers, array files and text and array helpers.
//
// Optional parameters are rt::Value: NIL takes the default; a value of another
// type than the one named is not replaced but raises an argument error (gen 1)
// through the error block. Unless noted, every function is pure and may be
// called from any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/array.h"
#include "runtime/core/date.h"
#include "runtime/core/value.h"

// ---- Character scrambler ----

// cSrc with every byte raised by the code of the paired key byte, modulo 256;
// the key repeats from its first byte for as long as the source runs. An empty
// key returns cSrc. cKey NIL selects the default key, a setting (see
// library/util/scramblerkey.h); when its file is refused, an open error (gen 21,
// retry allowed) is raised through the error block.
std::string kpEnc(std::string_view cSrc, const rt::Value& cKey = {});
// The reverse of kpEnc with the same key: kpDec(kpEnc(x, k), k) == x for every x and k.
std::string kpDec(std::string_view cSrc, const rt::Value& cKey = {});

// ---- Text and array helpers ----

// The greatest length among the text elements of aArray, or with lNum true among
// the default texts of its number elements; 0 when no element counts. Nested
// arrays are not searched.
int kpAmax(const rt::ArrayPtr& aArray, const rt::Value& lNum = {});
// cText split at every occurrence of cDelimiter (one or more bytes); empty pieces
// are kept, so k occurrences give k + 1 elements. An empty delimiter never occurs.
rt::ArrayPtr kpParse(std::string_view cText, std::string_view cDelimiter);
// Every "&" doubled, so that a caption shows it and marks no accelerator.
std::string kpAmp(std::string_view cTxt);
// The first letter of every word in upper case, the other letters in lower case.
// cCompare is the set of (upper-case) letters; every other byte ends a word. NIL
// selects A-Z and the bytes 0x8E 0x8F 0x90 0x92 0x99 0x9A 0xA5.
std::string kpProper(std::string_view cStr, const rt::Value& cCompare = {});
// cTxt without its carriage returns and line feeds.
std::string kpNoCRLF(std::string_view cTxt);
// True when A1 and A2 have the same length and equal elements in order: of one
// type, nested arrays compared by kpCompArray, other values by the runtime's
// "==" (rt::ExactEqual: texts byte for byte whatever SET EXACT says, numbers by
// value whatever their decimals).
bool kpCompArray(const rt::ArrayPtr& A1, const rt::ArrayPtr& A2);

// ---- Number text ----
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

// ---- Date helpers ----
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

// ---- Array files ----
// The file holds the array block described in library/util/arrayfile.h with
// counts and lengths of 2 bytes (short variant, read unsigned, at most 32767
// stored) or, with lLong true, 4 bytes (signed). Numbers are stored as their
// default text, dates as YYYYMMDD (eight blanks for the empty date). Nothing in
// the file tells the variant: the reader must be given the writer's.

// Writes aArray, nested arrays included, replacing the file atomically. False
// when the file cannot be written or the array holds what the variant cannot
// store (an object, a text or array longer than the limit, nesting deeper than
// 100 levels); the file is then left as it was. *error receives the reason.
bool kpWriteArray(const rt::ArrayPtr& aArray, std::string_view cFilename,
                  const rt::Value& lLong = {}, std::string* error = nullptr);
// The array stored in the file: empty when it cannot be opened; as many
// elements as are whole when it is damaged. Code blocks come back as NIL.
// *error receives "" or why reading stopped.
rt::ArrayPtr kpReadArray(std::string_view cFilename, const rt::Value& lLong = {},
                         std::string* error = nullptr);
// The workers of the two above on an open file handle (rt::FCreate, rt::FOpen),
// one array level each, nested arrays included. WriteEl writes aArray's block
// at the handle's position: false, writing nothing, when the array holds what
// the variant cannot store, false also when the write comes up short. ReadEl
// appends the elements of the block at the handle's position to aArray and
// leaves the handle just after it (at the end of a file that is cut short).
bool WriteEl(int nHandle, const rt::ArrayPtr& aArray, const rt::Value& lLong = {});
void ReadEl(int nHandle, const rt::ArrayPtr& aArray, const rt::Value& lLong = {});
