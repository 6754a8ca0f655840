#pragma once
// The runtime's SET switches, by the numbers the program uses. They are
// process-wide: a switch set in one thread holds in every thread.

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
// Sets the switch and returns its previous value.
Value Set(int number, const Value& newValue);

}  // namespace rt
