#include "client/structureupgrade.h"

#include <cstdio>
#include <string_view>

#include "client/globals.h"
#include "client/maker.h"
#include "library/util/prompts.h"
#include "library/util/replaceable.h"
#include "library/util/textfiles.h"
#include "runtime/core/compare.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"

namespace client {
namespace {

using rt::Value;

constexpr std::string_view kNewCopy = "tbNewStr.dbf";
constexpr std::string_view kOldCopy = "tbOldStr.dbf";

util::Replaceable<RenameFn>& Rename() {
  static util::Replaceable<RenameFn> rename(&rt::FRename);
  return rename;
}

std::string FieldName(const Value& field) { return field.array()->at(1).text(); }

// Appends a line to UpateErr.txt in the data folder.
void NoteUpgradeError(const std::string& line) {
  std::string file = DataPath() + "UpateErr.txt";
  MyFileAppend(file, line);
}

// Tells the user what failed and notes it; the old table stays.
void ReportFailure(const std::string& what, const std::string& table) {
  util::Notify({what, "Data file " + table + " keeps its old structure"});
  NoteUpgradeError(what + " (" + table + ")");
}

// Opens `file` in a new area (shared, or exclusive for the swap), asking
// Retry or Abort while another process is in the way. False when the user
// aborts or the open fails otherwise.
bool OpenForUpgrade(const std::string& file, bool shared) {
  for (;;) {
    if (rt::DbUseArea(true, {}, file, {}, shared, false)) return true;
    if (!rt::NetErr()) return false;
    int answer = util::Notify({"File not available " + file, "Probable cause file in use by another process."},
                              {"Retry", "Abort"});
    if (answer != 1) {
      util::Notify({"File Update aborted", "System is now unstable"});
      return false;
    }
  }
}

struct Stored {
  rt::ArrayPtr fields = rt::NewArray();
  long liveRecords = 0;  // not marked deleted
};

// The stored structure of the open current table, with its live record
// count when `count`, and closes it.
Stored ReadAndClose(bool count) {
  Stored stored;
  stored.fields = rt::DbStruct();
  if (count)
    for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1))
      if (!rt::Deleted()) ++stored.liveRecords;
  rt::DbCloseArea();
  return stored;
}

size_t FindByName(const rt::Array& fields, const std::string& name) {
  for (size_t k = 1; k <= fields.size(); ++k)
    if (FieldName(fields.at(k)) == name) return k;
  return 0;
}

rt::ArrayPtr Differences(const rt::Array& stored, const rt::Array& wanted) {
  rt::ArrayPtr diffs = rt::NewArray();
  auto add = [&diffs](const char* text, const Value& field) { diffs->items.push_back(rt::NewArray({text, field})); };
  for (const Value& field : stored.items)
    if (FindByName(wanted, FieldName(field)) == 0) add("Removed ", field);
  for (size_t i = 1; i <= wanted.size(); ++i) {
    size_t p = FindByName(stored, FieldName(wanted.at(i)));
    if (p == 0)
      add("Added ", wanted.at(i));
    else if (!AreArraysSame(stored.at(p), wanted.at(i)))
      add("Different ", stored.at(p));
    else if (p != i)
      add("Moved ", stored.at(p));
  }
  return diffs;
}

// Copies every live record of `file` into a new table `copy` of the wanted
// structure. The number of records copied, or -1 after telling what failed.
long CopyInto(const std::string& copy, const std::string& file, const rt::ArrayPtr& wanted) {
  if (rt::File(copy) && rt::FErase(copy) != 0) {
    ReportFailure("Couldn't remove the old copy " + copy, file);
    return -1;
  }
  if (!rt::DbCreate(copy, Value(wanted)) || rt::NetErr()) {
    util::Notify({"Couldn't create New File structure for", "Data file " + file});
    NoteUpgradeError("Couldn't create " + copy + " for " + file);
    return -1;
  }
  if (!rt::DbUseArea(true, {}, copy, {}, false, false)) {
    util::Notify({"Couldn't open " + copy, "for Data file " + file});
    NoteUpgradeError("Couldn't open " + copy + " for " + file);
    return -1;
  }
  bool appended = rt::AppendFrom(file) && !rt::NetErr();
  long copied = rt::LastRec();
  rt::DbCloseArea();
  if (!appended) {
    util::Notify({"New file structure has not been enabled", "Data was not imported"});
    NoteUpgradeError("Couldn't copy the records of " + file + " into " + copy);
    return -1;
  }
  return copied;
}

std::string CountText(long n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%10ld", n);
  return buffer;
}

// The copy lost or gained records: the old table stays, the user is told.
Value ReportCorruption(const std::string& file, long oldCount, long copied) {
  std::string line = "Corruption detected in File " + file + " at position " + std::to_string(copied);
  NoteUpgradeError(line);
  util::Notify({std::string("Please call ") + maker::kCompany + " support on " + maker::kSupportPhone +
                    " or write to " + maker::kSupportMail,
                line, CountText(oldCount) + "  :" + CountText(copied), " System will be unstable"});
  return rt::NewArray({"Corrupt ", rt::NewArray({"Record", copied})});
}

// Old table to the backup name, copy to the table's name, backup erased
// last. On a failure everything that was moved goes back.
bool SwapIn(const std::string& copy, const std::string& file, const std::string& backup) {
  RenameFn rename = Rename().get();
  if (rt::File(backup) && rt::FErase(backup) != 0) {
    ReportFailure("Couldn't remove the old backup " + backup, file);
    return false;
  }
  if (rename(file, backup) != 0) {
    ReportFailure("Couldn't rename " + file + " to " + backup, file);
    return false;
  }
  if (rename(copy, file) != 0) {
    bool restored = rename(backup, file) == 0;
    ReportFailure("Couldn't rename " + copy + " to " + file, restored ? file : backup);
    return false;
  }
  if (rt::FErase(backup) != 0) NoteUpgradeError("Couldn't erase " + backup + " after upgrading " + file);
  return true;
}

}  // namespace

RenameFn SetUpgradeRename(RenameFn rename) { return Rename().set(rename); }

rt::ArrayPtr kpCheckDbfStuc(std::string cFilename, const rt::ArrayPtr& apFields) {
  const int area = rt::Select();
  const std::string folder = DataPath();
  if (cFilename.find(folder) == std::string::npos) cFilename = folder + cFilename;
  for (Value& field : apFields->items) {
    Value& name = field.array()->at(1);
    name = rt::Upper(rt::AllTrim(name.text()));
  }

  Stored stored;
  if (rt::File(cFilename)) {
    // A shared look is enough to compare; only a rebuild needs the table alone.
    if (!OpenForUpgrade(cFilename, true)) {
      rt::DbSelectArea(area);
      return rt::NewArray();
    }
    stored = ReadAndClose(false);
  }
  rt::ArrayPtr diffs = Differences(*stored.fields, *apFields);
  if (!stored.fields->empty() && !diffs->empty()) {
    if (!OpenForUpgrade(cFilename, false)) {
      rt::DbSelectArea(area);
      return rt::NewArray();
    }
    stored = ReadAndClose(true);
  }

  if (stored.fields->empty()) {
    rt::DbCreate(cFilename, Value(apFields));
  } else if (!diffs->empty()) {
    const std::string copy = folder + std::string(kNewCopy);
    long copied = CopyInto(copy, cFilename, apFields);
    if (copied < 0 || (copied == stored.liveRecords && !SwapIn(copy, cFilename, folder + std::string(kOldCopy))))
      diffs = rt::NewArray();
    else if (copied != stored.liveRecords)
      diffs->items.push_back(ReportCorruption(cFilename, stored.liveRecords, copied));
  }
  rt::DbSelectArea(area);
  return diffs;
}

bool AreArraysSame(const Value& a1, const Value& a2) {
  if (!a1.isArray() || !a2.isArray()) return false;
  const rt::Array& x = *a1.array();
  const rt::Array& y = *a2.array();
  if (x.size() != y.size()) return false;
  for (size_t k = 1; k <= x.size(); ++k) {
    const Value& a = x.at(k);
    const Value& b = y.at(k);
    if (a.type() != b.type()) return false;
    if (a.isArray()) {
      if (!AreArraysSame(a, b)) return false;
    } else if (a.isText() || a.isNumber() || a.isDate() || a.isLogical()) {
      if (!rt::Equal(a, b)) return false;
    }
  }
  return true;
}

}  // namespace client
