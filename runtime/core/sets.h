#pragma once
// The runtime's SET switches, by the numbers the program uses. They are
// process-wide: a switch set in one thread holds in every thread.

#include <functional>
#include <optional>

#include "runtime/core/value.h"

namespace rt {

namespace set {
constexpr int kExact = 1;
constexpr int kFixed = 2;
constexpr int kDecimals = 3;
constexpr int kDateFormat = 4;
constexpr int kEpoch = 5;
constexpr int kPath = 6;
constexpr int kDefault = 7;
constexpr int kExclusive = 8;
constexpr int kSoftSeek = 9;
constexpr int kUnique = 10;
constexpr int kDeleted = 11;
constexpr int kCancel = 12;
constexpr int kConsole = 17;
constexpr int kAlternate = 18;
constexpr int kAltFile = 19;
constexpr int kDevice = 20;
constexpr int kExtra = 21;
constexpr int kExtraFile = 22;
constexpr int kPrinter = 23;
constexpr int kPrintFile = 24;
constexpr int kBell = 26;
constexpr int kConfirm = 27;
constexpr int kEscape = 28;
constexpr int kInsert = 29;
constexpr int kIntensity = 31;
constexpr int kDelimiters = 33;
constexpr int kWrap = 35;
constexpr int kCentury = 40;
constexpr int kCharSet = 43;
}  // namespace set

// The switch's value.
Value Set(int number);
// Sets the switch and returns its previous value. A switch with an effect
// (SetSwitchEffect) keeps its old value when the effect refuses the new one.
Value Set(int number, const Value& newValue);
// The same for the output-file switches (kAltFile, kExtraFile, kPrintFile):
// the file is appended to when `additive`, else emptied.
Value Set(int number, const Value& newValue, bool additive);

// What setting a switch does beyond holding its value: opening an output
// file, say. Called with the new value before it is stored, outside any lock;
// false refuses the value (the effect has reported why).
using SwitchEffect = std::function<bool(const Value& newValue, bool additive)>;
// Gives switch `number` its effect, replacing any earlier one.
void SetSwitchEffect(int number, SwitchEffect effect);

}  // namespace rt
