/*
 * Opens tables while keeping note of where the caller stood. MyOpenFile packs the positions into a
 * state array, and a later MySetState plays it back. MyStdOpen uses the pair around its reading of
 * the dictionary, switching between the dictionary's area and the new table's to add indexes. The
 * table calls act on the current area, so the order of the DbSelectArea calls matters throughout.
 */
#include "library/data/dictionaryopen.h"

#include "library/data/sharedtables.h"
#include "runtime/core/callstack.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"

namespace {

constexpr const char* kDictionary = "FILEDICT.DBS";

// Selects area `area` and sets its order and record, when it holds a table.
void Restore(const rt::Value& area, const rt::Value& order, const rt::Value& record) {
  rt::DbSelectArea(area);
  // An area without a table has no order or record to set; it is just left selected.
  if (!rt::Used()) return;
  rt::DbSetOrder(static_cast<int>(order.numOr(0)));
  rt::DbGoto(static_cast<long>(record.numOr(0)));
}

std::string IndexName() { return rt::Trim(rt::FieldGet(rt::FieldPos("FILE_NAME")).textOr("")); }

}  // namespace

rt::ArrayPtr MyOpenFile(const std::string& cDbName, const rt::Value& cMode, const rt::Value& cIndex,
                        const rt::Value& nOrder) {
  RT_PROC("MYOPENFILE");
  // Slots are counted from 1. The first three must be read before another area is selected; the
  // rest are filled in below.
  rt::ArrayPtr state = rt::NewArray({rt::Value(rt::Select()), rt::Value(rt::IndexOrd()), rt::Value(double(rt::RecNo())),
                                     rt::Value(0), rt::Value(false), rt::Value(0), rt::Value(0)});
  int area = rt::Select(rt::Value(cDbName));
  if (area == 0) {
    state->at(5) = rt::Value(true);
    NetUse(cDbName, cMode, {}, rt::Value(0), rt::Value(true));
    area = rt::Select();
  } else {
    rt::DbSelectArea(rt::Value(area));
    state->at(6) = rt::Value(rt::IndexOrd());
    state->at(7) = rt::Value(double(rt::RecNo()));
  }
  state->at(4) = rt::Value(area);
  if (cIndex.isText()) {
    rt::OrdListClear();
    rt::OrdListAdd(cIndex.text());
  }
  if (nOrder.isNumber()) rt::DbSetOrder(static_cast<int>(nOrder.num()));
  return state;
}

void MySetState(const rt::ArrayPtr& xState) {
  RT_PROC("MYSETSTATE");
  rt::DbSelectArea(xState->at(4));
  // True when MyOpenFile did the opening, so the table is closed; one that was already open stays
  // open.
  if (xState->at(5).logicalOr(false)) {
    if (rt::Used()) rt::DbCloseArea();
  } else {
    Restore(xState->at(4), xState->at(6), xState->at(7));
  }
  Restore(xState->at(1), xState->at(2), xState->at(3));
}

bool MyStdOpen(const std::string& cFS, const rt::Value& cPath) {
  RT_PROC("MYSTDOPEN");
  std::string path = cPath.isText() ? cPath.text() : std::string();
  if (cPath.isText() && (path.empty() || (path.back() != '\\' && path.back() != '/'))) path += '\\';
  if (!rt::File(path + cFS + ".DBF")) return false;
  const int caller = rt::Select();
  const bool hasDictionary = rt::File(kDictionary);
  rt::ArrayPtr state = hasDictionary ? MyOpenFile(kDictionary) : nullptr;
  const int dictionary = rt::Select();
  std::string upperName = rt::Upper(cFS);
  // Eof is tested first, so no name is read past the last record. The prefix test ignores case:
  // table "cust" takes index "CUST01".
  auto belongs = [&] { return !rt::Eof() && rt::Upper(IndexName()).rfind(upperName, 0) == 0; };
  if (hasDictionary) {
    for (rt::DbGoTop(); !rt::Eof() && !belongs(); rt::DbSkip(1)) {
    }
  }
  bool opened = NetUse(path + cFS, rt::Value("SHARED"), {}, rt::Value(120), rt::Value("NEW"));
  if (opened && hasDictionary) {
    const int table = rt::Select();
    rt::DbSelectArea(rt::Value(dictionary));
    // Stops at the first name without the prefix, which is why a table's indexes must stand
    // together.
    for (; belongs(); rt::DbSkip(1)) {
      const std::string index = path + IndexName();
      if (!rt::File(index + rt::OrdBagExt())) continue;
      rt::DbSelectArea(rt::Value(table));
      rt::OrdListAdd(index);
      // The skip and belongs() both act on the current area, so the dictionary must be current
      // again before the next round.
      rt::DbSelectArea(rt::Value(dictionary));
    }
  }
  if (hasDictionary) {
    MySetState(state);
  } else {
    rt::DbSelectArea(rt::Value(caller));
  }
  // Comes last, as the restoring above ends in the caller's area.
  if (opened) rt::DbSelectArea(rt::Value(cFS));
  return opened;
}
