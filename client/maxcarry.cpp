/*
 * Works out the largest carry a stock allows and checks a typed carry against it. MaxCarry takes
 * its figures from the entry window if it can, else from its arguments, then seeks the stock in
 * STOCKS and hands plain numbers to CarryLimit. CarryLimit and CarryRefusal touch neither window
 * nor table. A stock that can't be looked up gives a limit of 0, not an error.
 */
#include "client/maxcarry.h"

#include <algorithm>
#include <cmath>

#include "library/controls/getutil.h"
#include "library/window/dataentrywindow.h"
#include "runtime/core/text.h"
#include "runtime/table/tablefunctions.h"
#include "runtime/table/workareas.h"

namespace client {
namespace {

using rt::Value;

constexpr size_t kStockFields = 6;
constexpr size_t kStockCodeWidth = 10;

struct Figures {
  std::string stock;
  double ace = 0, catchFigure = 0;
};

// The window the rule reads from, when there is one.
kpcDEwinPtr RuleWindow(const Value& first, const Value& oWin) {
  if (auto win = first.as<kpcDEwin>()) return win;
  auto win = oWin.as<kpcDEwin>();
  // Six fields are asked of aAllGets only for a window given as oWin; one given first is taken as
  // it is, and ReadFigures checks its active fields.
  if (win && win->aAllGets.isArray() && win->aAllGets.array()->size() == kStockFields) return win;
  return nullptr;
}

// The active entry field number n (1-based) when it edits a value, else null.
kpcGetUtilPtr Typing(const kpcDEwin& win, size_t n) {
  auto field = win.aActiveGets.array()->get(n).as<kpcGetUtil>();
  return field && field->hasEngine() ? field : nullptr;
}

Figures ReadFigures(const Value& cStock, const Value& nACE, const Value& nCatch, const Value& oWin) {
  kpcDEwinPtr win = RuleWindow(cStock, oWin);
  if (win && win->aActiveGets.isArray() && win->aActiveGets.array()->size() == kStockFields) {
    auto stock = Typing(*win, 1), ace = Typing(*win, 2), catchField = Typing(*win, 3);
    // All three fields must be in edit, or none is used: typed and passed figures are never mixed.
    if (stock && ace && catchField)
      return {stock->currentVal().textOr(""), ace->currentVal().numOr(0), catchField->currentVal().numOr(0)};
  }
  return {cStock.isText() ? cStock.text() : "", nACE.numOr(0), nCatch.numOr(0)};
}

// CANCARRY and CARRYPC of the stock, looked up in this thread's STOCKS.
std::optional<std::pair<bool, double>> StockCarry(const std::string& stock) {
  const int area = rt::Select(Value("STOCKS"));
  if (area == 0) return std::nullopt;
  rt::table::AreaScope inStocks(area);
  // Padded to the full width, so that a short code is sought as a whole key and not as the start
  // of a longer one.
  if (!rt::DbSeek(Value(rt::PadR(stock, kStockCodeWidth)), Value(false))) return std::nullopt;
  return std::pair{rt::FieldGet(rt::FieldPos("CANCARRY")).logicalOr(false), rt::FieldGet(rt::FieldPos("CARRYPC")).numOr(0)};
}

}  // namespace

double CarryLimit(double ace, double catchFigure, bool canCarry, double carryPercent) {
  const double margin = std::max(0.0, ace - catchFigure);
  if (margin <= 0 || !canCarry || carryPercent <= 0) return 0;
  // ACE 1005, catch 300 and 10 percent: 100.5 rounds to 101, below the margin of 705, so 101. With
  // catch 950 the margin of 55 wins. The margin itself is not rounded.
  return std::min(margin, std::round(ace * carryPercent / 100));
}

double MaxCarry(const Value& cStock, const Value& nACE, const Value& nCatch, const Value& oWin) {
  const Figures f = ReadFigures(cStock, nACE, nCatch, oWin);
  // Without a margin the answer is 0 whatever the stock, so STOCKS is not sought and its record
  // pointer stays.
  if (f.ace - f.catchFigure <= 0) return 0;
  const auto carry = StockCarry(f.stock);
  return carry ? CarryLimit(f.ace, f.catchFigure, carry->first, carry->second) : 0;
}

std::optional<std::string> CarryRefusal(double carry, double maxCarry) {
  if (carry < 0) return "A carry cannot be less than 0";
  if (carry > maxCarry) return "More than is allowed";
  return std::nullopt;
}

}  // namespace client
