/*
 * Gives the program its database functions, most of them thin calls on the thread's current work
 * area. A call that can fail runs its body through GuardedRead or Guarded, where a TableFault
 * thrown below becomes an error raised to the program's error block, and the answer decides
 * between another try and a fallback result. Area() throws when no table is open, while the plain
 * queries test CurrentArea() themselves and answer with a neutral value. The driver names are
 * shared by all threads under gDbeMutex; the NetErr flag belongs to each thread.
 */
#include "runtime/table/tablefunctions.h"

#include <mutex>
#include <set>

#include "runtime/core/codeblock.h"
#include "runtime/core/forcedend.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/table/dbffile.h"
#include "runtime/os/files.h"
#include "runtime/table/filenames.h"
#include "runtime/table/replacefile.h"
#include "runtime/table/tablefault.h"
#include "runtime/table/workarea.h"
#include "runtime/table/workareas.h"

namespace rt {

using table::AreaScope;
using table::Fail;
using table::TableFault;
using table::WorkArea;

namespace {

// Set by opening, creating and appending, and by the program through NetErr(bool). It is per
// thread, so one thread's failed open does not show in another's NetErr().
thread_local bool tNetErr = false;

// ---- driver registry ----
std::mutex gDbeMutex;
std::set<std::string> gLoaded;
// DBFNTX is there from the start, so tables open without any DbeLoad or DbeBuild call.
std::set<std::string> gBuilt{"DBFNTX"};
std::string gDefault = "DBFNTX";

// Runs `body`, which only reads; a TableFault goes to the error block,
// which may ask for a retry.
template <class R, class F>
R GuardedRead(const char* operation, R fallback, F&& body) {
  // Each retry runs the body again from its beginning, so what must happen once belongs outside
  // the body. The first failure reports tries 0, the next one 1.
  for (int tries = 0;; ++tries) {
    try {
      return body();
    } catch (const TableFault& fault) {
      Error& e = *fault.error;
      e.operation = operation;
      e.canDefault = true;
      e.canRetry = e.genCode == gen::kSharedOpen || e.genCode == gen::kAppendLock;  // another may let go
      e.tries = tries;
      // Any answer but Retry ends the call with the fallback, which is how the caller learns of
      // the failure.
      if (ReadAnswer(e, RaiseError(fault.error)) != ErrorAction::Retry) return fallback;
    }
  }
}

// GuardedRead for `body` that may write (a move writes the record left),
// run whole even under the program's forced end (TableWork).
template <class R, class F>
R Guarded(const char* operation, R fallback, F&& body) {
  // The TableWork is made inside the body, so each try has its own, and unwinding ends it before
  // the error block is called.
  return GuardedRead(operation, fallback, [&] {
    const TableWork whole;
    return body();
  });
}

template <class F>
void GuardedVoid(const char* operation, F&& body) {
  // The 0 only gives Guarded a result to return; nobody reads it.
  Guarded(operation, 0, [&] {
    body();
    return 0;
  });
}

// Throws rather than returning null, so it must be called inside a guarded body; outside one the
// TableFault would pass the error block by.
WorkArea& Area() {
  WorkArea* area = table::CurrentArea();
  if (!area) Fail(gen::kNoTable, "Work area not in use");
  return *area;
}

// A logical counts as itself and the text "new", in any case and with blanks around it, as true.
// Other text is false, and only a value of another type gives the fallback.
bool TrueOrNew(const Value& v, bool fallback) {
  if (v.isLogical()) return v.logical();
  if (v.isText()) return Upper(AllTrim(v.text())) == "NEW";
  return fallback;
}

// Null for a value that is neither a number nor text, as for an area that is not found.
WorkArea* AreaOf(const Value& area) {
  if (area.isNumber()) return table::AreaByNumber(int(area.num()));
  if (area.isText()) return table::AreaByAlias(area.text());
  return nullptr;
}

// Closes area `n` after writing back what it holds, so that a failed write
// reaches the error block instead of vanishing with the area.
void CloseReporting(int n) {
  const TableWork whole;  // the close itself writes the area's indexes back
  // The save has a guard of its own: when it fails and the error block gives up, the area is still
  // closed below. An area with no table skips the save.
  if (WorkArea* area = table::AreaByNumber(n)) GuardedVoid("DbCloseArea", [&] { area->save(); });
  table::CloseArea(n);
}

std::string CharOf(const Value& v) { return v.isText() && !v.text().empty() ? std::string(1, char(std::toupper(v.text()[0]))) : ""; }

}  // namespace

// ---- driver ----

bool DbeLoad(const std::string& name, bool) {
  std::string n = Upper(AllTrim(name));
  if (n != "DBFDBE" && n != "NTXDBE") return false;
  std::lock_guard lock(gDbeMutex);
  gLoaded.insert(n);
  return true;
}

bool DbeBuild(const std::string& name, const std::string& dataEngine, const std::string& indexEngine) {
  std::lock_guard lock(gDbeMutex);
  // Both engines must have been loaded by DbeLoad first. A refusal leaves gBuilt as it was.
  if (Upper(AllTrim(name)) != "DBFNTX" || Upper(AllTrim(dataEngine)) != "DBFDBE" ||
      Upper(AllTrim(indexEngine)) != "NTXDBE" || !gLoaded.count("DBFDBE") || !gLoaded.count("NTXDBE")) {
    return false;
  }
  gBuilt.insert("DBFNTX");
  return true;
}

std::string DbeSetDefault() {
  std::lock_guard lock(gDbeMutex);
  return gDefault;
}

std::string DbeSetDefault(const std::string& name) {
  std::lock_guard lock(gDbeMutex);
  std::string previous = gDefault;
  // A name that is not built changes nothing, and the caller still gets the current default back.
  if (gBuilt.count(Upper(AllTrim(name)))) gDefault = Upper(AllTrim(name));
  return previous;
}

std::string OrdBagExt() { return ".ntx"; }

// ---- work areas ----

bool DbUseArea(const Value& lNew, const Value& cDriver, const std::string& file, const Value& cAlias,
               const Value& lShared, const Value& lReadOnly) {
  // Done outside the guarded body, so that a retry opens the table in the area already chosen
  // instead of taking another one.
  if (TrueOrNew(lNew, false)) table::SelectAreaNumber(table::FreeAreaNumber());
  // True before the attempt, so that an error block which asks NetErr() during the failure sees
  // it.
  tNetErr = true;
  bool ok = Guarded("DbUseArea", false, [&] {
    // DbeSetDefault() takes gDbeMutex itself, so it is called before the lock below; the mutex is
    // not recursive.
    std::string driver = cDriver.isText() && !AllTrim(cDriver.text()).empty() ? Upper(AllTrim(cDriver.text())) : DbeSetDefault();
    {
      std::lock_guard lock(gDbeMutex);
      if (!gBuilt.count(driver)) Fail(gen::kOpen, "Table driver " + driver + " is not available", file);
    }
    // Comes after the driver check, so an unknown driver leaves the old table open, and before the
    // alias check, so the same table can be opened again in its own area. When a later step fails,
    // the area stays empty.
    CloseReporting(table::CurrentAreaNumber());
    std::string path = os::ResolvePath(table::WithDefaultExtension(file, ".dbf"));
    std::string alias = cAlias.isText() && !AllTrim(cAlias.text()).empty() ? cAlias.text() : table::BaseAlias(path);
    if (table::AreaByAlias(alias)) Fail(gen::kOpen, "Alias " + Upper(AllTrim(alias)) + " is already in use", path);
    // Without a logical lShared the exclusive setting decides: on gives an exclusive open, off or
    // unset a shared one.
    bool shared = lShared.isLogical() ? lShared.logical() : !Set(set::kExclusive).logicalOr(false);
    auto dbf = table::DbfFile::Open(path, shared, lReadOnly.logicalOr(false));
    auto area = std::make_unique<WorkArea>(table::CurrentAreaNumber(), alias, std::move(dbf));
    // The area is placed on its first record before it is installed, so a failure here discards it
    // and no half-opened area is left behind.
    area->goTop();
    table::InstallArea(std::move(area));
    return true;
  });
  tNetErr = !ok;
  return ok;
}

bool DbCreate(const std::string& file, const Value& aStruct, const Value&) {
  tNetErr = true;
  bool ok = Guarded("DbCreate", false, [&] {
    std::string path = table::WithDefaultExtension(file, ".dbf");
    if (!aStruct.isArray()) Fail(gen::kArgument, "The structure must be an array", path);
    std::vector<table::FieldDef> fields;
    for (const Value& row : aStruct.array()->items) {
      // Three items are enough; the decimals are optional and count as 0.
      if (!row.isArray() || row.array()->size() < 3) Fail(gen::kArgument, "A structure row needs name, type and width", path);
      const Array& r = *row.array();
      table::FieldDef f;
      f.name = r.get(1).textOr("");
      std::string type = CharOf(r.get(2));
      // A missing or non-text type goes on as '?', and a longer one is cut to its first letter in
      // upper case: "numeric" becomes 'N'.
      f.type = type.empty() ? '?' : type[0];
      f.width = r.get(3).intOr(0);
      f.decimals = r.get(4).intOr(0);
      fields.push_back(f);
    }
    table::DbfFile::Create(os::ResolvePath(path), fields);
    return true;
  });
  tNetErr = !ok;
  return ok;
}

// One row for each field, as name, type, width and decimals, the order DbCreate takes them in; no
// rows when no table is open.
ArrayPtr DbStruct() {
  auto rows = NewArray();
  WorkArea* area = table::CurrentArea();
  if (!area) return rows;
  for (const auto& f : area->file().fields()) {
    rows->items.push_back(NewArray({Value(f.name), Value(std::string(1, f.type)), Value(f.width), Value(f.decimals)}));
  }
  return rows;
}

bool DbSelectArea(const Value& area) {
  return Guarded("DbSelectArea", false, [&] {
    int n = 0;
    if (area.isNumber()) {
      n = int(area.num());
    } else if (area.isText()) {
      std::string text = AllTrim(area.text());
      // Text made of digits alone is an area number, so "12" selects area 12 and an alias of
      // digits only cannot be reached here.
      if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        n = std::stoi(text);
      } else {
        WorkArea* found = table::AreaByAlias(text);
        if (!found) Fail(gen::kNoTable, "Alias " + Upper(text) + " does not exist");
        n = found->number();
      }
    } else {
      Fail(gen::kArgument, "A work area is a number or an alias");
    }
    // Area 0 asks for a free one, whether it came as a number or as "0". The range check follows,
    // so it covers the number found too.
    if (n == 0) n = table::FreeAreaNumber();
    if (n < 0 || n > table::kMaxAreaNumber) Fail(gen::kBound, "No work area " + std::to_string(n));
    table::SelectAreaNumber(n);
    return true;
  });
}

// Anything but text asks for the current area's number; an alias that is not open gives 0.
int Select(const Value& alias) {
  if (!alias.isText()) return table::CurrentAreaNumber();
  WorkArea* area = table::AreaByAlias(alias.text());
  return area ? area->number() : 0;
}

std::string Alias(int n) {
  // 0 stands for the current area.
  WorkArea* area = table::AreaByNumber(n == 0 ? table::CurrentAreaNumber() : n);
  return area ? area->alias() : std::string();
}

bool Used() { return table::CurrentArea() != nullptr; }
void DbCloseArea() { CloseReporting(table::CurrentAreaNumber()); }
void DbCloseAll() {
  std::vector<int> numbers;  // the error block may close areas itself
  // Numbers are kept rather than pointers, since a pointer would dangle once its area is closed;
  // CloseReporting looks each number up again.
  for (WorkArea* area : table::OpenAreas()) numbers.push_back(area->number());
  for (int n : numbers) CloseReporting(n);
  const TableWork whole;
  // The loop has already reported failed writes area by area; this clears what the thread still
  // has open, and area 1 becomes the current one.
  table::CloseThreadAreas();
  table::SelectAreaNumber(1);
}

// ---- records ----

bool DbAppend() {
  tNetErr = false;
  bool ok = Guarded("DbAppend", false, [&] {
    // A refusal comes back as false, not as a fault. It is raised here as kAppendLock, one of the
    // two codes GuardedRead lets the error block retry.
    if (!Area().append()) Fail(gen::kAppendLock, "Append refused: the table is locked by another", Area().file().path());
    return true;
  });
  tNetErr = !ok;
  return ok;
}

void DbDelete() { GuardedVoid("DbDelete", [] { Area().deleteRecord(); }); }
void DbRecall() { GuardedVoid("DbRecall", [] { Area().recall(); }); }
bool Deleted() {
  WorkArea* area = table::CurrentArea();
  return area && area->deleted();
}
bool DbZap() {
  return Guarded("DbZap", false, [] {
    Area().zap();
    return true;
  });
}
bool DbPack() {
  return Guarded("DbPack", false, [] {
    Area().pack();
    return true;
  });
}
// The records first, then the files a batch made and their names: a name
// reaches the disk only after everything of the file it names.
void DbCommit() {
  GuardedVoid("DbCommit", [] {
    Area().commit();
    table::CommitDeferredSyncs();
  });
}

void DbCommitAll() {
  for (WorkArea* area : table::OpenAreas()) GuardedVoid("DbCommitAll", [&] { area->commit(); });
  // Comes once, after the loop, because the batch is the thread's and may hold files of several
  // areas.
  GuardedVoid("DbCommitAll", [] { table::CommitDeferredSyncs(); });
}

bool AppendFrom(const std::string& file, const Value& condition) {
  return Guarded("AppendFrom", false, [&] {
    WorkArea& target = Area();
    std::string path = os::ResolvePath(table::WithDefaultExtension(file, ".dbf"));
    int sourceNumber = table::FreeAreaNumber();
    // Opened shared and read-only, in a free area of its own, so the target's area keeps its
    // table.
    auto source = std::make_unique<WorkArea>(sourceNumber, "__APPENDSRC", table::DbfFile::Open(path, true, true));
    WorkArea* src = source.get();
    table::InstallArea(std::move(source));
    // Closes the source however the body is left: at the end, by a fault, or by an exception out
    // of the condition.
    struct CloseSource {
      int n;
      ~CloseSource() { table::CloseArea(n); }
    } closer{sourceNumber};
    // Field positions in the source for each target field, 0 when the source lacks it or its type differs.
    std::vector<int> from;
    for (const auto& f : target.file().fields()) {
      int pos = src->fieldPos(f.name);
      // Field positions count from 1 and the vector from 0, hence pos - 1. A field of the same
      // name but another type is left out rather than converted.
      from.push_back(pos > 0 && src->file().fields()[pos - 1].type == f.type ? pos : 0);
    }
    // The records the source has now: appending to the table itself must not feed the loop.
    const long count = src->lastRec();
    // Goes by record number up to the count taken above: with 10 records at the start, the walk
    // ends after record 10 even if the file has grown to 20.
    for (src->goTo(1); !src->eof() && src->recNo() <= count; src->goTo(src->recNo() + 1)) {
      if (src->deleted()) continue;
      if (condition.isBlock()) {
        // The condition is evaluated with the source's area selected, so that the fields it names
        // are the source's. A result that is not a logical true skips the record.
        AreaScope scope(sourceNumber);
        if (!Eval(condition).logicalOr(false)) continue;
      }
      if (!target.append()) Fail(gen::kAppendLock, "Append refused: the table is locked by another", target.file().path());
      for (size_t i = 0; i < from.size(); ++i)
        if (from[i] > 0) target.fieldPut(int(i) + 1, src->fieldGet(from[i]));
    }
    target.flush();
    return true;
  });
}

// ---- navigation ----

void DbGoTop() { GuardedVoid("DbGoTop", [] { Area().goTop(); }); }
void DbGoBottom() { GuardedVoid("DbGoBottom", [] { Area().goBottom(); }); }
void DbGoto(long n) { GuardedVoid("DbGoto", [&] { Area().goTo(n); }); }
void DbSkip(long n) { GuardedVoid("DbSkip", [&] { Area().skip(n); }); }
long DbSkipper(long n) {
  // Hands back what the area's skip returns, which DbSkip drops; 0 when the move fails.
  return Guarded("DbSkipper", 0L, [&] { return Area().skip(n); });
}
long RecNo() {
  WorkArea* area = table::CurrentArea();
  return area ? area->recNo() : 0;
}
long LastRec() {
  // Guarded, unlike RecNo, so that a fault while counting reaches the error block. With no table
  // open it is a plain 0 and no error.
  return GuardedRead("LastRec", 0L, [] {
    WorkArea* area = table::CurrentArea();
    return area ? area->lastRec() : 0L;
  });
}
long RecCount() { return LastRec(); }
bool Eof() {
  WorkArea* area = table::CurrentArea();
  // With no table open both Eof and Bof are true, so a loop that runs until either ends at once.
  return !area || area->eof();
}
bool Bof() {
  WorkArea* area = table::CurrentArea();
  return !area || area->bof();
}
bool Found() {
  WorkArea* area = table::CurrentArea();
  return area && area->found();
}
double DbPosition() {
  // Uses Guarded rather than GuardedRead, so it runs as whole table work even though it only
  // returns a number.
  return Guarded("DbPosition", 0.0, [] { return Area().position(); });
}
void DbGoPosition(double percent) { GuardedVoid("DbGoPosition", [&] { Area().goPosition(percent); }); }

// ---- locks ----

bool RLock() {
  return Guarded("RLock", false, [] { return Area().rlock(); });
}
bool DbRLock(const Value& n) {
  // Without a record number this is RLock on the current record.
  return Guarded("DbRLock", false, [&] { return n.isNumber() ? Area().lockRecord(long(n.num())) : Area().rlock(); });
}
bool FLock() {
  return Guarded("FLock", false, [] { return Area().flock(); });
}
void DbUnlock(const Value& n) {
  GuardedVoid("DbUnlock", [&] {
    if (n.isNumber()) Area().unlock(long(n.num()));
    else Area().unlock();
  });
}
bool NetErr() { return tNetErr; }
bool NetErr(bool value) {
  bool previous = tNetErr;
  tNetErr = value;
  return previous;
}

// ---- fields ----

int FCount() {
  WorkArea* area = table::CurrentArea();
  return area ? area->fieldCount() : 0;
}
std::string FieldName(int pos) {
  WorkArea* area = table::CurrentArea();
  // The range is checked before the vector is indexed; positions run from 1 to the field count,
  // and others give an empty name.
  if (!area || pos < 1 || pos > area->fieldCount()) return {};
  return area->file().fields()[pos - 1].name;
}
int FieldPos(const std::string& name) {
  WorkArea* area = table::CurrentArea();
  return area ? area->fieldPos(name) : 0;
}
Value FieldGet(int pos) {
  return GuardedRead("FieldGet", Value(), [&] { return Area().fieldGet(pos); });
}
Value FieldPut(int pos, const Value& value) {
  return Guarded("FieldPut", Value(), [&] {
    Area().fieldPut(pos, value);
    return value;
  });
}

Value FieldBlock(const std::string& name) {
  if (FieldPos(name) == 0) return Value();
  // The block keeps the name, not the position, and looks it up on each call in the area current
  // then, so it follows the program from table to table. A nil argument reads the field, so nil
  // cannot be stored through the block.
  return Value(NewBlock([name](ValueList& args) -> Value {
    int pos = FieldPos(name);
    if (!args.empty() && !args[0].isNil()) return FieldPut(pos, args[0]);
    return FieldGet(pos);
  }));
}

Value FieldWBlock(const std::string& name, const Value& area) {
  WorkArea* target = AreaOf(area);
  if (!target || target->fieldPos(name) == 0) return Value();
  // The area is kept as the number or alias given and resolved on each call, never as a pointer,
  // since it may be closed or reopened between calls.
  return Value(NewBlock([name, area](ValueList& args) -> Value {
    WorkArea* bound = AreaOf(area);
    // Runs a body that only fails, to send the error through the error block; the block's value is
    // then nil.
    if (!bound) return Guarded("FieldWBlock", Value(), []() -> Value { Fail(gen::kNoTable, "Work area not in use"); });
    // The scope makes the bound area current for the calls below, which work on the current area.
    AreaScope scope(bound->number());
    int pos = FieldPos(name);
    if (!args.empty() && !args[0].isNil()) return FieldPut(pos, args[0]);
    return FieldGet(pos);
  }));
}

// ---- orders ----

bool DbCreateIndex(const std::string& file, const std::string& keyText, const Value& keyBlock, const Value& unique,
                   const Value& descending) {
  return Guarded("DbCreateIndex", false, [&] {
    std::string path = os::ResolvePath(table::WithDefaultExtension(file, OrdBagExt()));
    // An argument that is not a logical leaves the choice to the program's unique setting, which
    // counts as off when unset.
    bool isUnique = unique.isLogical() ? unique.logical() : Set(set::kUnique).logicalOr(false);
    Area().createOrder(path, keyText, keyBlock, isUnique, descending.logicalOr(false));
    return true;
  });
}

bool OrdListAdd(const std::string& file) {
  return Guarded("OrdListAdd", false, [&] {
    Area().addOrder(os::ResolvePath(table::WithDefaultExtension(file, OrdBagExt())));
    return true;
  });
}

void OrdListClear() { GuardedVoid("OrdListClear", [] { Area().clearOrders(); }); }
void DbClearIndex() { OrdListClear(); }
bool DbSetOrder(int n) {
  return Guarded("DbSetOrder", false, [&] {
    Area().setOrder(n);
    return true;
  });
}
int IndexOrd() {
  WorkArea* area = table::CurrentArea();
  return area ? area->order() : 0;
}
std::string IndexKey(int n) {
  WorkArea* area = table::CurrentArea();
  return area ? area->orderKey(n) : std::string();
}
bool DbReindex() {
  return Guarded("DbReindex", false, [] {
    Area().reindex();
    return true;
  });
}
bool DbSeek(const Value& key, const Value& softSeek) {
  return Guarded("DbSeek", false, [&] {
    // An explicit logical wins over the soft seek setting, so passing false forces an exact seek
    // while the setting is on.
    bool soft = softSeek.isLogical() ? softSeek.logical() : Set(set::kSoftSeek).logicalOr(false);
    return Area().seek(key, soft);
  });
}
bool DbDescend() {
  WorkArea* area = table::CurrentArea();
  return area && area->descending();
}
void DbSetFilter(const Value& block, const std::string& text) {
  GuardedVoid("DbSetFilter", [&] { Area().setFilter(block, text); });
}
void DbClearFilter() {
  // An empty value as the block and an empty text stand for no filter.
  GuardedVoid("DbClearFilter", [] { Area().setFilter(Value(), {}); });
}
std::string DbFilter() {
  WorkArea* area = table::CurrentArea();
  return area ? area->filterText() : std::string();
}

}  // namespace rt
