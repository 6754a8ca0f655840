#pragma once
// A field of the current record as the table file holds it, before any
// reading: what a caller checks when a value read from it could hide damage
// (a numeric field of stars or letters reads as 0 or as its leading digits).

#include <string>

namespace rt {

// The bytes of field `pos` (from 1) of the current work area's record, as
// stored; empty when no table is open there or it has no such field.
std::string FieldBytes(int pos);

}  // namespace rt
