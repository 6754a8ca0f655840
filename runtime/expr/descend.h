#pragma once
// Descend(): a value whose order is the reverse of its argument's, for
// descending index keys.

#include "runtime/core/value.h"

namespace rt {

// Text: every byte b becomes (256 - b) mod 256. Number: negated. Date: a number
// that sorts in reverse. Logical: negated. Anything else (NIL included): NIL.
Value Descend(const Value& value);

}  // namespace rt
