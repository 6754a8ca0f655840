/*
 * Holds the switches and their effects in two maps under one mutex. Reading copies the value out;
 * setting runs the switch's effect first, then stores the value if it was accepted.
 */
#include "runtime/core/sets.h"

#include <map>
#include <mutex>

namespace rt {
namespace {

struct Switches {
  std::mutex mutex;
  std::map<int, SwitchEffect> effects;
  std::map<int, Value> values{
      {set::kExact, false},       {set::kFixed, false},     {set::kDecimals, 2},
      {set::kDateFormat, "dd/mm/yy"}, {set::kEpoch, 1900},  {set::kExclusive, false},
      {set::kSoftSeek, false},    {set::kUnique, false},    {set::kDeleted, false},
      {set::kConsole, true},      {set::kAlternate, false}, {set::kPrinter, false},
      {set::kBell, false},        {set::kConfirm, false},   {set::kEscape, true},
      {set::kInsert, false},      {set::kIntensity, true},  {set::kDelimiters, false},
      {set::kWrap, false},        {set::kCentury, false},   {set::kCharSet, 0},
      {set::kAltFile, ""},        {set::kExtra, false},     {set::kExtraFile, ""},
      {set::kPrintFile, ""},      {set::kDevice, "SCREEN"},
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

Value Set(int number, const Value& newValue) { return Set(number, newValue, false); }

Value Set(int number, const Value& newValue, bool additive) {
  Switches& s = switches();
  // The effect is copied under the lock and called after it is released, because std::mutex is not
  // recursive: an effect that itself calls Set would otherwise lock it twice.
  SwitchEffect effect;
  {
    std::lock_guard lock(s.mutex);
    auto found = s.effects.find(number);
    if (found != s.effects.end()) effect = found->second;
  }
  bool accepted = !effect || effect(newValue, additive);
  std::lock_guard lock(s.mutex);
  Value& slot = s.values[number];
  // Read after the effect has run, so it includes a change made meanwhile. It is returned even
  // when the new value was refused.
  Value previous = slot;
  if (accepted) slot = newValue;
  return previous;
}

void SetSwitchEffect(int number, SwitchEffect effect) {
  Switches& s = switches();
  std::lock_guard lock(s.mutex);
  s.effects[number] = std::move(effect);
}

}  // namespace rt
