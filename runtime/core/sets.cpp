#include "runtime/core/sets.h"

#include <map>
#include <mutex>

namespace rt {
namespace {

struct Switches {
  std::mutex mutex;
  std::map<int, Value> values{
      {set::kExact, false},       {set::kFixed, false},     {set::kDecimals, 2},
      {set::kDateFormat, "dd/mm/yy"}, {set::kEpoch, 1900},  {set::kExclusive, false},
      {set::kSoftSeek, false},    {set::kUnique, false},    {set::kDeleted, false},
      {set::kConsole, true},      {set::kAlternate, false}, {set::kPrinter, false},
      {set::kBell, false},        {set::kConfirm, false},   {set::kEscape, true},
      {set::kInsert, false},      {set::kIntensity, true},  {set::kDelimiters, false},
      {set::kWrap, false},        {set::kCentury, false},   {set::kCharSet, 0},
  };
};

Switches& switches() {
  static Switches s;
  return s;
}

}  // namespace

Value Set(int number) {
  Switches& s = switches();
  std::lock_guard lock(s.mutex);
  auto it = s.values.find(number);
  return it == s.values.end() ? Value() : it->second;
}

Value Set(int number, const Value& newValue) {
  Switches& s = switches();
  std::lock_guard lock(s.mutex);
  Value& slot = s.values[number];
  Value previous = slot;
  slot = newValue;
  return previous;
}

}  // namespace rt
