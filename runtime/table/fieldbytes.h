#pragma once
// A field of the current record as the table file holds it, before any
// reading: what a caller checks when a value read from it could hide damage
// (a numeric field of stars or letters reads as 0 or as its leading digits,
// "1e999" as an infinity, "nan" as no number at all).

#include <string>
#include <string_view>

namespace rt {

// The bytes of field `pos` (from 1) of the current work area's record, as
// stored; empty when no table is open there or it has no such field.
std::string FieldBytes(int pos);

// The current work area's record, its flag byte first, as stored, where it
// lies in the record buffer: no copy, valid until the work area moves to
// another record, changes this one or closes. Empty when no table is open
// there. A reader of many records finds its fields' spans once
// (FieldSpanAt) and views each record once.
std::string_view RecordView();

// Where the bytes of a field lie in a record (RecordView).
struct FieldSpan {
  size_t offset = 0, width = 0;
  // The field's bytes in `record`. REQUIRES: a record of the table the span is of.
  std::string_view in(std::string_view record) const { return record.substr(offset, width); }
};
// The span of field `pos` (from 1) in the current work area's records; of
// width 0 when no table is open there or it has no such field.
FieldSpan FieldSpanAt(int pos);

// Whether the bytes of a numeric field spell a number as a writer stores
// one: blanks, an optional sign, digits with at most one point (at least
// one digit), blanks; or blanks only, the empty value. Never stars,
// letters, an exponent, "nan", "inf" or control bytes.
bool SpellsNumber(std::string_view bytes);

// Whether the bytes of a date field are a date as a writer stores one: the
// eight digits of a real day of the years 1 to 9999 ("20081001"), or the
// empty date, as eight blanks or as eight zeros ("00000000", as other
// writers store it; the engine reads either, and any text that is no date,
// as the empty date). Never a day past its month's end ("20080231"), month
// or day 00, year 0000, blanks or other bytes among the digits ("2008 101").
// Judged from the digits alone: no date or text is made.
bool SpellsDate(std::string_view bytes);

// Whether `bytes` hold a control byte, which no writer puts in a field: a
// NUL of a zeroed record, or of one cut short and padded with zeros.
bool HoldsControlBytes(std::string_view bytes);

// A field's bytes as a message quotes them: blanks at both ends dropped, a
// control byte (a NUL of a zeroed record) shown as its code ("<00>"), a byte
// Windows-1252 leaves undefined as "?".
std::string ShownBytes(std::string_view bytes);

}  // namespace rt
