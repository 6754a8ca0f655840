/*
 * Opens or creates the system-variable table and brings its settings, the memory files and the
 * reference files up to date. SysFInit opens the table and decides whether MVUpd runs; MVUpd
 * refreshes files, then walks the dictionary in index order. An entry ends in a memory file or in
 * the table, and its value passes through a memory variable on the way, so MVUpd saves the memory
 * variables first and restores them at the end. The field helpers read whichever work area is
 * current, so code that changes area must select the right one again before the next field access.
 */
#include "library/data/sysfileinit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "library/data/archiveunpack.h"
#include "library/data/fileage.h"
#include "library/data/guarded.h"
#include "library/data/sharedtables.h"
#include "library/data/sysfile.h"
#include "library/util/problemreports.h"
#include "library/util/prompts.h"
#include "library/util/replaceable.h"
#include "library/util/textfiles.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/core/memvar.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"
#include "runtime/core/thread.h"
#include "runtime/os/files.h"
#include "runtime/os/places.h"
#include "runtime/table/tablefunctions.h"

namespace {

constexpr const char* kDictionary = "MEMVARN.DBS";
constexpr const char* kArchive = "NEWFILES.ZIP";
constexpr int kMemHeader = 32;
constexpr int32_t kJulianOfYear100 = 1757585;
constexpr int32_t kJulianOfYear9999End = 5373484;  // 31 December 9999

// The date of a Julian day number; the empty date for a number no date has.
rt::Date JulianDate(double number) {
  // The finite test is needed because a NaN passes both comparisons, and converting one to an
  // integer is undefined. The upper limit lies one above the last day so that a fraction on that
  // day still counts; the cast then drops the fraction. For 2451545 the result is 693960 days
  // after 1 January 100, which is 1 January 2000.
  if (!std::isfinite(number) || number < kJulianOfYear100 || number >= kJulianOfYear9999End + 1.0) return rt::Date();
  return rt::Date::fromYmd(100, 1, 1).plusDays(int64_t(number) - kJulianOfYear100);
}

// The executable's folder when it is the program's own ("varnholt" in any
// case, with or without an extension); "" otherwise.
std::string OwnProgramFolder() {
  std::filesystem::path exe(rt::ExeName());
  if (rt::Upper(exe.stem().string()) != "VARNHOLT") return "";
  return exe.parent_path().string() + "/";
}

util::Replaceable<data::UpdateServices>& Installed() {
  static util::Replaceable<data::UpdateServices> services(data::UpdateServices{
      .quit = [] { rt::Quit(); },
      .programFolder = OwnProgramFolder,
  });
  return services;
}

void Note(const std::string& line) {
  std::string log = "SYSFILER.TXT";
  MyFileAppend(log, rt::DToC(rt::Date::today()) + " " + rt::Time() + " " + line);
}

std::string FieldText(const char* field) { return rt::FieldGet(rt::FieldPos(field)).textOr(""); }

// A NIL or an array counts the same as no variable at all, so callers then fall back on the
// dictionary's base value.
bool IsPlainType(const std::string& name) {
  if (!rt::IsMemvar(name)) return false;
  rt::Value v = rt::MemvarGet(name);
  return v.isText() || v.isNumber() || v.isDate() || v.isLogical();
}

bool IsIdentifier(const std::string& name) {
  // The casts matter: isalpha and isalnum are undefined for a negative char, which a name with
  // bytes above 127 would give.
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Sets the memory variable `name` (public) to the entry's base value; false
// when the base value is no literal (noted).
bool AssignBaseValue(const std::string& name, const std::string& baseValue) {
  std::optional<rt::Value> value = data::ParseBaseValue(baseValue);
  if (!value) {
    Note(name + ": Base value is not a literal : " + baseValue);
    return false;
  }
  rt::DeclarePublic(name);
  rt::MemvarPut(name, *value);
  return true;
}

// Creates a system variable the table does not hold yet from its memory variable.
void CreateSystemVariable(const std::string& name, const std::string& kind, const std::string& description) {
  rt::Value value = rt::MemvarGet(name);
  auto put = [](const char* field, const rt::Value& v) { rt::FieldPut(rt::FieldPos(field), v); };
  // Adds a counter's record and leaves it locked for the caller to commit. The digits after the
  // kind's prefix give RETLEN: "INC8" with widthAt 3 leaves "8", while a bare "INC" leaves an
  // empty text, whose value 0 becomes the width 6.
  auto counter = [&](const char* type, const char* returns, size_t widthAt) {
    if (!AddRec(rt::Value(10))) return false;
    double width = rt::Val(kind.substr(std::min(widthAt, kind.size()))).value;
    put("NAME", rt::Value(rt::Upper(name)));
    put("VARTYPE", rt::Value(type));
    put("VALUE", rt::Value(rt::Str(rt::Value(value.numOr(0)).numberParts())));
    put("RETLEN", rt::Value(width > 0 ? width : 6));
    put("RETTYPE", rt::Value(returns));
    return true;
  };
  bool made = true;
  // "INC" has to be tested before "IN", because a kind that begins with "INC" begins with "IN" too
  // and would become the other counter type.
  if (kind.rfind("DATE", 0) == 0) {
    made = AddRec(rt::Value(10));
    if (made) {
      put("NAME", rt::Value(rt::Upper(name)));
      put("VARTYPE", rt::Value("DC"));
      // The rate is dated 300 days back so that a read for today, or for a date some months ago,
      // already finds a rate that applies.
      put("VALUE", rt::Value(rt::Str(rt::Value(value.numOr(0)).numberParts(), 18, 6) +
                             rt::DToC(rt::Date::today().plusDays(-300))));
      put("RETTYPE", rt::Value("D"));
    }
  } else if (kind.rfind("INC", 0) == 0) {
    made = counter("INC", "C", 3);
  } else if (kind.rfind("IN", 0) == 0) {
    made = counter("IN", "N", 2);
  } else {
    SysAcs(rt::Value(name), value);
  }
  if (!made) return;
  rt::DbCommit();
  rt::DbUnlock();
  // The record is looked up again by name, because the branch that writes through SysAcs does not
  // add the record here. When the seek or the lock fails, the variable stays without its
  // description.
  if (rt::DbSeek(rt::Value(rt::Upper(name))) && RecLock(rt::Value(30))) {
    put("DESCRIPT", rt::Value(description));
    rt::DbCommit();
    rt::DbUnlock();
  }
}

// One dictionary entry for a system variable (the system table's area current).
void UpdateSystemVariable(const std::string& name, const std::string& kind, const std::string& forced,
                          const std::string& baseValue, const std::string& description) {
  const std::string key = rt::Upper(name);
  // The name is compared after the seek because a seek may stop at a longer name with the same
  // beginning: looking for "RATE" can land on "RATE2".
  bool found = rt::DbSeek(rt::Value(key)) && rt::Trim(FieldText("NAME")) == key;
  if (found) {
    // A variable already in the table keeps the user's value unless the entry is marked exactly
    // "F".
    if (forced != "F") return;
    rt::PrivateScope scope;
    rt::DeclarePrivate(name);
    std::optional<rt::Value> value = data::ParseBaseValue(baseValue);
    if (!value) {
      Note(name + ": Base value is not a literal : " + baseValue);
      return;
    }
    rt::MemvarPut(name, *value);
    if (!RecLock()) return;
    // The type letter is changed first, so that SysAcs finds the record already marked with the
    // type of the new value. The lock is given up before the call because SysAcs locks the record
    // itself for its write.
    rt::FieldPut(rt::FieldPos("VARTYPE"), rt::Value(std::string(1, value->typeLetter())));
    rt::DbCommit();
    rt::DbUnlock();
    SysAcs(rt::Value(name), *value);
    return;
  }
  // Without the forced mark, a memory variable that already has a usable value wins over the base
  // value, so a setting known only in memory is carried into the table.
  if (!IsPlainType(name) || forced.rfind("F", 0) == 0) {
    if (!AssignBaseValue(name, baseValue)) return;
  }
  if (IsPlainType(name)) CreateSystemVariable(name, kind, description);
}

// The dictionary's "M" entries by memory file: the names each file keeps.
std::map<std::string, std::vector<std::string>> MemoryFileEntries() {
  std::map<std::string, std::vector<std::string>> entries;
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) {
    if (rt::AllTrim(FieldText("MV_CNV")) == "M") {
      entries[rt::Trim(FieldText("MV_FILENAM"))].push_back(rt::AllTrim(FieldText("MV_NAME")));
    }
  }
  return entries;
}

bool NamedIn(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return rt::Upper(n) == rt::Upper(name); });
}

// Walks the dictionary (its area current, the system table's `svarea`).
void WalkDictionary(int svarea) {
  const int dictionary = rt::Select();
  const std::map<std::string, std::vector<std::string>> files = MemoryFileEntries();
  std::string mFile = "_";
  for (rt::DbGoTop(); !rt::Eof();) {
    const std::string file = rt::Trim(FieldText("MV_FILENAM"));
    if (file != mFile) {
      mFile = file;
      if (!mFile.empty()) {
        // The conversion comes before the restore because it writes the file the restore reads.
        // Only names the dictionary lists for this file are loaded; others are also left out when
        // the group is saved.
        if (rt::File(mFile + ".MEM")) mem2qvf(mFile);
        auto own = files.find(mFile);
        std::vector<std::string> known = own == files.end() ? std::vector<std::string>{} : own->second;
        if (rt::File(mFile + rt::MemExt())) {
          rt::RestoreMemvars(rt::os::ResolvePath(mFile + rt::MemExt()),
                             [&](const std::string& name) { return NamedIn(known, name); });
        }
      }
    }
    const std::string name = rt::AllTrim(FieldText("MV_NAME"));
    const std::string kind = rt::AllTrim(FieldText("MV_CNV"));
    const std::string forced = FieldText("MV_TYPE");
    const std::string baseValue = rt::Trim(FieldText("MV_BASEVAL"));
    if (kind == "M") {
      // A value loaded from the memory file stays unless the entry is forced. An entry with an
      // empty base value or no file name assigns nothing.
      bool wanted = forced.rfind("F", 0) == 0 || !IsPlainType(name);
      if (wanted && !baseValue.empty() && !mFile.empty()) AssignBaseValue(name, baseValue);
    } else if (kind != "DEL" && !name.empty()) {
      const std::string description = FieldText("MV_DESC");
      rt::DbSelectArea(rt::Value(svarea));
      UpdateSystemVariable(name, kind, forced, baseValue, description);
      // The dictionary must be current again here, or the skip below would move the system table
      // and the walk would lose its place.
      rt::DbSelectArea(rt::Value(dictionary));
    }
    rt::DbSkip(1);
    // Past the last record the name becomes a text that no file name equals, so the last group is
    // saved like the others.
    const std::string next = rt::Eof() ? std::string("\x01") : rt::Trim(FieldText("MV_FILENAM"));
    auto own = files.find(mFile);
    if (next != mFile && !mFile.empty() && own != files.end()) {
      rt::SaveMemvarsNamed(rt::os::ResolvePath(mFile + rt::MemExt()), own->second);
    }
  }
}

// Copies the newer reference files of the program folder here, each through a
// temporary file renamed into place; one in use stays as it is.
void RefreshReferenceFiles(const std::string& programFolder) {
  for (const std::string& name : data::ReferenceFiles()) {
    const std::string source = programFolder + name;
    if (!rt::File(source) || !IsNewer(source, name)) continue;
    // The copy is written beside its target and then renamed, so a reader does not meet a
    // half-written file and a failed copy leaves the old one in place. After a failure the loop
    // goes on with the next file.
    const std::string temporary = "." + name + ".update";
    if (!rt::CopyFile(source, temporary) || !rt::FRenameReplacing(temporary, name)) {
      rt::FErase(temporary);
      Note(name + ": Not refreshed, in use or not writable");
    }
  }
}

}  // namespace

namespace data {

UpdateServices SetUpdateServices(UpdateServices services) { return Installed().set(std::move(services)); }

// The list serves twice: as the files to refresh, and as the only names accepted from the update
// archive. A name added here is therefore also allowed in the archive.
const std::vector<std::string>& ReferenceFiles() {
  static const std::vector<std::string> files = {
      "VORREF.DBS",  "MEMVARN.DBS",  "LOCATE.DBS",  "FILEDICT.DBS", "NEWFILES.ZIP", "MENUDICT.DBS", "FIBLEVY.DBS",
      "NEWCONV.DBS", "FRM_KEYS.DBS", "GEN_FRM.DBS", "SPCREF.DBS",   "STTEREF.DBS",  "VESSELS.DBS"};
  return files;
}

std::optional<rt::Value> ParseBaseValue(const std::string& text) {
  const std::string t = rt::AllTrim(text);
  // Two characters are required so that a lone quote is not taken as both its own opening and
  // closing mark. The text between the marks is kept with its blanks, and "" gives an empty text.
  if (t.size() >= 2) {
    char open = t.front(), close = t.back();
    if ((open == '"' && close == '"') || (open == '\'' && close == '\'') || (open == '[' && close == ']')) {
      return rt::Value(t.substr(1, t.size() - 2));
    }
  }
  const std::string upper = rt::Upper(t);
  if (upper == ".T." || upper == ".Y.") return rt::Value(true);
  if (upper == ".F." || upper == ".N.") return rt::Value(false);
  if (upper == "DATE()") return rt::Value(rt::Date::today());
  static const std::regex date(R"(CTOD\(\s*["']([^"']*)["']\s*\))", std::regex::icase);
  std::smatch match;
  if (std::regex_match(t, match, date)) return rt::Value(rt::CToD(match[1].str()));
  static const std::regex number(R"([+-]?(\d+(\.\d*)?|\.\d+))");
  if (std::regex_match(t, number)) {
    // The digits after the point become the value's decimals: in "12.50" the point is at 2 and the
    // size is 5, so 5 - 2 - 1 = 2. "5." gives 0.
    size_t dot = t.find('.');
    int decimals = dot == std::string::npos ? 0 : static_cast<int>(t.size() - dot - 1);
    return rt::Value::number(rt::Val(t).value, decimals);
  }
  return std::nullopt;
}

std::vector<LegacyVariable> ReadLegacyMemFile(const std::string& bytes) {
  std::vector<LegacyVariable> variables;
  auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
  // Fewer than 32 bytes left cannot hold a header, so a closing end mark ends the loop.
  for (size_t at = 0; at + kMemHeader <= bytes.size();) {
    const size_t header = at;
    at += kMemHeader;
    // strnlen stops at 11 bytes, so a name that fills its field without a zero byte does not run
    // on into the type.
    std::string name(bytes.data() + header, strnlen(bytes.data() + header, 11));
    const char type = static_cast<char>(byte(header + 11) - 128);
    const size_t low = byte(header + 16), high = byte(header + 17);
    rt::Value value;
    size_t length = 0;
    if (type == 'C') {
      // The two bytes form the length, with the high one counting 256s: 44 and 1 give 300. The
      // last byte stored is the closing zero, so the text itself has 299 characters. For a number
      // the high byte holds the decimals instead.
      length = low + 256 * high;
      // A value cut off by the end of the file ends the reading; the variables read before it are
      // still returned.
      if (at + length > bytes.size()) break;
      value = rt::Value(bytes.substr(at, length > 0 ? length - 1 : 0));
    } else if (type == 'L') {
      length = 1;
      if (at + length > bytes.size()) break;
      value = rt::Value(bytes[at] != 0);
    } else if (type == 'N' || type == 'D') {
      length = 8;
      if (at + length > bytes.size()) break;
      double number;
      std::memcpy(&number, bytes.data() + at, 8);  // little-endian, as the machine
      value = type == 'N' ? rt::Value::number(number, static_cast<int>(high)) : rt::Value(JulianDate(number));
    } else {
      continue;
    }
    at += length;
    // The position has already moved past the value, so leaving out a bad name does not disturb
    // where the next header is read.
    if (IsIdentifier(name)) variables.push_back({name, value});
  }
  return variables;
}

std::string UnpackUpdateArchive(const std::string& archive) {
  const std::string folder = ".newfiles.update";
  std::error_code ec;
  // What an interrupted run left behind is removed first, so that old files do not mix with the
  // new ones.
  std::filesystem::remove_all(folder, ec);
  UnzipReport report = UnzipWithReport(archive, folder, {}, {}, true);
  auto cleanUp = [&] { std::filesystem::remove_all(folder, ec); };
  if (report.files < 0) return "The unzip library cannot be loaded";
  if (!report.errors.empty()) {
    cleanUp();
    return "The archive has entries that were refused: " + report.errors.front();
  }
  // Names and open files are checked for the whole archive before the first rename, so a refusal
  // here leaves the current folder's files as they were. An entry with a folder in its name equals
  // no listed name and is refused.
  const std::vector<std::string>& allowed = ReferenceFiles();
  for (const std::string& entry : report.entries) {
    bool listed = entry != kArchive && std::any_of(allowed.begin(), allowed.end(), [&](const std::string& name) {
                    return rt::Upper(name) == rt::Upper(entry);
                  });
    if (!listed) {
      cleanUp();
      return "The archive holds a file that is no reference file: " + entry;
    }
  }
  for (const std::string& entry : report.entries) {
    if (rt::os::FileIsOpen(rt::os::ResolvePath(entry))) {
      cleanUp();
      return entry + " is in use";
    }
  }
  std::string failed;
  for (const std::string& entry : report.entries) {
    // The rename stands first in the condition so that it is tried for each entry even after one
    // has failed; only the first failure is reported.
    if (!rt::FRenameReplacing(folder + "/" + entry, entry) && failed.empty()) failed = entry + " could not be replaced";
  }
  cleanUp();
  return failed;
}

}  // namespace data

bool mem2qvf(const std::string& cMemFileName) {
  RT_PROC("MEM2QVF");
  const int handle = rt::FOpen(cMemFileName + ".MEM", rt::os::kOpenRead | rt::os::kShareDenyWrite);
  if (handle < 0) {
    Note("error: cannot open file " + cMemFileName + ".MEM errorCode: " + std::to_string(rt::FError()));
    return false;
  }
  std::string bytes, chunk;
  while (rt::FRead(handle, chunk, 65536) > 0) bytes += chunk;
  rt::FClose(handle);
  // The variables are private to this scope, so the file's values do not overwrite variables of
  // the same name that the caller has.
  rt::PrivateScope scope;
  std::vector<std::string> names;
  for (const data::LegacyVariable& v : data::ReadLegacyMemFile(bytes)) {
    rt::DeclarePrivate(v.name);
    rt::MemvarPut(v.name, v.value);
    names.push_back(v.name);
  }
  // The .MEM file is renamed only after the save succeeded, so a failed conversion can be tried
  // again. Once renamed it is not converted a second time, which would put old values over newer
  // ones.
  if (!rt::SaveMemvarsNamed(rt::os::ResolvePath(cMemFileName + rt::MemExt()), names)) return false;
  rt::FErase(cMemFileName + ".OME");
  return rt::FRename(cMemFileName + ".MEM", cMemFileName + ".OME") == 0;
}

void MVUpd() {
  RT_PROC("MVUPD");
  const data::UpdateServices io = Installed().get();
  const std::string programFolder = io.programFolder();
  if (!programFolder.empty()) {
    // When the program runs from the current folder, source and target are the same files and
    // there is nothing to copy.
    if (programFolder != rt::CurDir() + "/") RefreshReferenceFiles(programFolder);
    if (rt::File(kArchive)) {
      // The program folder's copy: the one here may be older.
      std::string why = data::UnpackUpdateArchive(programFolder + kArchive);
      if (!why.empty()) util::Notify({"The update archive NEWFILES.ZIP was not unpacked.", why});
    }
  }
  if (!rt::File(kDictionary)) {
    util::Notify({"Missing File MEMVARN.DBS", "System will not Function.", "Copy latest files MEMVARN.DBS",
                  "and VORREF.DBS to this directory.", "They are in VORNUPD.ZIP on the Update Disk."});
    // The return is needed because the quit service can be replaced by one that comes back.
    io.quit();
    return;
  }
  const std::string saved = rt::os::ResolvePath(std::string("MVU") + rt::MemExt());
  rt::SaveMemvars(saved, "*");
  rt::PrivateScope scope;
  // The system table must already be open in this thread, as SysFInit sees to: the walk switches
  // to it by this area number.
  const int svarea = rt::Select(rt::Value(data::SysFileName()));
  const int caller = rt::Select();
  auto notUpdated = [&](const std::string& why) {
    util::Notify({why, "The system file was not updated."});
    rt::DbSelectArea(rt::Value(caller));
  };
  if (!NetUse(kDictionary, rt::Value(false), rt::Value("MEMVARN"), rt::Value(30), rt::Value(true))) {
    return notUpdated("MEMVARN.DBS cannot be opened.");
  }
  // The walk goes by this order: without it, it would take the entries as they stand.
  if (!data::CreateIndexUnderFileLock("temp", "mv_order+mv_filenam", rt::Value(30))) {
    rt::DbCloseArea();
    return notUpdated("The index of MEMVARN.DBS could not be built.");
  }
  // A runtime error in the walk ends only the walk. Either table may be current then, so MEMVARN
  // is selected by its alias before it is closed.
  bool walked = data::RunGuarded([&] { WalkDictionary(svarea); });
  rt::DbSelectArea(rt::Value("MEMVARN"));
  rt::DbCloseArea();
  if (!walked) util::Notify({"The system file update stopped.", "See SYSFILER.TXT"});
  const std::string lfrsys = std::string("LFRSYS") + rt::MemExt(), r7k = std::string("R7KSYS") + rt::MemExt();
  if (rt::File(lfrsys)) {
    // The older file is erased only once its copy exists; if the copy fails, it stays.
    if (rt::File(r7k) && rt::CopyFile(r7k, std::string("R7KSYS2") + rt::MemExt())) rt::FErase(r7k);
    rt::FRename(lfrsys, r7k);
  }
  rt::ReleasePrivates();
  if (rt::File(saved)) rt::RestoreMemvars(saved);
  rt::DbSelectArea(rt::Value(caller));
}

bool SysFInit(const rt::Value& FSpec, const rt::Value& Version, const rt::Value& lRein) {
  RT_PROC("SYSFINIT");
  const int xArea = rt::Select();
  // A table already open in this thread ends the call at once: neither the index nor the version
  // is looked at again.
  if (rt::Select(rt::Value(data::SysFileName())) != 0) return true;
  // The split is at the first point: "mysys.dat" gives the base "MYSYS" and the extension ".dat",
  // and "mysys" gets ".DBF".
  if (FSpec.isText() && FSpec.text().size() > 1) {
    const std::string spec = FSpec.text();
    const size_t dot = spec.find('.');
    data::SetSysFileName(rt::Upper(spec.substr(0, dot)), dot == std::string::npos ? ".DBF" : spec.substr(dot));
  }
  const std::string base = data::SysFileName(), file = base + data::SysFileExt();
  const data::UpdateServices io = Installed().get();
  if (!rt::File(file)) {
    rt::DbCreate(file, data::SysFileStructure());
    SysAcs(rt::Value(true));
    rt::DbSelectArea(rt::Value(base));
    MVUpd();
    rt::DbSelectArea(rt::Value(xArea));
    return true;
  }
  if (lRein.logicalOr(false)) {
    // The index is rebuilt only with the table to ourselves; refused: skipped.
    data::RunGuarded([&] {
      // An exclusive open that is refused sets NetErr, and the return leaves only this block; the
      // start goes on with the index as it is.
      rt::DbUseArea(rt::Value(true), {}, file, {}, rt::Value(false), rt::Value(false));
      if (rt::NetErr()) return;
      rt::DbCreateIndex(base, "UPPER(Name)");
      // Having the table exclusive means no one else has it open, so a USERSIN above zero is left
      // over and goes back to 0.
      rt::Value users = SysAcs(rt::Value("USERSIN"));
      if (users.isNumber() && users.num() > 0) SysAcs(rt::Value("USERSIN"), rt::Value(0));
      rt::DbSelectArea(rt::Value(base));
      rt::DbCloseArea();
    });
  }
  SysAcs(rt::Value(true));
  rt::DbSelectArea(rt::Value(base));
  if (rt::File("lfrsys.mem")) {
    util::Notify({"LFRSYS.MEM exists", "You have restored an old version of the system, without removing SYSFILE.DBF",
                  "Remove Sysfile.dbf, or call support for advice."});
    io.quit();
    return true;
  }
  // VERSION missing from the table reads as NIL, so its type differs: SysVarEqual writes it and
  // gives false, and the update runs. LastRec counts the current area, which must still be the
  // system table.
  if ((Version.isText() && !SysVarEqual("VERSION", Version)) || rt::LastRec() < 4) MVUpd();
  rt::DbSelectArea(rt::Value(xArea));
  return true;
}
