#pragma once
// The maximum-carry rule: how much of a stock's ACE a client may carry
// forward into the next balance year, and the check of a typed carry.

#include <optional>
#include <string>

#include "runtime/core/value.h"

namespace client {

// The rule on plain figures: 0 unless ACE exceeds the catch and the stock may
// carry a percentage above 0; then the smaller of (ACE - catch) and
// ACE x carryPercent / 100 rounded to a whole number (halves away from zero).
double CarryLimit(double ace, double catchFigure, bool canCarry, double carryPercent);

// MaxCarry(cStock, nACE, nCatch, oWin): the rule for a stock looked up in the
// STOCKS work area of this thread (its record pointer moves; the current work
// area stays current). The first argument may be the window instead; when the
// window holds six active fields, the figures are what is typed in its
// fields Stock, ACE and Catch. 0 when STOCKS is not open or the stock not in it.
double MaxCarry(const rt::Value& cStock, const rt::Value& nACE = {}, const rt::Value& nCatch = {},
                const rt::Value& oWin = {});

// Why a carry may not be stored under the maximum `maxCarry`: "More than is
// allowed", or a negative carry; nothing when it may.
std::optional<std::string> CarryRefusal(double carry, double maxCarry);

}  // namespace client
