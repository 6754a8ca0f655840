/*
 * Edits and searches the items of an Array in place; AClone alone builds a new one. The functions
 * that take a start and a count pass them through rangeOf, which gives a 0-based range already cut
 * to the array, so their loops simply do nothing on an empty range. A code block may change the
 * array it is being run over. For that reason AScan and AEval test the current size at each step,
 * and ASort works on a copy of the range and writes it back at the end.
 */
#include "runtime/core/arrays.h"

#include <algorithm>
#include <map>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/core/compare.h"

namespace rt {
namespace {

// The 0-based half-open range [begin, end) of a 1-based start and count.
struct Range {
  size_t begin = 0, end = 0;
};

// For 5 elements, start 4 and count kToEnd, available is 2 and the range is [3, 5). Comparing the
// count with what is left, instead of adding it to start, keeps kToEnd from overflowing. A start
// of 0 or past the end gives the empty range [0, 0).
Range rangeOf(const Array& array, size_t start, size_t count) {
  if (start < 1 || start > array.size()) return {};
  size_t available = array.size() - (start - 1);
  return {start - 1, start - 1 + std::min(count, available)};
}

// The type test comes first because Equal raises an argument error for most pairs of different
// types; a search has to pass over them quietly.
bool matches(const Value& element, const Value& target) {
  if (element.type() != target.type()) return false;
  return Equal(element, target);
}

// A top-down merge sort that trusts the order only to pick between two
// elements, so an inconsistent block cannot make it read out of bounds.
template <class Before>
void mergeSort(std::vector<Value>& items, size_t begin, size_t end, std::vector<Value>& scratch,
               Before& before) {
  if (end - begin < 2) return;
  size_t middle = begin + (end - begin) / 2;
  mergeSort(items, begin, middle, scratch, before);
  mergeSort(items, middle, end, scratch, before);
  // One scratch vector serves all levels of the recursion, so it is cleared only after both halves
  // are sorted and no longer need it.
  scratch.clear();
  size_t left = begin, right = middle;
  while (left < middle && right < end) {
    // The right element goes first only when it sorts strictly before the left one. On a tie the
    // left one is taken, which makes the sort stable.
    scratch.push_back(before(items[right], items[left]) ? items[right++] : items[left++]);
  }
  while (left < middle) scratch.push_back(items[left++]);
  while (right < end) scratch.push_back(items[right++]);
  std::move(scratch.begin(), scratch.end(), items.begin() + begin);
}

ArrayPtr cloneInto(const Array& array, std::map<const Array*, ArrayPtr>& done) {
  auto clone = std::make_shared<Array>(array.size());
  // Entered before the elements are visited, so that an array that contains itself finds its own
  // clone here instead of recursing forever.
  done[&array] = clone;
  for (size_t i = 0; i < array.size(); ++i) {
    const Value& item = array.items[i];
    if (!item.isArray()) {
      clone->items[i] = item;
      continue;
    }
    auto seen = done.find(item.array().get());
    // An array met a second time gets the clone made the first time: two elements sharing one
    // array share one clone afterwards.
    clone->items[i] = seen != done.end() ? seen->second : cloneInto(*item.array(), done);
  }
  return clone;
}

}  // namespace

Value AAdd(Array& array, Value value) {
  array.items.push_back(value);
  return value;
}

void ASize(Array& array, size_t size) { array.items.resize(size); }

void AIns(Array& array, size_t position) {
  if (position < 1 || position > array.size()) return;
  auto at = array.items.begin() + (position - 1);
  // Shifts the tail one place up over the last element: {1, 2, 3} with position 2 becomes {1, NIL,
  // 2}.
  std::move_backward(at, array.items.end() - 1, array.items.end());
  *at = Value();
}

void ADel(Array& array, size_t position) {
  if (position < 1 || position > array.size()) return;
  array.items.erase(array.items.begin() + (position - 1));
  array.items.emplace_back();
}

Value ATail(const Array& array) { return array.empty() ? Value() : array.items.back(); }

size_t AScan(const Array& array, const Value& target, size_t start, size_t count) {
  Range r = rangeOf(array, start, count);
  // r.end was fixed before the first evaluation, so elements a block appends are not visited; the
  // test against size() covers a block that shrinks the array.
  for (size_t i = r.begin; i < r.end && i < array.size(); ++i) {
    Value element = array.items[i];  // the block may change the array
    bool hit = target.isBlock() ? Eval(target, element, i + 1).logicalOr(false)
                                : matches(element, target);
    if (hit) return i + 1;
  }
  return 0;
}

void ASort(Array& array, size_t start, size_t count, const Value& block) {
  Range r = rangeOf(array, start, count);
  // While the sort runs, the block still sees the array in its old order, and what it writes to
  // the range is overwritten by the sorted values.
  std::vector<Value> items(array.items.begin() + r.begin, array.items.begin() + r.end);
  std::vector<Value> scratch;
  scratch.reserve(items.size());
  if (block.isBlock()) {
    auto before = [&](const Value& x, const Value& y) { return Eval(block, x, y).logicalOr(false); };
    mergeSort(items, 0, items.size(), scratch, before);
  } else {
    auto before = [](const Value& x, const Value& y) { return SortsBefore(x, y); };
    mergeSort(items, 0, items.size(), scratch, before);
  }
  // The block may have resized the array: put back only what still fits.
  for (size_t i = 0; i < items.size() && r.begin + i < array.size(); ++i) {
    array.items[r.begin + i] = std::move(items[i]);
  }
}

void ACopy(const Array& source, Array& target, size_t start, size_t count, size_t targetPosition) {
  Range r = rangeOf(source, start, count);
  if (targetPosition < 1) return;
  // Taken first, so that copying within one array reads the elements as they were.
  std::vector<Value> taken(source.items.begin() + r.begin, source.items.begin() + r.end);
  // Ends with whichever runs out first: 3 elements copied to position 3 of a 4-element target fill
  // its last two places, and the third is dropped.
  for (size_t i = 0, t = targetPosition - 1; i < taken.size() && t < target.size(); ++i, ++t) {
    target.items[t] = std::move(taken[i]);
  }
}

ArrayPtr AClone(const Array& array) {
  std::map<const Array*, ArrayPtr> done;
  return cloneInto(array, done);
}

void AFill(Array& array, const Value& value, size_t start, size_t count) {
  Range r = rangeOf(array, start, count);
  std::fill(array.items.begin() + r.begin, array.items.begin() + r.end, value);
}

void AEval(const Array& array, const Value& block, size_t start, size_t count) {
  Range r = rangeOf(array, start, count);
  for (size_t i = r.begin; i < r.end && i < array.size(); ++i) {
    Value element = array.items[i];
    // Eval puts a copy of the element in the argument list, so a block that assigns to its
    // parameter leaves the array as it was.
    Eval(block, element, i + 1);
  }
}

}  // namespace rt
