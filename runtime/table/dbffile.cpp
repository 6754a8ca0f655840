#include "runtime/table/dbffile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"
#include "runtime/table/dbtfile.h"
#include "runtime/os/diskrecorder.h"
#include "runtime/os/filereplacer.h"
#include "runtime/os/files.h"
#include "runtime/os/wholefilelock.h"
#include "runtime/table/filenames.h"
#include "runtime/table/littleendian.h"
#include "runtime/table/lockrange.h"
#include "runtime/table/recordjournal.h"
#include "runtime/table/replacefile.h"
#include "runtime/table/tablefault.h"

namespace rt::table {
namespace {

constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr int kAppendLockWaitMs = 300;  // others hold it for microseconds

void PutToday(unsigned char* p) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  p[0] = static_cast<unsigned char>(local.tm_year);
  p[1] = static_cast<unsigned char>(local.tm_mon + 1);
  p[2] = static_cast<unsigned char>(local.tm_mday);
}

std::string MemoPath(const std::string& dbfPath) { return SiblingPath(dbfPath, ".dbt"); }

bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 10 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Checks one field of a new table and gives memo, date and logical fields their fixed widths.
void CheckNewField(FieldDef& f, const std::string& path) {
  f.name = Upper(AllTrim(f.name));
  f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
  auto bad = [&](const char* why) { Fail(gen::kCreate, "Field " + f.name + ": " + why, path); };
  if (!ValidName(f.name)) bad("invalid name");
  switch (f.type) {
    case 'C':
      if (f.width < 1 || f.width > 65535) bad("width must be 1 to 65535");
      f.decimals = 0;
      break;
    case 'N':
      if (f.width < 1 || f.width > 20) bad("width must be 1 to 20");
      if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2)) bad("too many decimals");
      break;
    case 'D': f.width = 8, f.decimals = 0; break;
    case 'L': f.width = 1, f.decimals = 0; break;
    case 'M': f.width = 10, f.decimals = 0; break;
    default: bad("type must be C, N, D, L or M");
  }
}

std::string HeaderBytes(const std::vector<FieldDef>& fields, unsigned char version, unsigned char language,
                        uint32_t count) {
  int recordLength = 1;
  for (const auto& f : fields) recordLength += f.width;
  std::string h(kHeaderSize + kDescriptorSize * fields.size() + 1, '\0');
  auto* p = reinterpret_cast<unsigned char*>(h.data());
  p[0] = version;
  PutToday(p + 1);
  PutU32(p + 4, count);
  PutU16(p + 8, static_cast<uint16_t>(h.size()));
  PutU16(p + 10, static_cast<uint16_t>(recordLength));
  p[29] = language;
  for (size_t i = 0; i < fields.size(); ++i) {
    unsigned char* d = p + kHeaderSize + kDescriptorSize * i;
    std::memcpy(d, fields[i].name.data(), fields[i].name.size());
    d[11] = static_cast<unsigned char>(fields[i].type);
    d[16] = static_cast<unsigned char>(fields[i].width & 0xFF);
    d[17] = static_cast<unsigned char>(fields[i].type == 'C' ? fields[i].width >> 8 : fields[i].decimals);
  }
  p[h.size() - 1] = 0x0D;
  return h;
}

// Takes the share region other copies test, the whole-file lock other xBase
// programs take, and the runtime's file-sharing bytes, so that erase, rename
// and low-level opens see the table as open.
bool LockForSharing(os::File& file, bool shared, bool readOnly) {
  if (!shared && !file.writable()) {
    // A write lock needs a file open for writing (on a read-only mount, or
    // read-only files): a read lock with no other holder stands in for it.
    if (!file.tryLock(kShareRegion, 1, LockKind::Read)) return false;
    if (file.lockedElsewhere(kShareRegion, 1)) {
      file.unlock(kShareRegion, 1);
      return false;
    }
  } else if (!file.tryLock(kShareRegion, 1, shared ? LockKind::Read : LockKind::Write)) {
    return false;
  }
  if (!os::TryWholeFileLock(file, shared ? LockKind::Read : LockKind::Write)) return false;
  int access = readOnly ? os::kOpenRead : os::kOpenReadWrite;
  return os::TakeShareLocks(file.descriptor(), access | (shared ? os::kShareDenyNone : os::kShareExclusive));
}

// While it stands, a shared open holds records [first, first + count)
// guarded (lockrange.h): a reader keeps writers out of them, a writer readers
// and writers. A read and a write of several bytes are not atomic against
// each other, across a page least of all, so without it a reader could take
// the first part of a record from one write and the rest from the one before.
// A guard the system refuses throws TableFault: nothing is read or written
// unguarded. One of a record that only `tries` may not be taken: taken() tells.
class RecordGuard {
 public:
  RecordGuard(os::File& file, bool shared, uint32_t first, uint32_t count, LockKind kind)
      : file_(shared ? &file : nullptr), start_(kRecordGuardBase + first), count_(count) {
    if (file_) LockOrFail(*file_, start_, count_, kind, "Table");
  }
  RecordGuard(os::File& file, bool shared, uint32_t n, LockKind kind, bool tries)
      : RecordGuard(file, shared && !tries, n, 1, kind) {
    if (shared && tries) {
      taken_ = file.tryLock(start_, 1, kind);
      if (taken_) file_ = &file;
    }
  }
  ~RecordGuard() {
    if (file_) file_->unlock(start_, count_);
  }
  RecordGuard(const RecordGuard&) = delete;
  RecordGuard& operator=(const RecordGuard&) = delete;
  bool taken() const { return taken_; }

 private:
  os::File* file_;  // null: an exclusive open, which nobody else reads, or a guard not taken
  int64_t start_, count_;
  bool taken_ = true;
};

// Holds the record journal lock while it stands (recordjournal.h), so that
// one writer at a time journals a record and no open takes its journal for
// a dead writer's meanwhile; or, given kLiveJournalLock as `byte`, the lock
// a writer holds over its own journal only (lockrange.h). One tried once
// (std::try_to_lock) may not be taken: taken() tells.
class JournalLock {
 public:
  explicit JournalLock(os::File& file, int64_t byte = kRecordJournalLock) : file_(file), byte_(byte) {
    LockOrFail(file_, byte_, 1, LockKind::Write, "Table");
  }
  JournalLock(os::File& file, std::try_to_lock_t)
      : file_(file), byte_(kRecordJournalLock), taken_(file.tryLock(byte_, 1, LockKind::Write)) {}
  ~JournalLock() {
    if (taken_) file_.unlock(byte_, 1);
  }
  JournalLock(const JournalLock&) = delete;
  JournalLock& operator=(const JournalLock&) = delete;
  bool taken() const { return taken_; }

 private:
  os::File& file_;
  int64_t byte_;
  bool taken_ = true;
};

// Holds the append lock of a shared open while it stands; false from taken()
// when another writer kept it through the wait.
class AppendLock {
 public:
  explicit AppendLock(os::File& file)
      : file_(file), taken_(file.lockWithin(kAppendLock, 1, LockKind::Write, kAppendLockWaitMs)) {}
  ~AppendLock() {
    if (taken_) file_.unlock(kAppendLock, 1);
  }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;
  bool taken() const { return taken_; }

 private:
  os::File& file_;
  bool taken_;
};

// Removes the journal of the table that the new one at `path` replaced.
// REQUIRES: the new table's journal lock held.
void RemoveReplacedTablesJournal(const std::string& path) {
  // It goes once the new table is on the disk, its bytes and its name
  // (before, a power loss could bring the old table back without it, or
  // the new name without its bytes): a batch open in the thread syncs what
  // it holds first. One that cannot go yet is set aside by the next open
  // that can write, as no journal of this table.
  const std::string journal = RecordJournalPath(path);
  if (!SomethingAt(journal)) return;
  CommitDeferredSyncs();
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (os::SyncFolder(folder.empty() ? "." : folder)) RemoveRecordJournal(journal);
}

// The value of an N field's text. Plain digits with an optional sign and
// point are read directly: up to 15 digits the integer and the power of ten are
// exact, so their quotient is the correctly rounded value strtod would give.
// Anything else (asterisks, exponents, longer numbers) is read as strtod reads
// it in the C locale, whatever the user's locale.
double NumberOfField(std::string_view raw) {
  constexpr int kExactDigits = 15;
  static constexpr double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t begin = raw.find_first_not_of(' ');
  if (begin == std::string_view::npos) return 0.0;
  std::string_view text = raw.substr(begin, raw.find_last_not_of(' ') + 1 - begin);
  bool negative = text[0] == '-';
  int64_t mantissa = 0;
  int digits = 0, fraction = -1;  // fraction: digits after the point, -1 before it
  for (size_t i = negative || text[0] == '+' ? 1 : 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && fraction < 0) {
      fraction = 0;
    } else if (c >= '0' && c <= '9' && digits < kExactDigits) {
      mantissa = mantissa * 10 + (c - '0');
      ++digits;
      if (fraction >= 0) ++fraction;
    } else {
      digits = 0;
      break;
    }
  }
  if (digits == 0) return ReadDouble(text);
  double v = double(mantissa) / kPowers[std::max(fraction, 0)];
  return negative ? -v : v;
}

// How the open names a table of another version than it reads: which one,
// and that it is not read (not that the file is damaged).
std::string UnreadVersion(unsigned char version) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", version);
  return std::string("Table version ") + hex + " (the file's first byte) is one this program does not read";
}

}  // namespace

int DescriptorWidth(const unsigned char* descriptor) {
  const bool text = std::toupper(descriptor[11]) == 'C';
  return descriptor[16] + (text ? descriptor[17] << 8 : 0);
}

std::unique_ptr<DbfFile> DbfFile::Open(const std::string& path, bool shared, bool readOnly) {
  std::unique_ptr<DbfFile> f(new DbfFile());
  f->path_ = path;
  f->shared_ = shared;
  f->readOnly_ = readOnly;
  // A pack or zap elsewhere may swap the file between the open and the lock:
  // the lock counts only on the file that still has the table's name.
  constexpr int kSwapRetries = 100;
  for (int attempt = 0;; ++attempt) {
    f->file_ = os::File::Open(path, true);
    int error = f->file_.error();
    if (!f->file_.valid() && (error == EACCES || error == EROFS) && readOnly) f->file_ = os::File::Open(path, false);
    if (!f->file_.valid()) FailOpen("Table", path, f->file_.error());
    if (!LockForSharing(f->file_, shared, readOnly)) {
      Fail(gen::kSharedOpen, "Table is in use by another", path, EBUSY);
    }
    if (f->file_.isAt(path)) break;
    if (attempt == kSwapRetries) Fail(gen::kSharedOpen, "Table is in use by another", path, EBUSY);
  }
  if (shared) f->cache_ = RecordCache(WriteCounterOf(f->file_.descriptor()));
  f->realPath_ = RealTablePath(path);
  f->journalPath_ = RecordJournalPath(f->realPath_);
  f->readHeader();
  if (!readOnly) f->settleAtOpen();
  if (!shared && !readOnly) {
    // Alone on the table: what a killed or powerless pack or zap left is nobody's now.
    os::RemoveLeftoverTemporaries(f->realPath_);
    os::RemoveLeftoverTemporaries(MemoPath(path));
  }
  for (const auto& field : f->fields_) {
    if (field.type == 'M') {
      f->memo_ = DbtFile::Open(MemoPath(path), !readOnly, shared);
      break;
    }
  }
  return f;
}

void DbfFile::Create(const std::string& path, std::vector<FieldDef> fields) {
  if (fields.empty()) Fail(gen::kCreate, "A table needs at least one field", path);
  bool hasMemo = false;
  int recordLength = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    CheckNewField(fields[i], path);
    for (size_t j = 0; j < i; ++j)
      if (fields[j].name == fields[i].name) Fail(gen::kCreate, "Field " + fields[i].name + " appears twice", path);
    hasMemo |= fields[i].type == 'M';
    recordLength += fields[i].width;
  }
  if (recordLength > 65535) Fail(gen::kCreate, "Record longer than 65,535 bytes", path);
  // Replacing a table another area or copy has open would leave it writing to a file nobody sees.
  if (os::FileIsOpen(path)) Fail(gen::kCreate, "Table is in use by another", path, EBUSY);
  // A memo file made where none is goes before the table, which never names
  // one that is not there; one that replaces another goes after it, so that
  // a power loss in between never leaves the old table's records without
  // their memos (the new table names no block of the old file).
  const std::string memo = std::filesystem::path(path).replace_extension(".dbt").string();
  const bool replacesMemo = hasMemo && SomethingAt(memo);
  if (hasMemo && !replacesMemo) DbtFile::Create(memo);
  // The new table holds its journal lock before it takes the name, until
  // the replaced table's journal is gone: no copy that opens it meanwhile
  // journals a write of it, so what has the journal's name is the replaced
  // table's.
  const os::File fresh =
      ReplaceFileLocked(path, HeaderBytes(fields, hasMemo ? 0x83 : 0x03, 0x03, 0) + '\x1A', "Table", gen::kCreate,
                        [](os::File& file) { return file.tryLock(kRecordJournalLock, 1, LockKind::Write); });
  RemoveReplacedTablesJournal(path);
  if (replacesMemo) {
    // The table is empty already: a memo file that cannot be replaced keeps
    // its old blocks, which no record names, as after a zap.
    try {
      DbtFile::Create(memo);
    } catch (const TableFault& fault) {
      Note(fault.error->genCode,
           "The memo file of the table made anew could not be replaced, and keeps the replaced table's memos, which "
           "no record names (" + fault.error->description + ")",
           memo);
    }
  }
}

DbfFile::~DbfFile() {
  try {
    if (!readOnly_) flushCount();
  } catch (const TableFault&) {
    // Closing cannot report; readers take the smaller of count and length.
  }
}

void DbfFile::readHeader() {
  auto corrupt = [&](const std::string& why) { Fail(gen::kCorruption, "Corrupt table header: " + why, path_); };
  const int64_t fileSize = file_.size();
  unsigned char h[kHeaderSize];
  if (fileSize < kHeaderSize + kDescriptorSize + 1 || !file_.readAt(h, kHeaderSize, 0)) {
    corrupt("file too short");
  }
  version_ = h[0];
  // Low bits 3: the layout read here (0x03, 0x83 with memos). Others lay out
  // their header, field types or memos otherwise (0x30, 0xF5).
  if ((version_ & 0x07) != 0x03) Fail(gen::kCorruption, UnreadVersion(version_), path_);
  language_ = h[29];
  headerLength_ = U16(h + 8);
  recordLength_ = U16(h + 10);
  if (headerLength_ < kHeaderSize + kDescriptorSize + 1 || headerLength_ > fileSize) corrupt("bad header length");
  std::string desc(headerLength_ - kHeaderSize, '\0');
  if (!file_.readAt(desc.data(), desc.size(), kHeaderSize)) corrupt("file too short");
  auto* d = reinterpret_cast<const unsigned char*>(desc.data());
  int offset = 1;
  for (size_t at = 0; at < desc.size() && d[at] != 0x0D; at += kDescriptorSize) {
    if (at + kDescriptorSize > desc.size()) corrupt("field list not terminated");
    FieldDef f;
    f.name = Upper(std::string(reinterpret_cast<const char*>(d + at), strnlen(reinterpret_cast<const char*>(d + at), 11)));
    f.type = static_cast<char>(std::toupper(d[at + 11]));
    f.width = DescriptorWidth(d + at);
    f.decimals = f.type == 'C' ? 0 : d[at + 17];
    if (f.type == 'F') f.type = 'N';
    if (std::string_view("CNDLM").find(f.type) == std::string_view::npos) {
      corrupt("field " + f.name + " has unknown type");
    }
    if (f.width == 0 || f.name.empty()) corrupt("field without name or width");
    if (f.type == 'N' && f.decimals > 0 && f.decimals >= f.width) corrupt("field " + f.name + " has more decimals than digits");
    // Values of these types are written in their fixed width; another would shift the record.
    int fixedWidth = f.type == 'D' ? 8 : f.type == 'L' ? 1 : f.type == 'M' ? 10 : f.width;
    if (f.width != fixedWidth) corrupt("field " + f.name + " of type " + f.type + " must be " + std::to_string(fixedWidth) + " wide");
    f.offset = offset;
    offset += f.width;
    fields_.push_back(f);
  }
  if (fields_.empty()) corrupt("no fields");
  if (offset != recordLength_) corrupt("record length does not match the fields");
  recordCount();
}

int DbfFile::fieldPos(std::string_view name) const {
  std::string wanted = Upper(AllTrim(name));
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].name == wanted) return int(i) + 1;
  return 0;
}

uint32_t DbfFile::recordCount() {
  if (!shared_ && knownCount_ > 0) return knownCount_;
  if (shared_ && cache_.countFresh()) return knownCount_;
  return readCount();
}

uint32_t DbfFile::readCount() {
  const RecordCache::Stamp began = cache_.now();
  unsigned char c[4];
  int64_t length = file_.size();
  if (!file_.readAt(c, 4, 4) || length < 0) Fail(gen::kRead, "Table header cannot be read", path_);
  uint64_t byLength = length > headerLength_ ? uint64_t(length - headerLength_) / recordLength_ : 0;
  uint32_t count = uint32_t(std::min<uint64_t>(U32(c), byLength));
  if (count != knownCount_ || length != knownLength_) forgetReads();  // another writer was here
  knownCount_ = count;
  knownLength_ = length;
  cache_.countRead(began);
  return knownCount_;
}

std::string DbfFile::blankRecord() const { return std::string(recordLength_, ' '); }

void DbfFile::readRecord(uint32_t n, std::string& record) const {
  const off_t at = offsetOf(n);
  const char* bytes = cache_.find(at, size_t(recordLength_));
  if (!bytes) bytes = readBlock(n, at);
  record.assign(bytes, size_t(recordLength_));
  lastRead_ = n;
}

const char* DbfFile::readBlock(uint32_t n, off_t at) const {
  const bool onward = n == lastRead_ + 1, back = n + 1 == lastRead_;
  const RecordCache::Stamp began = cache_.now();
  off_t start;
  size_t size;
  char* bytes;
  if (onward || back) {
    size = std::max(size_t(RecordCache::kSpanSize), size_t(recordLength_));
    start = back ? std::max<off_t>(headerLength_, at + recordLength_ - off_t(size)) : at;
    bytes = cache_.refill(size);
  } else {
    // Out of order: the span around the record, which the next reads may well
    // want, with the rest of the record that crosses its end, so that it
    // holds every record that starts in it.
    constexpr off_t kSpan = RecordCache::kSpanSize;
    start = at / kSpan * kSpan;
    size = size_t(kSpan + recordLength_ - 1);
    bytes = cache_.refillPages(start, size);
  }
  Settled journal;
  const int64_t got = readGuarded(bytes, size, start, journal);
  // Beside a journal that cannot be read no record it may hold is kept: each is read again.
  const RecordCache::Stamp kept = journal.left == Left::kNothing ? began : RecordCache::Stamp{};
  if (onward || back) {
    cache_.filled(start, got > 0 ? size_t(got) : 0, kept);
  } else {
    cache_.pagesFilled(start, got > 0 ? size_t(got) : 0, kept);
  }
  if (got < at - start + recordLength_) Fail(gen::kRead, "Record " + std::to_string(n) + " cannot be read", path_);
  const bool mayHoldIt = journal.left == Left::kCannotTell ? journal.record == n : CrossesPage(at, size_t(recordLength_));
  if (journal.left != Left::kNothing && mayHoldIt) failForUnreadableJournal(n, gen::kRead, journal);
  return bytes + (at - start);
}

int64_t DbfFile::readGuarded(char* into, size_t size, off_t start, Settled& journal) const {
  const uint32_t first = recordAt(start), last = recordAt(start + off_t(size) - 1);
  RecordGuard guard(file_, shared_, first, last - first + 1, LockKind::Read);
  const int64_t got = file_.readSomeAt(into, size, start);
  // Under the guard, so that no put-back or write comes between the read and the look at the journal.
  if (got > 0) journal = showTornRecordAsItWas(into, start, size_t(got));
  return got;
}

uint32_t DbfFile::recordAt(off_t offset) const {
  return offset <= headerLength_ ? 1u : uint32_t((offset - headerLength_) / recordLength_) + 1;
}

void DbfFile::writeRecord(uint32_t n, const std::string& record, const std::string* before) {
  if (readOnly_) Fail(gen::kWrite, "Table is open read-only", path_);
  // A record no count on the disk takes in yet (an exclusive open's new
  // record) has its memos synced before the count, and no committed image to keep.
  const bool counted = shared_ || !countDirty_ || n <= headerCount_;
  // The memos a record names reach the disk before it.
  if (memo_ && counted) memo_->sync();
  const off_t at = offsetOf(n);
  // The last record of an exclusive open may be new: its end mark goes with it.
  bool last = !shared_ && n == knownCount_;
  std::string_view bytes = record;
  std::string withMark;
  if (last) bytes = withMark = record + '\x1A';
  if (counted && CrossesPage(at, bytes.size())) {
    writeAcrossPages(n, bytes, at, before);
  } else {
    writeInPlace(n, bytes, at, before);
  }
}

void DbfFile::writeAcrossPages(uint32_t n, std::string_view bytes, off_t at, const std::string* before) {
  JournalLock lock(file_);
  requireJournalFree(n, settleDeadJournal(Waiting::kWaits));  // a dead writer's journal, before this write's takes its name
  // No dead writer's journal is left torn now: what a copy that cannot read
  // the journal meets until this goes (before the journal lock) is this
  // write's own, whose record it reads whole under its guard.
  JournalLock live(file_, kLiveJournalLock);
  std::string old(bytes.size(), '\0');
  if (!file_.readAt(old.data(), old.size(), at)) {
    Fail(gen::kRead, "Record " + std::to_string(n) + " cannot be read", path_, file_.error());
  }
  JournalRecordWrite(realPath_, at, old, bytes);
  writeInPlace(n, bytes, at, before);
  sync();
  DropRecordJournal(realPath_);
}

void DbfFile::writeInPlace(uint32_t n, std::string_view bytes, off_t at, const std::string* before) {
  if (!writeInRecord(n, bytes, at)) {
    int error = file_.error();
    if (before) {
      writeInRecord(n, *before, at);
    } else {  // a new record: the end mark goes back where it stood
      file_.writeAt("\x1A", 1, at);
      file_.truncate(at + 1);
    }
    Fail(gen::kWrite, "Record " + std::to_string(n) + " cannot be written", path_, error);
  }
}

void DbfFile::settleAtOpen() {
  if (!SomethingAt(journalPath_)) {
    readsLookForJournal_ = shared_;
    return;
  }
  // Held by another open: its writer is journalling now, and the journal is no leftover.
  JournalLock journal(file_, std::try_to_lock);
  if (!journal.taken()) return;
  const bool left = settleDeadJournal(Waiting::kTriesOnce).left != Left::kNothing;
  // An exclusive writer that settled it here has nothing more to look for: nobody else writes.
  readsLookForJournal_ = shared_ || left;
}

DbfFile::Settled DbfFile::settleDeadJournal(Waiting waiting) {
  using Kind = FoundJournal::Kind;
  const FoundJournal found = FindRecordJournal(journalPath_);
  switch (found.kind) {
    case Kind::kNone: return {};
    case Kind::kUnreadable: return {Left::kUnreadable, found.error, 0, found.unreadable};
    case Kind::kNotAFile:
    case Kind::kCutShort:  // cut before it was synced: its write had not begun
      if (!RemoveRecordJournal(journalPath_)) return {Left::kUnremovable, errno};
      return {};
    case Kind::kWhole: break;
  }
  const JournalledWrite& write = found.write;
  if (!ofThisTable(write)) return setAside();
  const uint32_t n = recordAt(write.offset);
  // Put back only under the record's lock: its holder may be another program writing it.
  const bool held = !shared_ || fileLocked_ || lockedRecords_.count(n) > 0;
  const bool taken = !held && file_.tryLock(kRecordLockBase + n, 1, LockKind::Write);
  struct Release {
    os::File& file;
    int64_t lock;
    ~Release() {
      if (lock != 0) file.unlock(lock, 1);
    }
  } release{file_, taken ? kRecordLockBase + n : 0};
  const Settled left = held || taken ? putBackIfTorn(write, n, waiting) : leftToItsHolder(write, n, waiting);
  if (left.left != Left::kNothing) return left;
  // Put back, or written whole by a writer that died before its sync, the
  // record reaches the disk before the journal goes: a power loss after that
  // must find it whole.
  unsynced_ = true;
  sync();
  DropRecordJournal(realPath_);
  return left;
}

DbfFile::Settled DbfFile::setAside() {
  const std::string stale = StaleJournalPath(realPath_);
  if (!SetJournalAside(journalPath_, stale)) return {Left::kNotThisTables, errno};
  Note(gen::kCorruption,
       "The record journal beside the table held no record of this table (a table made anew under the name of one "
       "whose writer stopped); it was set aside under this name",
       stale);
  return {};
}

DbfFile::Settled DbfFile::putBackIfTorn(const JournalledWrite& write, uint32_t n, Waiting waiting) {
  // Under its lock and the journal lock no copy writes the record: it is looked at unguarded.
  const Settled judged = judge(write, n);
  if (judged.left != Left::kTornRecordLocked) return judged;
  {
    RecordGuard guard(file_, shared_, n, LockKind::Write, waiting == Waiting::kTriesOnce);
    if (!guard.taken()) return judged;  // a reader stopped in its read: the next lock or write puts it back
    forgetReads();
    cache_.noteWrite();
    unsynced_ = true;
    // The record's own bytes: the end mark after it may be another program's appended record by now.
    if (!file_.writeAt(write.old.data(), size_t(recordLength_), write.offset)) {
      Fail(gen::kWrite, "A record left half-written cannot be put back", path_, file_.error());
    }
  }
  return {};
}

DbfFile::Settled DbfFile::leftToItsHolder(const JournalledWrite& write, uint32_t n, Waiting waiting) const {
  // Judged under its guard only: a copy inside a write of the record may hold it half written.
  RecordGuard guard(file_, shared_, n, LockKind::Read, waiting == Waiting::kTriesOnce);
  if (!guard.taken()) return {Left::kTornRecordLocked, 0, n};
  return judge(write, n);
}

DbfFile::Settled DbfFile::judge(const JournalledWrite& write, uint32_t n) const {
  std::string now(size_t(recordLength_), '\0');
  const int64_t got = file_.readSomeAt(now.data(), now.size(), write.offset);
  if (got < 0) return {Left::kCannotTell, errno, n};
  // Wholly or partly past the file's end: cut since, and nothing of the write's is there.
  if (got < int64_t(now.size()) || !Torn(write, now)) return {};
  return {Left::kTornRecordLocked, 0, n};
}

void DbfFile::requireJournalFree(uint32_t n, const Settled& settled) const {
  const std::string cannot = "Record " + std::to_string(n) + " cannot be written: ";
  switch (settled.left) {
    case Left::kNothing: return;
    case Left::kUnreadable:
    case Left::kCannotTell: failForUnreadableJournal(n, gen::kWrite, settled);
    case Left::kUnremovable:
      Fail(gen::kWrite,
           cannot + "what has the record journal's name is no journal and cannot be removed (" +
               std::strerror(settled.error) + "); remove it, then try again",
           journalPath_, settled.error);
    case Left::kNotThisTables:
      Fail(gen::kWrite,
           cannot + "the record journal beside the table holds no record of this table and cannot be set aside (" +
               std::strerror(settled.error) + "); remove it, then try again",
           journalPath_, settled.error);
    case Left::kTornRecordLocked:
      Fail(gen::kLock,
           cannot + "record " + std::to_string(settled.record) +
               ", which a stopped copy left half-written, is locked by another program; try again once it lets go",
           path_, EBUSY);
  }
}

void DbfFile::failForUnreadableJournal(uint32_t n, int genCode, const Settled& settled) const {
  const std::string cannot = "Record " + std::to_string(n) + (genCode == gen::kRead ? " cannot be read: " : " cannot be written: ");
  if (settled.left == Left::kCannotTell) {
    Fail(gen::kRead,
         cannot + "whether record " + std::to_string(settled.record) +
             ", which a stopped copy may have left half-written, is whole cannot be told: the table cannot be read there",
         path_, settled.error);
  }
  failForUnreadable(genCode, cannot, settled);
}

void DbfFile::failForUnreadable(int genCode, const std::string& cannot, const Settled& settled) const {
  const std::string why = std::string(" (") + std::strerror(settled.error) + "); make it ";
  const std::string whoever = " for every user who writes the table, then try again";
  const bool journal = settled.unreadable == journalPath_;
  Fail(genCode,
       cannot +
           (journal ? "the record journal beside the table, which no copy is writing (a stopped copy left it), cannot be read" + why + "readable"
                    : "the table's folder cannot be searched for a record journal" + why + "searchable") +
           whoever,
       settled.unreadable, settled.error);
}

void DbfFile::failIfRefusedForUnreadableJournal(const std::string& cannot) const {
  if (refusedBeside_.left == Left::kUnreadable) failForUnreadable(gen::kRead, cannot, refusedBeside_);
}

DbfFile::Settled DbfFile::showTornRecordAsItWas(char* bytes, off_t start, size_t size) const {
  if (!readsLookForJournal_ || !CrossesPage(start, size) || !SomethingAt(journalPath_)) return {};
  const FoundJournal found = journalToJudgeBy();
  if (found.kind == FoundJournal::Kind::kUnreadable) return {Left::kUnreadable, found.error, 0, found.unreadable};
  if (found.kind != FoundJournal::Kind::kWhole || !ofThisTable(found.write)) return {};
  const JournalledWrite& write = found.write;
  const off_t from = std::max<off_t>(start, write.offset);
  const off_t to = std::min<off_t>(start + off_t(size), write.offset + off_t(recordLength_));
  if (from >= to) return {};
  const Settled judged = judge(write, recordAt(write.offset));
  if (judged.left == Left::kTornRecordLocked) {
    std::memcpy(bytes + (from - start), write.old.data() + (from - write.offset), size_t(to - from));
    return {};
  }
  return judged;
}

FoundJournal DbfFile::journalToJudgeBy() const {
  // A look may fall between two writers' journals (the byte let go, the
  // next journal made since the name was read): a dead writer's journal
  // stays unreadable at every look, with the byte free.
  constexpr int kLooks = 3;
  FoundJournal found = FindRecordJournal(journalPath_);
  for (int look = 0; look < kLooks && found.kind == FoundJournal::Kind::kUnreadable; ++look) {
    if (file_.lockedElsewhere(kLiveJournalLock, 1)) return {};
    found = FindRecordJournal(journalPath_);
  }
  return found;
}

bool DbfFile::ofThisTable(const JournalledWrite& write) const {
  // The end mark rides with an exclusive open's last record.
  const bool aRecord = write.old.size() == size_t(recordLength_) || write.old.size() == size_t(recordLength_) + 1;
  const int64_t records = write.offset - headerLength_;
  return aRecord && records >= 0 && records % recordLength_ == 0 && records / recordLength_ < kFileLockLength;
}

bool DbfFile::writeInRecord(uint32_t n, std::string_view bytes, off_t at) {
  forgetReads();
  cache_.noteWrite();
  unsynced_ = true;
  RecordGuard guard(file_, shared_, n, 1, LockKind::Write);
  return file_.writeAt(bytes.data(), bytes.size(), at);
}

void DbfFile::flushCount() {
  if (!countDirty_) return;
  if (memo_) memo_->sync();  // the memos and records before the count that takes them in
  sync();
  writeCount(knownCount_);
  countDirty_ = false;
}

void DbfFile::sync() {
  if (!unsynced_) return;
  // Written since, until a sync succeeds: the next commit, or the count after the records, syncs again.
  if (!file_.sync()) Fail(gen::kWrite, "Table cannot be written to the disk", path_, file_.error());
  unsynced_ = false;
}

void DbfFile::writeCount(uint32_t count) {
  unsigned char h[7];
  PutToday(h);
  PutU32(h + 3, count);
  forgetReads();
  cache_.noteWrite();
  unsynced_ = true;
  if (!file_.writeAtOrRestore(h, sizeof h, 1)) Fail(gen::kWrite, "Table header cannot be written", path_, file_.error());
  knownCount_ = count;
}

uint32_t DbfFile::append(const std::string& record, bool haveFileLock, const std::function<void(uint32_t)>& beforeCount) {
  if (readOnly_) Fail(gen::kWrite, "Table is open read-only", path_);
  if (!shared_) {
    // Alone on the file: the caller's next writeRecord puts the record and the
    // end mark in place, and the count reaches the header on commit or close.
    if (!countDirty_) headerCount_ = knownCount_;
    countDirty_ = true;
    return ++knownCount_;
  }
  AppendLock appendLock(file_);
  if (!appendLock.taken()) return 0;
  const bool takeLock = !haveFileLock;
  uint32_t n = readCount() + 1;
  // A copy that locked record n ahead of time keeps it: this append writes nothing.
  if (takeLock && !takeRecordLock(n)) return 0;
  const off_t at = offsetOf(n);
  const int64_t length = knownLength_;  // read with the count, under the append lock
  std::string tail(size_t(std::clamp<int64_t>(length - at, 0, recordLength_)), '\0');  // the end mark, mostly
  if (!file_.readAt(tail.data(), tail.size(), at)) Fail(gen::kRead, "Table cannot be read", path_, file_.error());
  try {
    std::string bytes = record + '\x1A';
    unsynced_ = true;
    // Record and end mark first, on the disk, count last: a crash or a power
    // loss in between leaves the old count valid.
    if (!file_.writeAt(bytes.data(), bytes.size(), at)) Fail(gen::kWrite, "Record cannot be appended", path_, file_.error());
    sync();
    if (beforeCount) beforeCount(n);
    writeCount(n);
  } catch (const TableFault&) {
    file_.writeAt(tail.data(), tail.size(), at);
    file_.truncate(length);
    if (takeLock) unlockRecord(n);
    throw;
  }
  return n;
}

bool DbfFile::cancelAppend(uint32_t n) {
  if (!shared_) {
    if (n == knownCount_) --knownCount_;
    return true;
  }
  try {
    AppendLock appendLock(file_);
    const off_t at = offsetOf(n);
    if (!appendLock.taken() || readCount() != n) {
      // Others appended after it (or are appending): it stays, marked deleted.
      writeInRecord(n, "*", at);
      return false;
    }
    // The count first: a file longer than its count is one readers already take.
    writeCount(n - 1);
    file_.writeAt("\x1A", 1, at);
    file_.truncate(at + 1);
  } catch (const TableFault&) {
    return false;
  }
  try {
    sync();
  } catch (const TableFault&) {
    // The record is gone; a power loss before the next sync may bring it back blank.
  }
  return true;
}

Value DbfFile::decode(const std::string& record, int pos) const {
  const FieldDef& f = fields_[pos - 1];
  std::string_view raw(record.data() + f.offset, f.width);
  switch (f.type) {
    case 'C': return Value(std::string(raw));
    case 'N': return Value::number(NumberOfField(raw), f.decimals);
    case 'D': return Value(SToD(raw));
    case 'L': return Value(raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y');
    case 'M': return Value(memo_ ? memo_->read(memoBlock(raw)) : std::string());
  }
  return Value();
}

void DbfFile::encode(std::string& record, int pos, const Value& value) {
  const FieldDef& f = fields_[pos - 1];
  auto mismatch = [&] { Fail(gen::kDataType, "Data type mismatch storing into field " + f.name, path_); };
  std::string text;
  switch (f.type) {
    case 'C':
      if (!value.isText()) mismatch();
      text = PadR(value.text(), f.width);
      break;
    case 'N':
      if (!value.isNumber()) mismatch();
      text = Str(value.numberParts(), f.width, f.decimals);
      break;
    case 'D':
      if (!value.isDate()) mismatch();
      text = DToS(value.date());
      break;
    case 'L':
      if (!value.isLogical()) mismatch();
      text.assign(1, value.logical() ? 'T' : 'F');
      break;
    case 'M': {
      if (!value.isText()) mismatch();
      if (readOnly_) Fail(gen::kWrite, "Table is open read-only", path_);
      uint32_t block = memo_->write(value.text());
      text = block == 0 ? std::string(10, ' ') : PadL(std::to_string(block), 10);
      break;
    }
  }
  record.replace(f.offset, f.width, text);
}

uint32_t DbfFile::memoBlock(std::string_view raw) const {
  std::string text = AllTrim(raw);
  if (text.find_first_not_of("0123456789") != std::string::npos) {
    Fail(gen::kCorruption, "Memo field holds no block number", path_);
  }
  uint64_t block = text.empty() ? 0 : std::strtoull(text.c_str(), nullptr, 10);
  if (block > UINT32_MAX) Fail(gen::kCorruption, "Memo block number out of range", path_);
  return uint32_t(block);
}

// A lock taken or let go ends the reuse of what was read: what the lock's
// holder wrote before it let go is read from the file.
bool DbfFile::lockRecord(uint32_t n) {
  return lockSettling(n, [&] { return takeRecordLock(n); }, [&] { unlockRecord(n); });
}

bool DbfFile::takeRecordLock(uint32_t n) {
  if (!file_.tryLock(kRecordLockBase + n, 1, LockKind::Write)) return false;
  lockedRecords_.insert(n);
  return true;
}

void DbfFile::unlockRecord(uint32_t n) {
  forgetReads();
  lockedRecords_.erase(n);
  file_.unlock(kRecordLockBase + n, 1);
}

// Through a file opened read-only a read lock keeps the writers out as well.
bool DbfFile::lockFile() {
  const auto take = [&] {
    fileLocked_ = file_.tryLock(kFileLockStart, kFileLockLength, file_.writable() ? LockKind::Write : LockKind::Read);
    return fileLocked_;
  };
  return lockSettling(0, take, [&, kept = lockedRecords_] { unlockFileKeeping(kept); });
}

bool DbfFile::lockSettling(uint32_t n, const std::function<bool()>& take, const std::function<void()>& release) {
  forgetReads();
  refusedBeside_ = {};
  const bool mayMeetTear = n == 0 || CrossesPage(offsetOf(n), size_t(recordLength_));
  if (!mayMeetTear || !SomethingAt(journalPath_)) return take();
  if (readOnly_) return takeBesideUnreadJournal(take, release);
  // The journal lock first, so that a writer settling the journal meanwhile
  // finds the record's lock still free; tried once, as the lock is: another
  // holds it only while it lives, and settles a dead writer's journal itself
  // before it journals.
  JournalLock journal(file_, std::try_to_lock);
  if (!take()) return false;
  Settled left;
  try {
    left = journal.taken() ? settleDeadJournal(Waiting::kTriesOnce) : tornBesideALiveWriter(n);
  } catch (const TableFault&) {
    release();
    throw;
  }
  // No lock is held on a torn record left unsettled, nor on one a journal
  // that cannot be read may hold: it is refused as a held one is, and tried again.
  const bool covered = n == 0 || left.record == n || left.left == Left::kUnreadable;
  if ((left.left == Left::kTornRecordLocked || left.left == Left::kUnreadable) && covered) {
    if (left.left == Left::kUnreadable) refusedBeside_ = left;
    release();
    return false;
  }
  if (left.left == Left::kCannotTell && covered) {
    release();
    failForUnreadableJournal(left.record, gen::kRead, left);
  }
  return true;
}

bool DbfFile::takeBesideUnreadJournal(const std::function<bool()>& take, const std::function<void()>& release) {
  if (!take()) return false;
  const FoundJournal found = journalToJudgeBy();
  if (found.kind != FoundJournal::Kind::kUnreadable) return true;
  release();
  refusedBeside_ = {Left::kUnreadable, found.error, 0, found.unreadable};
  return false;
}

DbfFile::Settled DbfFile::tornBesideALiveWriter(uint32_t n) const {
  const FoundJournal found = journalToJudgeBy();
  if (found.kind == FoundJournal::Kind::kUnreadable) return {Left::kUnreadable, found.error, 0, found.unreadable};
  if (found.kind != FoundJournal::Kind::kWhole || !ofThisTable(found.write)) return {};
  const uint32_t m = recordAt(found.write.offset);
  if (n != 0 && m != n) return {};
  // Under the lock just taken nobody writes record m: a whole journal of it is a dead writer's.
  return leftToItsHolder(found.write, m, Waiting::kTriesOnce);
}

void DbfFile::unlockAll() {
  forgetReads();
  lockedRecords_.clear();
  fileLocked_ = false;
  file_.unlock(kFileLockStart, kFileLockLength);
}

void DbfFile::unlockFileKeeping(const std::set<uint32_t>& kept) {
  forgetReads();
  lockedRecords_ = kept;
  fileLocked_ = false;
  constexpr int64_t kEnd = kFileLockStart + kFileLockLength;
  int64_t from = kFileLockStart;
  for (uint32_t n : kept) {
    if (kRecordLockBase + n > from) file_.unlock(from, kRecordLockBase + n - from);  // length 0 would mean "to the end"
    from = kRecordLockBase + n + 1;
  }
  file_.unlock(from, kEnd - from);
}

void DbfFile::zap() { rewrite(false); }
void DbfFile::pack() { rewrite(true); }

void DbfFile::requireRewritable() const {
  if (shared_ || readOnly_) Fail(gen::kLock, "Table must be open exclusive and writable", path_);
}

void DbfFile::rewrite(bool keepLive) {
  requireRewritable();
  flushCount();
  forgetReads();
  std::string bytes = HeaderBytes(fields_, version_, language_, 0);
  uint32_t kept = 0;
  if (keepLive) {
    std::string record;
    for (uint32_t n = 1, count = recordCount(); n <= count; ++n) {
      readRecord(n, record);
      if (record[0] == '*') continue;
      bytes += record;
      ++kept;
    }
  }
  bytes += '\x1A';
  PutU32(reinterpret_cast<unsigned char*>(bytes.data()) + 4, kept);
  // The new file is locked before it takes the table's name, so no other
  // copy can open it in between; it replaces the real file, so that a link
  // the table was opened through still leads to it, and to its journal.
  os::File fresh = ReplaceFileLocked(realPath_, bytes, "Table", gen::kCreate,
                                     [](os::File& f) { return LockForSharing(f, false, false); });
  forgetReads();
  file_ = std::move(fresh);
  fields_.clear();
  knownCount_ = 0;
  readHeader();
  if (!keepLive && memo_) {
    // The table is empty already: a memo file that cannot be replaced keeps
    // its old blocks, which no record names any more.
    try {
      DbtFile::Create(MemoPath(path_));
    } catch (const TableFault&) {
      return;
    }
    memo_ = DbtFile::Open(MemoPath(path_), true, false);
  }
}

void DbfFile::commit() {
  if (readOnly_) return;
  flushCount();
  sync();
}

void DbfFile::forgetReads() const {
  cache_.drop();
  lastRead_ = 0;
}

}  // namespace rt::table
