#include "library/data/listvalidation.h"

#include "library/data/tableopens.h"
#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/arrays.h"
#include "runtime/core/callstack.h"
#include "runtime/core/text.h"
#include "runtime/table/tablefunctions.h"

namespace {

constexpr const char* kNotAdded = "Could not add to DBF file";

bool InList(const rt::Array& items, const std::string& trimmed) {
  for (const rt::Value& item : items.items) {
    if (item.isText() && rt::AllTrim(item.text()) == trimmed) return true;
  }
  return false;
}

// Puts `item` in field `pos` of a new record; false when the append is refused.
bool StoreInNewRecord(int pos, const std::string& item) {
  rt::DbAppend();
  if (rt::NetErr()) return false;
  rt::FieldPut(pos, rt::Value(item));
  return true;
}

// The first record (in the current order) whose field is empty and that can
// be locked receives `item`; `firstOnly` looks at the top record alone.
// False too when the table refused the write (FieldPut gives NIL then).
bool StoreInEmptyRecord(int pos, const std::string& item, bool firstOnly) {
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) {
    if (rt::Empty(rt::FieldGet(pos)) && rt::RLock()) return !rt::FieldPut(pos, rt::Value(item)).isNil();
    if (firstOnly) break;
  }
  return false;
}

// Adds `item` to the list table; false when it could not be stored.
bool AddToTable(const std::string& file, const std::string& item, int pos, const std::string& index,
                const rt::Value& owner) {
  std::string alias;
  if (!kpOpenDbf(file, alias, rt::Value("shared"), {}, owner)) return false;
  if (!index.empty()) {
    rt::OrdListClear();
    rt::OrdListAdd(index);
    rt::DbSetOrder(1);
  }
  bool stored = StoreInEmptyRecord(pos, item, !index.empty()) || StoreInNewRecord(pos, item);
  rt::DbCommit();
  rt::DbCloseArea();
  return stored;
}

}  // namespace

bool kpListValid(ListField& oGet, const std::string& cFilename, const rt::Value& lEmptyOK, const rt::Value& lSort,
                 const rt::Value& lDbf, const rt::Value& nPos, const rt::Value& cIndexname, const rt::Value& oOwner) {
  RT_PROC("KPLISTVALID");
  util::BoxLook look;
  look.owner = oOwner;
  const std::string cItem = oGet.editbuffer();
  const std::string trimmed = rt::AllTrim(cItem);
  if (trimmed.empty()) return lEmptyOK.logicalOr(false);
  rt::ArrayPtr items = oGet.aItems();
  if (InList(*items, trimmed)) return true;
  if (!util::YesNo({"\"" + trimmed + "\" is not in the list", "Add it to the list?"}, look)) {
    oGet.openlist();
    return false;
  }
  items->items.emplace_back(cItem);
  if (lSort.logicalOr(true)) rt::ASort(*items);
  oGet.setList(items);
  if (lDbf.logicalOr(true)) {
    const std::string noted = rt::Alias();
    if (!AddToTable(cFilename, cItem, static_cast<int>(nPos.numOr(1)), cIndexname.textOr(""), oOwner)) {
      util::Message({kNotAdded}, 1, look);
    }
    if (!noted.empty() && rt::Select(rt::Value(noted)) != 0) rt::DbSelectArea(rt::Value(noted));
  }
  return true;
}
