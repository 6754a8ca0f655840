/*
 * Compares files by the date and time of their last write, and erases files by name. OnlyEntry and
 * CompareStamps serve both comparisons, which differ in how they take doubt: when a name matches
 * no file or several, NewerFile answers false, but IsNewer answers true so that the copy is made
 * again.
 */
#include "library/data/fileage.h"

#include <vector>

#include "library/util/argument.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/datetext.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"

namespace {

// The one ordinary file `name` matches; false when none or several do.
bool OnlyEntry(const std::string& name, rt::os::DirEntry& entry) {
  std::vector<rt::os::DirEntry> listed = rt::os::ListDirectory(name);
  if (listed.size() != 1) return false;
  entry = listed.front();
  return true;
}

// -1, 0 or 1 as a's last write is before, at or after b's.
int CompareStamps(const rt::os::DirEntry& a, const rt::os::DirEntry& b) {
  // The date decides first; the time sorts correctly as hh:mm:ss text, "09:05:00" before
  // "10:00:00".
  if (a.date != b.date) return a.date < b.date ? -1 : 1;
  return a.time < b.time ? -1 : a.time == b.time ? 0 : 1;
}

}  // namespace

std::string FileDateTime(const std::string& FileName) {
  RT_PROC("FILEDATETIME");
  std::vector<rt::os::DirEntry> listed = rt::os::ListDirectory(FileName);
  if (listed.empty()) return std::string(12, ' ');
  return rt::DToC(listed.front().date) + " " + listed.front().time;
}

bool NewerFile(const std::string& MaybeNewName, const std::string& RefName) {
  RT_PROC("NEWERFILE");
  rt::os::DirEntry maybe, ref;
  return OnlyEntry(MaybeNewName, maybe) && OnlyEntry(RefName, ref) && CompareStamps(maybe, ref) > 0;
}

bool IsNewer(const std::string& dbfname, const std::string& ntxname) {
  RT_PROC("ISNEWER");
  rt::os::DirEntry source, copy;
  // Equal stamps count as current, while a copy of exactly 1024 bytes does not.
  bool current = OnlyEntry(dbfname, source) && OnlyEntry(ntxname, copy) && copy.size > 1024 &&
                 CompareStamps(copy, source) >= 0;
  return !current;
}

bool NewNTX(const std::string& dbfname, const std::string& ntxname) {
  RT_PROC("NEWNTX");
  return IsNewer(dbfname + ".dbf", ntxname + rt::OrdBagExt());
}

int DelDbf(const std::string& cName) {
  RT_PROC("DELDBF");
  return rt::FErase(cName + ".dbf");
}

int DelNTX(const std::string& cName) {
  RT_PROC("DELNTX");
  return rt::FErase(cName + rt::OrdBagExt());
}

void KillFiles(const rt::Value& skel, const rt::Value& pPath) {
  RT_PROC("KILLFILES");
  // The names are gathered before the first erase, so deleting cannot disturb the listing.
  std::vector<std::string> files;
  if (skel.isArray()) {
    // Elements that are not text become empty names, which the erasing loop passes over.
    for (const rt::Value& name : skel.array()->items) files.push_back(name.textOr(""));
  } else {
    if (!skel.isText()) util::RaiseArgumentError("KillFiles", "pattern or list of names expected");
    std::string folder = pPath.isText() ? rt::AllTrim(pPath.text()) : std::string();
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    // The listed names are joined to the folder again, so that the erase looks there and not in
    // the current folder.
    for (const rt::os::DirEntry& entry : rt::os::ListDirectory(folder + skel.text())) files.push_back(folder + entry.name);
  }
  for (const std::string& file : files) {
    if (!file.empty()) rt::FErase(file);
  }
}
