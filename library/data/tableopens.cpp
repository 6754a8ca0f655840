/*
 * Opens tables without asking the user to try again, turning each kind of failure into a log note,
 * an optional box and a false result. kpOpenDbf checks for the file and the alias first, then
 * opens under a guard, and last looks at NetErr. kpNetUse runs it over a list and closes what it
 * opened when one entry fails.
 */
#include "library/data/tableopens.h"

#include <vector>

#include "library/data/guarded.h"
#include "library/data/userlog.h"
#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"

namespace {

constexpr const char* kAdministrator = "Notify System Administrator";
constexpr int kStopIcon = 14;

// How the open's boxes look: its owner, the stop icon, and white on red for
// a failed open.
util::BoxLook Look(const rt::Value& owner, bool failure = false) {
  util::BoxLook look;
  look.owner = owner;
  look.icon = rt::Value(kStopIcon);
  if (failure) look.colours = util::WhiteOnRed();
  return look;
}

// The note goes to the user log first, then the box unless suppressed.
void Report(const std::string& note, const std::vector<std::string>& box, bool suppress, double seconds,
            const util::BoxLook& look) {
  kpLog(rt::Value(note));
  if (!suppress) util::Message(box, seconds, look);
}

std::string Quoted(const std::string& alias) { return "\"" + alias + "\""; }

}  // namespace

namespace data {

std::string WithTableExtension(const std::string& cFilename) {
  size_t separator = cFilename.find_last_of("\\/");
  size_t dot = cFilename.find_last_of('.');
  // The point must come after the last separator, so a folder's point does not count:
  // "data.v2/orders" becomes "data.v2/orders.dbf".
  bool hasExtension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
  return hasExtension ? cFilename : cFilename + ".dbf";
}

}  // namespace data

bool kpOpenDbf(const std::string& cFilename, std::string& cAlias, const rt::Value& cMode, const rt::Value& cDbe,
               const rt::Value& oOwner, const rt::Value& lSuppress, const rt::Value& nTimeOut) {
  RT_PROC("KPOPENDBF");
  std::string file = data::WithTableExtension(cFilename);
  bool shared = rt::Upper(cMode.textOr("shared")).rfind("SHARED", 0) == 0;
  rt::Value driver = cDbe.isText() ? cDbe : rt::Value(rt::DbeSetDefault());
  bool suppress = lSuppress.logicalOr(false);
  double seconds = nTimeOut.numOr(0);

  if (!rt::File(file)) {
    Report(file + " is missing", {file + " is missing"}, suppress, seconds, Look(oOwner));
    return false;
  }
  // Remembered here because cAlias is filled in after a successful open and can no longer tell who
  // chose it.
  bool chooseAlias = cAlias.empty();
  if (!chooseAlias && rt::Select(rt::Value(cAlias)) != 0) {
    std::string text = "File already open with alias " + Quoted(cAlias);
    Report("  " + text, {text, kAdministrator}, suppress, seconds, Look(oOwner));
    return false;
  }
  bool opened = data::RunGuarded([&] {
    rt::DbUseArea(rt::Value(true), driver, file, chooseAlias ? rt::Value() : rt::Value(cAlias), rt::Value(shared),
                  rt::Value(false));
  });
  if (!opened) {
    std::string note = chooseAlias ? "  File opening error, kpOpenDbf Recover"
                                   : "  File opening error, " + Quoted(cAlias) + " - Recover";
    Report(note, {"File opening error", kAdministrator}, suppress, seconds, Look(oOwner, true));
    return false;
  }
  // A table refused because others hold it raises no runtime error, so the guard reports success
  // and only NetErr shows the failure.
  if (rt::NetErr()) {
    // No alias is known when the open chose none: the box names the file.
    std::string name = chooseAlias ? file : cAlias;
    util::BoxLook look;
    look.owner = oOwner;
    Report(file + " cannot be opened - neterr", {name + " cannot be opened"}, suppress, 0, look);
    return false;
  }
  if (chooseAlias) cAlias = rt::Alias();
  return true;
}

bool kpNetUse(const rt::ArrayPtr& a, const rt::Value& oOwner, const rt::Value& lSuppress) {
  RT_PROC("KPNETUSE");
  std::vector<std::string> opened;
  bool result = true;
  for (rt::Value& entry : a->items) {
    // The loop works on references, so the caller's array changes: an entry "orders" becomes
    // {"orders", NIL, NIL, NIL}, which opens shared with an alias chosen by the runtime.
    if (!entry.isArray()) entry = rt::Value(rt::NewArray({entry}));
    rt::ArrayPtr fields = entry.array();
    while (fields->size() < 4) fields->items.emplace_back();
    std::string alias = fields->at(2).textOr("");
    if (!kpOpenDbf(fields->at(1).textOr(""), alias, fields->at(3), fields->at(4), oOwner, lSuppress)) {
      result = false;
      break;
    }
    // Holds the alias in use, including one the open chose. A table refused because its alias was
    // taken is not added, so the one already open under that alias is not closed below.
    opened.push_back(alias);
  }
  if (!result) {
    for (const std::string& alias : opened) {
      rt::DbSelectArea(rt::Value(alias));
      rt::DbCloseArea();
    }
  }
  return result;
}
