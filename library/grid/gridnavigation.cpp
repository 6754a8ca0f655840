// The editable grid's record navigation and field blocks: every table
// operation runs in the work area of the grid's own alias and leaves the
// current area as it was.

#include "library/grid/hibrow.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/transform.h"
#include "runtime/table/tablefunctions.h"

using rt::Value;

namespace {

// Picture formatting of a field's value: text as the edit fields show it.
Value Formatted(const Value& value, const std::string& picture) { return Value(rt::Transform(value, picture)); }

// A display-and-assign block over a raw get/set block.
Value DisplayBlock(const Value& raw, const std::string& picture) {
  // A missing or NIL argument reads and anything else stores, so NIL cannot be assigned through
  // this block. After a store the new value is returned formatted, without reading the field
  // again.
  return Value(rt::NewBlock([raw, picture](rt::ValueList& args) {
    if (args.empty() || args[0].isNil()) return Formatted(rt::Eval(raw), picture);
    rt::Eval(raw, args[0]);
    return Formatted(args[0], picture);
  }));
}

}  // namespace

void kpcHiBrow::inGridArea(const std::function<void()>& step) { InArea(cAlias_, step); }

long kpcHiBrow::gridRecNo() {
  long record = 0;
  InArea(cAlias_, [&] { record = rt::RecNo(); });
  return record;
}

void kpcHiBrow::installNavigation(const Value& hook, bool positions) {
  // The blocks are kept in the grid itself, so a strong pointer in them would keep the grid alive
  // for good.
  std::weak_ptr<kpcHiBrow> weak = std::static_pointer_cast<kpcHiBrow>(shared_from_this());
  // A mover: the operation in the grid's area, then the hook once after a user's navigation.
  auto mover = [weak, hook](std::function<Value(kpcHiBrow&, rt::ValueList&)> operation) {
    return Value(rt::NewBlock([weak, hook, operation](rt::ValueList& args) {
      auto grid = weak.lock();
      if (!grid) return Value();
      Value result;
      grid->inGridArea([&] { result = operation(*grid, args); });
      // The hook runs after the grid's area has been left, so it sees the caller's work area. It
      // is skipped unless lOkEval was set for this move.
      if (hook.isBlock() && grid->lOkEval) rt::Eval(hook, Value(grid), grid->oParDlg);
      // Cleared even when there is no hook, so one setting of the flag covers a single move.
      grid->lOkEval = false;
      return result;
    }));
  };
  auto inArea = [weak](std::function<Value(rt::ValueList&)> operation) {
    return Value(rt::NewBlock([weak, operation](rt::ValueList& args) {
      Value result;
      if (auto grid = weak.lock()) grid->inGridArea([&] { result = operation(args); });
      return result;
    }));
  };
  skipBlock = mover([](kpcHiBrow& grid, rt::ValueList& args) {
    return Value(grid.kpmSkipper(static_cast<long>(args.empty() ? 0 : args[0].numOr(0))));
  });
  goTopBlock = mover([](kpcHiBrow&, rt::ValueList&) { rt::DbGoTop(); return Value(); });
  goBottomBlock = mover([](kpcHiBrow&, rt::ValueList&) { rt::DbGoBottom(); return Value(); });
  phyPosBlock = inArea([](rt::ValueList&) { return Value(rt::RecNo()); });
  if (!positions) return;
  // The scroll position is a percentage-like range from 0 to 100, the same for a table of any
  // size.
  firstPosBlock = Value(rt::NewBlock([](rt::ValueList&) { return Value(0); }));
  lastPosBlock = Value(rt::NewBlock([](rt::ValueList&) { return Value(100); }));
  posBlock = inArea([](rt::ValueList&) { return Value(rt::DbPosition()); });
  goPosBlock = inArea([](rt::ValueList& args) {
    rt::DbGoPosition(args.empty() ? 0 : args[0].numOr(0));
    return Value();
  });
}

// Returns the signed number of records actually moved, which can be short of the request. From
// record 8 of 10, unfiltered, a request for 5 counts 9 and 10, meets the end, steps back to 10 and
// returns 2. The caller must have selected the grid's area.
long kpcHiBrow::kpmSkipper(long nWantSkip, bool lAppend) {
  long did = 0;
  if (nWantSkip == 0) {
    // Moves nowhere, but refreshes the current record.
    rt::DbSkip(0);
  } else if (nWantSkip > 0 && !rt::Eof()) {
    while (did < nWantSkip) {
      rt::DbSkip(1);
      if (rt::Eof()) {
        // When appending, the position past the last record is kept and counted as a row;
        // otherwise the pointer returns to the last record.
        if (lAppend) ++did;
        else rt::DbSkip(-1);
        break;
      }
      ++did;
    }
  } else if (nWantSkip < 0 && !rt::Bof()) {
    while (did > nWantSkip) {
      // Remembered because, under a filter, running into the top can leave the pointer on a record
      // that the filter hides. The way back is then this record, and the failed step is not
      // counted.
      const long at = rt::RecNo();
      rt::DbSkip(-1);
      if (rt::Bof()) {
        if (!rt::DbFilter().empty()) rt::DbGoto(at);
        break;
      }
      --did;
    }
  }
  return did;
}

Value kpcHiBrow::kpmFieldBlock(const std::string& cFieldName, const std::string& cPict) {
  // NIL stands for a field without a block, and it is passed on instead of being wrapped in a
  // formatting block.
  const Value raw = rt::FieldBlock(cFieldName);
  return raw.isNil() ? Value() : DisplayBlock(raw, cPict);
}

Value kpcHiBrow::kpmFieldWBlock(const std::string& cFieldName, const Value& cAlias, const std::string& cPict) {
  const Value raw = rt::FieldWBlock(cFieldName, cAlias);
  return raw.isNil() ? Value() : DisplayBlock(raw, cPict);
}
