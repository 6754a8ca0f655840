#pragma once
// The array functions. Positions are 1-based; a range is a start position and
// a count, the count running to the end of the array by default. Ranges that
// reach past the end stop at the end; a start outside the array does nothing.

#include <cstddef>

#include "runtime/core/array.h"

namespace rt {

// Count meaning "to the end of the array".
constexpr size_t kToEnd = static_cast<size_t>(-1);

// Appends `value` and returns it.
Value AAdd(Array& array, Value value);
// Grows with NILs or cuts to `size` elements.
void ASize(Array& array, size_t size);
// Inserts a NIL at `position`; the last element drops off, the size stays.
void AIns(Array& array, size_t position);
// Removes the element at `position`; a NIL comes in at the end, the size stays.
void ADel(Array& array, size_t position);
// The last element, NIL for an empty array.
Value ATail(const Array& array);

// Position of the first element in the range that matches `target`, 0 when none.
// A code block target is evaluated with (element, position) and matches when it
// answers true. Any other target matches elements of its own type that "="
// calls equal (SET EXACT decides for texts); elements of other types never match.
size_t AScan(const Array& array, const Value& target, size_t start = 1, size_t count = kToEnd);

// Sorts the range in place, stably. Without a block the order is SortsBefore's
// (compare.h); a block is evaluated with (x, y) and answers true when x goes
// before y. A block that is no consistent order leaves the elements in some
// order, never loses or duplicates one.
void ASort(Array& array, size_t start = 1, size_t count = kToEnd, const Value& block = {});

// Copies the range of `source` into `target` from `targetPosition` on, as far
// as `target` reaches (it does not grow). Nested arrays are copied as references.
void ACopy(const Array& source, Array& target, size_t start = 1, size_t count = kToEnd,
           size_t targetPosition = 1);
// A deep copy: nested arrays are copied too, keeping which elements share one array.
ArrayPtr AClone(const Array& array);

// Sets every element of the range to `value`.
void AFill(Array& array, const Value& value, size_t start = 1, size_t count = kToEnd);
// Evaluates `block` with (element, position) for every element of the range.
void AEval(const Array& array, const Value& block, size_t start = 1, size_t count = kToEnd);

}  // namespace rt
