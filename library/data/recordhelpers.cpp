/*
 * Works on records through the current work area: blanking one by its table structure, blanking
 * one after a question and moving off it, and gathering a field's values into an array. The
 * deletion builds on the blanking and takes no lock either, so both need the record locked
 * beforehand. The gathering notes the current area by alias and selects it again once the table
 * has been read.
 */
#include "library/data/recordhelpers.h"

#include "library/data/tableopens.h"
#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/arrays.h"
#include "runtime/core/callstack.h"
#include "runtime/core/date.h"
#include "runtime/table/tablefunctions.h"

namespace {

constexpr int kNo = 2;  // the question's second button

// The empty value of a field type; NIL for a type left unchanged.
rt::Value EmptyOf(const std::string& type) {
  switch (type.empty() ? ' ' : type[0]) {
    case 'C':
    case 'M': return rt::Value(" ");
    case 'N': return rt::Value(0);
    case 'D': return rt::Value(rt::Date());
    case 'L': return rt::Value(false);
    default: return {};
  }
}

// Select gives 0 for an alias that no area has; then, as for an empty alias, the current area
// stays.
void SelectIfUsed(const std::string& alias) {
  if (!alias.empty() && rt::Select(rt::Value(alias)) != 0) rt::DbSelectArea(rt::Value(alias));
}

}  // namespace

bool kpBlankout() {
  RT_PROC("KPBLANKOUT");
  rt::ArrayPtr fields = rt::DbStruct();
  for (size_t i = 1; i <= fields->size(); ++i) {
    rt::Value empty = EmptyOf(fields->at(i).array()->at(2).textOr(""));
    if (!empty.isNil()) rt::FieldPut(static_cast<int>(i), empty);
  }
  return true;
}

bool kpDelrec(const rt::Value& oOwner, const rt::Value& nRowAdj, const rt::Value& nColAdj) {
  RT_PROC("KPDELREC");
  util::BoxLook look;
  look.owner = oOwner;
  look.colours = util::WhiteOnRed();
  look.icon = rt::Value(true);
  look.focus = kNo;
  look.rowAdj = nRowAdj;
  look.colAdj = nColAdj;
  look.widthAdj = rt::Value(6);
  if (!util::YesNo({"ARE YOU SURE YOU WANT TO DELETE THIS RECORD?"}, look)) return false;
  long nOrig = rt::RecNo();
  // The neighbour is looked up before the blanking, since emptied key fields can move the record
  // in an index order. From the last of 5 records the skip reaches end of file and -2 lands on 4;
  // with a single record the pointer stays at 1, so nHere equals nOrig.
  rt::DbSkip(1);
  if (rt::Eof()) rt::DbSkip(-2);
  long nHere = rt::RecNo();
  rt::DbGoto(nOrig);
  kpBlankout();
  if (nHere == nOrig) {
    rt::DbGoTop();
  } else {
    rt::DbGoto(nHere);
  }
  return true;
}

rt::ArrayPtr kpGetArray(const std::string& cFilename, int nFieldPos, const rt::Value& lSort, const rt::Value& lIsopen,
                        const std::string& cAlias) {
  RT_PROC("KPGETARRAY");
  const std::string noted = rt::Alias();
  rt::ArrayPtr values = rt::NewArray();
  const bool isOpen = lIsopen.logicalOr(false);
  std::string alias = cAlias;
  long position = 0;
  if (isOpen) {
    if (alias.empty()) {
      util::Message({"Alias must be specified if file is open"}, 0);
      return values;
    }
    rt::DbSelectArea(rt::Value(alias));
    position = rt::RecNo();
  } else if (!kpOpenDbf(cFilename, alias, rt::Value("shared"))) {
    return values;
  }
  rt::DbSelectArea(rt::Value(alias));
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) {
    rt::Value value = rt::FieldGet(nFieldPos);
    if (!rt::Empty(value)) values->items.push_back(value);
  }
  if (isOpen) {
    // A table that was already open goes back to its record by number instead of being closed.
    rt::DbGoto(position);
  } else {
    rt::DbCloseArea();
  }
  if (lSort.logicalOr(true)) rt::ASort(*values);
  SelectIfUsed(noted);
  return values;
}
