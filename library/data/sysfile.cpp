#include "library/data/sysfile.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "library/data/sharedtables.h"
#include "library/util/problemreports.h"
#include "library/util/prompts.h"
#include "library/util/textfiles.h"
#include "runtime/core/array.h"
#include "runtime/core/binpack.h"
#include "runtime/core/callstack.h"
#include "runtime/core/compare.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/core/error.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"

namespace {

constexpr size_t kNameWidth = 10;
constexpr size_t kValueWidth = 30;
constexpr int kContinued = 1;  // RETDEC of a record that continues a text
constexpr const char* kFailure = " System File failure ";

std::mutex gMutex;
std::string gSvfile = "SYSFILE";  // svfile: base name and alias
std::string gSvExt = ".DBF";      // svExt

rt::Value Get(const char* field) { return rt::FieldGet(rt::FieldPos(field)); }
void Put(const char* field, const rt::Value& value) { rt::FieldPut(rt::FieldPos(field), value); }
std::string Text(const char* field) { return Get(field).textOr(""); }
double Number(const char* field) { return Get(field).numOr(0); }
std::string VarType() { return rt::Trim(Text("VARTYPE")); }
bool Continues() { return Number("RETDEC") == kContinued; }
std::string ValType(const rt::Value& v) { return std::string(1, v.typeLetter()); }
rt::Number Whole(double n) { return rt::Number{n, 0}; }

// One access: what it must put back on every way out.
class Access {
 public:
  Access(std::string name, int callerArea) : name_(std::move(name)), callerArea_(callerArea) {}
  const std::string& name() const { return name_; }
  bool closeIt = false;  // the access opened the table and closes it again

  // Puts back what the access changed: locks, the table it opened, the area.
  void finish() {
    if (rt::Used()) {
      rt::DbCommit();
      rt::DbUnlock();
    }
    if (closeIt) rt::DbCloseArea();
    rt::DbSelectArea(rt::Value(callerArea_));
  }
  // Tells the user, puts back and breaks to the caller's recovery.
  [[noreturn]] void fail(const std::vector<std::string>& lines) {
    util::Notify(lines);
    finish();
    rt::Break(rt::Value(lines.size() > 1 ? lines[1] : lines[0]));
  }
  void lock() {
    if (!RecLock(rt::Value(30))) fail({kFailure, "Cannot Lock record" + rt::Str(Whole(rt::RecNo()), 4), "Variable " + name_});
  }
  // Appends a record of this variable (current and locked).
  void append(bool array, const rt::Value& limit = rt::Value(10)) {
    if (!AddRec(limit)) fail({kFailure, "Cannot Add record", "Variable " + name_});
    Put("NAME", rt::Value(name_));
    Put("VARRAY", rt::Value(array));
  }

 private:
  std::string name_;
  int callerArea_;
};

bool OnVariable(const std::string& name) { return !rt::Eof() && rt::Trim(Text("NAME")) == name; }

// The records of the variable from the current one on, in index order; the
// current record stays current.
std::vector<long> VariableRecords(const std::string& name) {
  std::vector<long> records;
  for (; OnVariable(name); rt::DbSkip(1)) records.push_back(rt::RecNo());
  if (!records.empty()) rt::DbGoto(records.front());
  return records;
}

// Hands out the records to write in order: the variable's own, then new ones.
class Slots {
 public:
  Slots(Access& access, std::vector<long> records, bool array)
      : access_(access), records_(std::move(records)), array_(array) {}
  // Makes the next record current and locked.
  void next() {
    if (used_ < records_.size()) {
      rt::DbGoto(records_[used_++]);
      access_.lock();
      if (rt::Deleted()) rt::DbRecall();  // a surplus record of an earlier, longer array
    } else {
      access_.append(array_);
    }
  }
  // The records not handed out.
  std::vector<long> rest() const { return {records_.begin() + long(used_), records_.end()}; }

 private:
  Access& access_;
  std::vector<long> records_;
  bool array_;
  size_t used_ = 0;
};

// Writes `text` into the slots: 30 characters a record, the continuation
// records marked, as long as more than blanks remain.
void WriteText(Slots& slots, const std::string& text) {
  std::string rest = text;
  bool first = true;
  do {
    slots.next();
    Put("VARTYPE", rt::Value("C"));
    Put("RETDEC", rt::Value(first ? 0 : kContinued));
    Put("VALUE", rt::Value(rest.substr(0, std::min(rest.size(), kValueWidth))));
    Put("RETLEN", rt::Value(double(rest.size())));
    rest = rest.size() > kValueWidth ? rest.substr(kValueWidth) : std::string();
    first = false;
  } while (!rt::AllTrim(rest).empty());
}

// The text from record `at` of `records` on: whole records while RETLEN goes
// past them, then RETLEN characters of the next record. RETLEN alone tells
// where a text ends, so texts of other writers read whole. *used (when
// given) receives the number of records the text took.
std::string ReadText(const std::vector<long>& records, size_t at, size_t* used = nullptr) {
  std::string text;
  size_t i = at;
  for (; i < records.size(); ++i) {
    rt::DbGoto(records[i]);
    const std::string value = Text("VALUE") + std::string(kValueWidth, ' ');
    const size_t length = static_cast<size_t>(std::max(0.0, Number("RETLEN")));
    if (length <= kValueWidth) {
      text += value.substr(0, length);
      break;
    }
    text += value.substr(0, kValueWidth);
  }
  if (used) *used = std::min(i + 1, records.size()) - at;
  return text;
}

// Blanks records left over from a longer text, as continuations of nothing.
void BlankRecords(Access& access, const std::vector<long>& records) {
  for (long record : records) {
    rt::DbGoto(record);
    access.lock();
    Put("VALUE", rt::Value(""));
    Put("RETLEN", rt::Value(0));
    Put("RETDEC", rt::Value(kContinued));
  }
}

bool ReadLogical(const std::string& v) {
  if (v.size() >= 2 && v[0] == '.') return std::string(".Tt").find(v[1]) != std::string::npos;
  return !v.empty() && std::string("YyTt").find(v[0]) != std::string::npos;
}

// The dated entries of the variable: {date, rate, record}.
struct DatedEntry {
  rt::Date date;
  rt::Value rate;
  long record;
};
std::vector<DatedEntry> DatedEntries(const std::vector<long>& records) {
  std::vector<DatedEntry> entries;
  for (long record : records) {
    rt::DbGoto(record);
    const std::string value = Text("VALUE");
    entries.push_back({rt::CToD(value.size() > 18 ? value.substr(18) : ""),
                       rt::Value(rt::Val(value.substr(0, std::min<size_t>(18, value.size()))).value), record});
  }
  return entries;
}

// The rate of the latest date not after `at`; the first entry when none is.
rt::Value DatedRead(const std::vector<DatedEntry>& entries, const rt::Date& at) {
  if (entries.empty()) return {};
  const DatedEntry* best = nullptr;
  for (const DatedEntry& e : entries) {
    if (e.date.dayNumber() <= at.dayNumber() && (!best || e.date.dayNumber() >= best->date.dayNumber())) best = &e;
  }
  return (best ? *best : entries.front()).rate;
}

void DatedWrite(Access& access, const std::vector<long>& records, const rt::Date& date, const rt::Value& rate) {
  std::vector<DatedEntry> entries = DatedEntries(records);
  auto same = std::find_if(entries.rbegin(), entries.rend(),
                           [&](const DatedEntry& e) { return e.date.dayNumber() == date.dayNumber(); });
  if (same != entries.rend()) {
    rt::DbGoto(same->record);
    access.lock();
  } else {
    rt::DbGoto(records.front());
    rt::ArrayPtr copy = rt::NewArray();
    for (int i = 1; i <= rt::FCount(); ++i) copy->items.push_back(rt::FieldGet(i));
    access.append(Get("VARRAY").logicalOr(false));
    for (int i = 1; i <= rt::FCount(); ++i) rt::FieldPut(i, copy->at(i));
  }
  Put("VALUE", rt::Value(rt::Str(rt::Value(rate.numOr(0)).numberParts(), 18, 6) + rt::DToC(date)));
}

// A plain value (first record current): read, or write NewVal. The records of
// the variable from the current one on are `records`.
rt::Value Process(Access& access, const std::vector<long>& records, const rt::Value& NewVal, const rt::Value& NVDate,
                  const rt::Value& NVRate, bool array) {
  const std::string type = VarType();
  if (type == "C" || NewVal.isText()) {
    if (!NewVal.isText()) return rt::Value(ReadText(records, 0));
    Slots slots(access, records, array);
    WriteText(slots, NewVal.text());
    if (!array) BlankRecords(access, slots.rest());
    return NewVal;
  }
  auto store = [&](const std::string& value) {
    access.lock();
    Put("VALUE", rt::Value(value));
    Put("NAME", rt::Value(access.name()));
    return rt::Value();
  };
  if (type == "N" || NewVal.isNumber()) {
    if (NewVal.isNumber()) return store(rt::Str(NewVal.numberParts()));
    return rt::Value(rt::Val(Text("VALUE")));
  }
  if (type == "DC") {
    if (NVDate.isDate()) {
      DatedWrite(access, records, NVDate.date(), NVRate);
      return {};
    }
    return DatedRead(DatedEntries(records), NewVal.isDate() ? NewVal.date() : rt::Date::today());
  }
  if (type == "D" || NewVal.isDate()) {
    if (NewVal.isDate()) return store(rt::DToC(NewVal.date()));
    return rt::Value(rt::CToD(rt::Trim(Text("VALUE"))));
  }
  if (type == "L" || NewVal.isLogical()) {
    if (NewVal.isLogical()) return store(NewVal.logical() ? "Y" : "N");
    return rt::Value(ReadLogical(Text("VALUE")));
  }
  return {};
}

// Counters: a read gives the value and stores the next one; a number is stored.
rt::Value Counter(const std::string& type, const rt::Value& NewVal) {
  const std::string value = Text("VALUE");
  if (type == "IB4" || type == "IB2") {
    const size_t width = type == "IB4" ? 4 : 2;
    auto pack = [&](double n) { return width == 4 ? rt::L2Bin(n) : rt::I2Bin(n); };
    std::string bytes = NewVal.isNumber() ? pack(NewVal.num()) : value.substr(0, width);
    bytes.resize(width, ' ');
    double n = double(width == 4 ? rt::Bin2L(bytes) : rt::Bin2I(bytes));
    Put("VALUE", rt::Value(NewVal.isNumber() ? bytes : pack(n + 1)));
    return rt::Value(bytes);
  }
  if (NewVal.isNumber()) {
    Put("VALUE", rt::Value(rt::Str(Whole(NewVal.num()), 14)));
    return NewVal;
  }
  const double n = rt::Val(value).value;
  const int width = static_cast<int>(Number("RETLEN"));
  const std::string returns = rt::Trim(Text("RETTYPE"));
  Put("VALUE", rt::Value(rt::Str(Whole(n + 1), 14)));
  if (type == "INC" && returns != "N") return rt::Value(rt::Str(Whole(n), width));
  if (type == "IN" && returns == "C") return rt::Value(rt::StrZero(Whole(n), width));
  return rt::Value(n);
}

rt::Value ArrayAccess(Access& access, const rt::Value& NewVal, const rt::Value& NVDate, const rt::Value& NVRate) {
  std::vector<long> records = VariableRecords(access.name());
  rt::ArrayPtr result = rt::NewArray();
  if (!NewVal.isArray()) {
    for (size_t i = 0; i < records.size(); ++i) {
      rt::DbGoto(records[i]);
      if (Continues() || !Get("VARRAY").logicalOr(false)) continue;
      if (VarType() == "C") {
        // Its continuation records follow it, marked or not.
        size_t used = 1;
        result->items.push_back(rt::Value(ReadText(records, i, &used)));
        i += used - 1;
        continue;
      }
      std::vector<long> from(records.begin() + long(i), records.end());
      result->items.push_back(Process(access, from, {}, NVDate, NVRate, true));
    }
    return rt::Value(result);
  }
  Slots slots(access, records, true);
  for (const rt::Value& element : NewVal.array()->items) {
    if (element.isText()) {
      WriteText(slots, element.text());
      result->items.push_back(element);
      continue;
    }
    slots.next();
    Put("VARTYPE", rt::Value(ValType(element)));
    Put("RETDEC", rt::Value(0));
    result->items.push_back(Process(access, {rt::RecNo()}, element, NVDate, NVRate, true));
  }
  for (long record : slots.rest()) {
    rt::DbGoto(record);
    access.lock();
    Put("RETDEC", rt::Value(kContinued));
    rt::DbDelete();
  }
  return rt::Value(result);
}

// Opens the table shared in a new area with its index: "" when open, else
// what failed, with the new area closed again.
std::string OpenShared() {
  if (!NetUse(data::SysFileName() + data::SysFileExt(), rt::Value(false), {}, rt::Value(90), rt::Value(true))) {
    return "Cannot Open";
  }
  if (!data::AttachSysFileIndex()) {
    rt::DbCloseArea();
    return "The index " + data::SysFileName() + rt::OrdBagExt() + " could not be built.";
  }
  return "";
}

}  // namespace

namespace data {

std::string SysFileName() {
  std::lock_guard lock(gMutex);
  return gSvfile;
}

std::string SysFileExt() {
  std::lock_guard lock(gMutex);
  return gSvExt;
}

void SetSysFileName(const std::string& base, const std::string& ext) {
  std::lock_guard lock(gMutex);
  gSvfile = base;
  gSvExt = ext;
}

rt::Value SysFileStructure() {
  auto row = [](const char* name, const char* type, int width) {
    return rt::Value(rt::NewArray({rt::Value(name), rt::Value(type), rt::Value(width), rt::Value(0)}));
  };
  return rt::Value(rt::NewArray({row("NAME", "C", 10), row("DESCRIPT", "C", 20), row("RETTYPE", "C", 1),
                                 row("RETLEN", "N", 5), row("RETDEC", "N", 2), row("VARTYPE", "C", 3),
                                 row("VARHIST", "C", 3), row("VARCLASS", "C", 5), row("VALUE", "C", 30),
                                 row("VARRAY", "L", 1)}));
}

bool AttachSysFileIndex() {
  const std::string base = SysFileName();
  if (!rt::File(base + rt::OrdBagExt())) {
    if (!CreateIndexUnderFileLock(base, "UPPER(Name)", rt::Value(30))) return false;
    rt::DbClearIndex();
  }
  rt::OrdListClear();
  return rt::OrdListAdd(base);
}

}  // namespace data

rt::Value SysAcs(const rt::Value& varname, const rt::Value& NewVal, const rt::Value& NVDate, const rt::Value& NVRate) {
  RT_PROC("SYSACS");
  const int xArea = rt::Select();
  const std::string alias = data::SysFileName();
  const bool wasOpen = rt::Select(rt::Value(alias)) != 0;
  if (!varname.isText()) {
    const std::string failed = wasOpen ? "" : OpenShared();
    if (!failed.empty()) {
      util::Notify({kFailure, failed});
      rt::DbSelectArea(rt::Value(xArea));
      rt::Break(rt::Value(failed));
    }
    rt::DbSelectArea(rt::Value(xArea));
    return rt::Value(true);
  }
  std::string name = rt::AllTrim(rt::Upper(varname.text()));
  name = name.substr(0, std::min(name.size(), kNameWidth));
  Access access(name, xArea);
  if (wasOpen) {
    rt::DbSelectArea(rt::Value(alias));
  } else if (const std::string failed = OpenShared(); failed.empty()) {
    access.closeIt = true;
  } else {
    access.fail({kFailure, failed});
  }
  rt::DbSeek(rt::Value(name));
  if (!OnVariable(name)) {
    if (NewVal.isNil()) {
      std::string log = "SYSFILER.TXT";
      MyFileAppend(log, rt::DToC(rt::Date::today()) + " " + rt::Time() + " " + name + ": Not Found : " + MyStack());
      access.finish();
      return {};
    }
    const bool array = NewVal.isArray();
    access.append(array, rt::Value());
    rt::Value first = array ? NewVal.array()->get(1) : NewVal;
    Put("VARTYPE", rt::Value(ValType(first)));
  }
  access.lock();
  rt::Value result;
  const std::string type = VarType();
  if (Get("VARRAY").logicalOr(false) || NewVal.isArray()) {
    result = ArrayAccess(access, NewVal, NVDate, NVRate);
  } else if (type == "IB4" || type == "IB2" || type == "INC" || type == "IN") {
    result = Counter(type, NewVal);
  } else {
    result = Process(access, VariableRecords(name), NewVal, NVDate, NVRate, false);
  }
  access.finish();
  return result;
}

bool SysVarEqual(const std::string& varname, const rt::Value& NewVal) {
  RT_PROC("SYSVAREQUAL");
  rt::Value stored = SysAcs(rt::Value(varname));
  if (ValType(stored) == ValType(NewVal)) return rt::ExactEqual(stored, NewVal);
  SysAcs(rt::Value(varname), NewVal);
  return false;
}

bool sysexcl(const rt::Value& msg, const rt::Value& NoNTX) {
  RT_PROC("SYSEXCL");
  const std::string alias = data::SysFileName();
  bool newArea = true;
  if (rt::Select(rt::Value(alias)) != 0) {
    rt::DbSelectArea(rt::Value(alias));
    newArea = false;
  }
  for (;;) {
    if (NetUse(alias + data::SysFileExt(), rt::Value(true), {}, rt::Value(30), rt::Value(newArea), {}, msg)) {
      // Exclusive, no other copy's lock refuses the build; a failure is the error handler's box.
      if (!NoNTX.logicalOr(false)) data::AttachSysFileIndex();
      return true;
    }
    // Only Retry asks again: cancelled (Esc, the program's end) is the Quit.
    if (util::Notify({" Other Users are Using the System ", "This process needs exclusive use.",
                      "Ask others to Log out then Retry", rt::ProcName(1) + " " + rt::ProcName(2)},
                     {" Retry ", " Quit "}) != 1) {
      return false;
    }
  }
}
