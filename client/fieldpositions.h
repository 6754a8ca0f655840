#pragma once
// Field positions looked up once, when a table is opened: a field renamed or
// missing is reported then, rather than read as NIL (FieldGet(0)) on every
// record and shown or summed as blanks.

#include <initializer_list>
#include <optional>
#include <string>

namespace client {

// A field the caller reads, and where its position goes.
struct WantedField {
  const char* name;
  int* position;
};

// Fills the position of each wanted field of the current work area's table,
// in order; the name of the first field the table lacks, when one is missing
// (its position and those after it are then not filled).
std::optional<std::string> FindFields(std::initializer_list<WantedField> wanted);

// The places a numeric field writes a number in.
struct NumericFieldSize {
  int width = 0, decimals = 0;
  // True when the field holds `value`: a finite number that, rounded to the
  // decimals, the engine writes in the width (not as asterisks).
  bool holds(double value) const;
};

// The size of field `position` (from 1) of the current work area's table;
// width 0, which holds nothing, when there is no such field.
NumericFieldSize FieldSizeAt(int position);

}  // namespace client
