/*
 * Implements the functions that expressions call by name, and the sorted table through which they
 * are found. A call receives its evaluated arguments as an array with their count, plus the name
 * it was found under. Functions that need a certain type check it themselves and return the result
 * of the argument error on a mismatch. Related names share one function, which tells them apart by
 * the name passed in. Required arguments are read without looking at the count, so the table's
 * minimum must be enforced before the call.
 */
#include "runtime/expr/functions.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/array.h"
#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"
#include "runtime/expr/descend.h"

namespace rt::expr {
namespace {

using Args = const Value*;

// The result stands in for the function's own value, so callers return it at once.
Value Fail(std::string_view name, Args a, int n) { return RaiseArgumentError(name, a, n); }

// A whole number from a numeric argument, cut toward zero; NaN gives 0 and
// huge values stop at +-1e15, so every later cast is defined.
long Whole(double number) {
  // Clamping would let a NaN through, and casting that to long is undefined.
  if (std::isnan(number)) return 0;
  return static_cast<long>(std::clamp(std::trunc(number), -1e15, 1e15));
}

// A width that would build a text beyond this is an argument fault, not an allocation.
constexpr long kMaxWidth = 1L << 20;

// Optional argument i as a whole number; `out` stays as it is when absent or NIL.
bool OptionalWhole(Args a, int n, int i, long& out) {
  // What the caller put in `out` beforehand is thus the default: the whole text size in SubStrFn,
  // 0 in StrFn.
  if (i >= n || a[i].isNil()) return true;
  if (!a[i].isNumber()) return false;
  out = Whole(a[i].num());
  return true;
}

// Text-to-text functions of one argument.
template <std::string (*F)(std::string_view)>
Value TextFunction(EvalContext&, Args a, int n, std::string_view name) {
  // F is a template argument, so each instance is a plain function whose address fits the table.
  if (!a[0].isText()) return Fail(name, a, n);
  return F(a[0].text());
}

Value SubStrFn(EvalContext&, Args a, int n, std::string_view name) {
  if (!a[0].isText() || !a[1].isNumber()) return Fail(name, a, n);
  const std::string& text = a[0].text();
  long size = static_cast<long>(text.size());
  long start = Whole(a[1].num());
  // Without a count the rest of the text is taken, since the count is later cut to size - first.
  long count = size;
  if (!OptionalWhole(a, n, 2, count)) return Fail(name, a, n);
  // A negative start counts from the end; 0 is the first byte.
  long first = start > 0 ? start - 1 : start < 0 ? size + start : 0;
  // In a text of 5 bytes, start 2 gives first 1, start -2 gives 3, and start -9 gives -4, raised
  // to 0. A start past the end gives 5, so substr returns an empty text instead of throwing.
  first = std::clamp(first, 0L, size);
  return text.substr(first, std::clamp(count, 0L, size - first));
}

Value LeftRightFn(EvalContext&, Args a, int n, std::string_view name) {
  if (!a[0].isText() || !a[1].isNumber()) return Fail(name, a, n);
  const std::string& text = a[0].text();
  // Held within 0 and the text's size, so that size - count below cannot wrap around.
  size_t count = std::clamp(Whole(a[1].num()), 0L, static_cast<long>(text.size()));
  return name == "LEFT" ? text.substr(0, count) : text.substr(text.size() - count);
}

Value PadFn(EvalContext&, Args a, int n, std::string_view name) {
  if (!a[0].isText() || !a[1].isNumber()) return Fail(name, a, n);
  long width = Whole(a[1].num());
  if (width > kMaxWidth) return Fail(name, a, n);
  char fill = ' ';
  if (n > 2 && !a[2].isNil()) {
    if (!a[2].isText()) return Fail(name, a, n);
    // Only the first byte of the fill text counts; an empty one leaves the blank.
    if (!a[2].text().empty()) fill = a[2].text()[0];
  }
  // A negative width becomes 0 first; cast directly to size_t it would turn into a huge one.
  size_t w = static_cast<size_t>(std::max(width, 0L));
  return name == "PADR" ? PadR(a[0].text(), w, fill) : PadL(a[0].text(), w, fill);
}

Value DescendFn(EvalContext&, Args a, int, std::string_view) { return Descend(a[0]); }

Value EmptyFn(EvalContext&, Args a, int, std::string_view) { return Empty(a[0]); }

Value LenFn(EvalContext&, Args a, int n, std::string_view name) {
  if (a[0].isText()) return Value(a[0].text().size());
  if (a[0].isArray()) return Value(a[0].array()->size());
  return Fail(name, a, n);
}

Value DeletedFn(EvalContext& context, Args, int, std::string_view) {
  return context.scope.deleted();
}
Value RecNoFn(EvalContext& context, Args, int, std::string_view) { return context.scope.recNo(); }
Value DateFn(EvalContext&, Args, int, std::string_view) { return Date::today(); }

Value DatePartFn(EvalContext&, Args a, int n, std::string_view name) {
  if (!a[0].isDate()) return Fail(name, a, n);
  Date d = a[0].date();
  // The empty date gives 0 for year, month and day alike.
  if (d.isEmpty()) return 0;
  return name == "YEAR" ? d.year() : name == "MONTH" ? d.month() : d.day();
}

// Str(n), Str(n, width), Str(n, width, decimals); StrZero alike with zeros.
Value StrFn(EvalContext&, Args a, int n, std::string_view name) {
  long width = 0, decimals = 0;
  if (!a[0].isNumber() || !OptionalWhole(a, n, 1, width) || !OptionalWhole(a, n, 2, decimals) ||
      width > kMaxWidth)
    return Fail(name, a, n);
  const Number& number = a[0].numberParts();
  // NIL counts as absent: Str(n, NIL, 2) has no width, so its decimals are ignored too.
  bool hasWidth = n > 1 && !a[1].isNil();
  bool hasDecimals = n > 2 && !a[2].isNil();
  int w = static_cast<int>(width);
  int d = static_cast<int>(std::clamp(decimals, 0L, static_cast<long>(kMaxDecimals)));
  if (name == "STRZERO") {
    if (!hasWidth) w = static_cast<int>(Str(number).size());
    // A width without decimals means none are shown, as d is then 0; with neither argument given,
    // the number keeps its own decimals.
    return StrZero(number, w, hasDecimals || hasWidth ? d : number.decimals);
  }
  if (!hasWidth) return Str(number);
  return hasDecimals ? Str(number, w, d) : Str(number, w);
}

Value ValFn(EvalContext&, Args a, int n, std::string_view name) {
  if (!a[0].isText()) return Fail(name, a, n);
  return Value(Val(a[0].text()));
}

Value DateToTextFn(EvalContext&, Args a, int n, std::string_view name) {
  if (!a[0].isDate()) return Fail(name, a, n);
  return name == "DTOS" ? DToS(a[0].date()) : DToC(a[0].date());
}

Value TextToDateFn(EvalContext&, Args a, int n, std::string_view name) {
  if (!a[0].isText()) return Fail(name, a, n);
  return name == "STOD" ? SToD(a[0].text()) : CToD(a[0].text());
}

// Must stay sorted by name in byte order and in upper case, or the binary search in FindBuiltin
// misses entries. The two numbers are the fewest and the most arguments; the most may not exceed
// kMaxBuiltinArgs in node.cpp.
constexpr Builtin kBuiltins[] = {
    {"ALLTRIM", 1, 1, TextFunction<AllTrim>},
    {"CTOD", 1, 1, TextToDateFn},
    {"DATE", 0, 0, DateFn},
    {"DAY", 1, 1, DatePartFn},
    {"DELETED", 0, 0, DeletedFn},
    {"DESCEND", 1, 1, DescendFn},
    {"DTOC", 1, 1, DateToTextFn},
    {"DTOS", 1, 1, DateToTextFn},
    {"EMPTY", 1, 1, EmptyFn},
    {"LEFT", 2, 2, LeftRightFn},
    {"LEN", 1, 1, LenFn},
    {"LOWER", 1, 1, TextFunction<Lower>},
    {"LTRIM", 1, 1, TextFunction<LTrim>},
    {"MONTH", 1, 1, DatePartFn},
    {"PADL", 2, 3, PadFn},
    {"PADR", 2, 3, PadFn},
    {"RECNO", 0, 0, RecNoFn},
    {"RIGHT", 2, 2, LeftRightFn},
    {"RTRIM", 1, 1, TextFunction<Trim>},
    {"STOD", 1, 1, TextToDateFn},
    {"STR", 1, 3, StrFn},
    {"STRZERO", 1, 3, StrFn},
    {"SUBSTR", 2, 3, SubStrFn},
    {"TRIM", 1, 1, TextFunction<Trim>},
    {"UPPER", 1, 1, TextFunction<Upper>},
    {"VAL", 1, 1, ValFn},
    {"YEAR", 1, 1, DatePartFn},
};

}  // namespace

const Builtin* FindBuiltin(std::string_view name) {
  std::string upper = Upper(name);
  auto it = std::lower_bound(std::begin(kBuiltins), std::end(kBuiltins), upper,
                             [](const Builtin& b, const std::string& n) { return b.name < n; });
  // The search gives the first name not less than the wanted one, so equality must still be
  // tested: "LEFTY" lands on LEN.
  return it != std::end(kBuiltins) && it->name == upper ? it : nullptr;
}

}  // namespace rt::expr
