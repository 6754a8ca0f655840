#include "runtime/table/workarea.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <utility>

#include "runtime/core/codeblock.h"
#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/table/tablefault.h"
#include "runtime/table/workareas.h"

namespace rt::table {

namespace {

// Key bytes of a number, in the layout xBase indexes share: the absolute value
// in the key's width with leading zeros; for a negative value every digit d
// then becomes the byte 0x2C - d ("0" ",", "9" "#"), the point kept, so that
// negative keys sort below the others and larger magnitudes first. A value
// that rounds to zero keys as zero.
std::string NumberKey(double value, int size, int decimals) {
  std::string text = Str(Number{std::fabs(value), decimals}, size, decimals);
  for (char& c : text)
    if (c == ' ') c = '0';
  if (value < 0 && text.find_first_not_of("0.") != std::string::npos) {
    for (char& c : text)
      if (c >= '0' && c <= '9') c = char(0x2C - (c - '0'));
  }
  return text;
}

constexpr const char* kOutOfDate =
    "Index is out of date with its table and cannot be rebuilt now; the table is not written until it is: ";
constexpr const char* kLockedByAnother = "Table is locked by another: its orders cannot be built now";

// Takes an entry out while another failure is already on its way up.
void RemoveQuietly(NtxIndex& index, const NtxEntry& entry) {
  try {
    index.remove(entry);
  } catch (const TableFault&) {
    // The entry stays; walks pass over an entry whose record has its own.
  }
}

}  // namespace

WorkArea::WorkArea(int number, std::string alias, std::unique_ptr<DbfFile> file)
    : number_(number), alias_(Upper(AllTrim(alias))), file_(std::move(file)) {
  record_ = file_->blankRecord();
}

WorkArea::~WorkArea() {
  try {
    commit();
  } catch (const TableFault&) {
    // Every close saved reporting first (DbCloseArea, DbCloseAll, a thread's
    // end): a failure again here was told; the file keeps its last good state.
  }
}

// ---- records ----

void WorkArea::load(uint32_t n) {
  cursor_.reset();
  file_->readRecord(n, record_);
  recno_ = n;
  eof_ = false;
  dirty_ = false;
  appended_ = false;
}

bool WorkArea::exists(uint32_t n) {
  return n >= 1 && (n <= file_->knownCount() || n <= file_->recordCount());
}

void WorkArea::toPhantom() {
  cursor_.reset();
  recno_ = file_->recordCount() + 1;
  record_ = file_->blankRecord();
  eof_ = true;
  dirty_ = false;
  appended_ = false;
}

void WorkArea::standAtEnd() {
  cursor_.reset();
  recno_ = file_->knownCount() + 1;
  record_ = file_->blankRecord();
  eof_ = true;
  found_ = false;
}

Value WorkArea::evalInArea(const Value& block) {
  AreaScope scope(number_);
  return Eval(block);
}

void WorkArea::beginMove() {
  flush();
  hideDeleted_ = Set(set::kDeleted).logicalOr(false);  // read once per move, not per record
}

bool WorkArea::visible() {
  if (hideDeleted_ && record_[0] == '*') return false;
  if (filter_.isBlock()) return evalInArea(filter_).logicalOr(true);
  return true;
}

void WorkArea::beforeChange() {
  if (file_->readOnly()) Fail(gen::kWrite, "Table is open read-only", file_->path());
  if (file_->shared() && !fileLocked_ && !locks_.count(recno_)) {
    Fail(gen::kLock, "Record " + std::to_string(recno_) + " is not locked", file_->path());
  }
  if (dirty_) return;
  if (!keepUnkeptOrders()) failWhileUnkept("Record " + std::to_string(recno_) + " cannot be written");
  keysBefore_.clear();
  if (!appended_)
    for (auto& o : orders_) keysBefore_.push_back(keyBytes(o));
  recordBefore_ = record_;
  dirty_ = true;
}

Value WorkArea::fieldGet(int pos) {
  if (pos < 1 || pos > fieldCount()) return Value();
  try {
    return file_->decode(record_, pos);
  } catch (TableFault& fault) {
    // A damaged memo is told with its record; the table stays usable.
    fault.error->description = "Record " + std::to_string(recno_) + ", field " + file_->fields()[pos - 1].name + ": " +
                               fault.error->description;
    throw;
  }
}

std::string_view WorkArea::fieldBytes(int pos) const {
  if (pos < 1 || pos > fieldCount()) return {};
  const FieldDef& field = file_->fields()[pos - 1];
  return std::string_view(record_).substr(field.offset, field.width);
}

void WorkArea::fieldPut(int pos, const Value& value) {
  if (pos < 1 || pos > fieldCount()) Fail(gen::kBound, "No field number " + std::to_string(pos), file_->path());
  if (eof_) return;
  beforeChange();
  file_->encode(record_, pos, value);
}

int WorkArea::fieldPos(std::string_view alias, std::string_view name) {
  if (alias.empty() || Upper(AllTrim(alias)) == alias_) return fieldPos(name);
  WorkArea* other = AreaByAlias(alias);
  return other ? other->fieldPos(name) : 0;
}

Value WorkArea::fieldGet(std::string_view alias, int pos) {
  if (alias.empty() || Upper(AllTrim(alias)) == alias_) return fieldGet(pos);
  WorkArea* other = AreaByAlias(alias);
  return other ? other->fieldGet(pos) : Value();
}

bool WorkArea::deleted() { return record_[0] == '*'; }

void WorkArea::renewFieldsVersion() {
  static std::atomic<uint64_t> last{0};
  fieldsVersion_ = ++last;
}

void WorkArea::deleteRecord() {
  if (eof_) return;
  beforeChange();
  record_[0] = '*';
}

void WorkArea::recall() {
  if (eof_) return;
  beforeChange();
  record_[0] = ' ';
}

void WorkArea::flush() {
  if (!dirty_) return;
  // Every key first: a record that cannot be keyed is not written at all.
  std::vector<std::string> keys;
  for (auto& o : orders_) keys.push_back(keyBytes(o));
  // New entries, the record, then the old entries go: a crash in between
  // leaves an extra entry, which walks pass over (see walkOrder), never a
  // record its order cannot reach. A failure takes the new entries out again.
  std::vector<size_t> added;
  try {
    for (size_t i = 0; i < orders_.size(); ++i) {
      if (!appended_ && keys[i] == keysBefore_[i]) continue;
      orders_[i].index->insert({keys[i], recno_});
      added.push_back(i);
      // An exclusive open's orders write their pages on commit: a changed
      // record may reach the disk first, and must find them marked unsynced
      // there. A new one is counted on the disk only after they are written.
      if (!appended_) orders_[i].index->markUnsynced();
    }
    file_->writeRecord(recno_, record_, appended_ ? nullptr : &recordBefore_);
  } catch (const TableFault&) {
    for (size_t i : added) RemoveQuietly(*orders_[i].index, {keys[i], recno_});
    if (appended_ || unwritten_) {
      // A new record that could not be written is taken back: nor is its buffer
      // left. A shared open's stood blank in the file, its blank keys in the orders.
      if (file_->cancelAppend(recno_) && unwritten_) {
        for (size_t i = 0; i < orders_.size(); ++i) RemoveQuietly(*orders_[i].index, {keysBefore_[i], recno_});
      }
      if (unwritten_ && !fileLocked_) {
        file_->unlockRecord(recno_);
        locks_.erase(recno_);
      }
      dirty_ = appended_ = unwritten_ = false;
      standAtEnd();
    }
    throw;
  }
  if (!appended_) {
    for (size_t i : added) {
      cursor_.reset();
      orders_[i].index->remove({keysBefore_[i], recno_});
    }
  }
  dirty_ = false;
  appended_ = unwritten_ = false;
}

void WorkArea::save() {
  flush();
  for (auto& o : orders_) o.index->flush();
  file_->flushCount();
}

std::vector<std::string> WorkArea::keysOf(const std::string& record) {
  std::string current = std::exchange(record_, record);
  std::vector<std::string> keys;
  try {
    for (auto& o : orders_) keys.push_back(keyBytes(o));
  } catch (const TableFault&) {
    record_ = std::move(current);
    throw;
  }
  record_ = std::move(current);
  return keys;
}

bool WorkArea::append() {
  flush();
  if (file_->readOnly()) Fail(gen::kWrite, "Table is open read-only", file_->path());
  if (!fileLocked_) {
    if (file_->shared())
      for (uint32_t n : locks_) file_->unlockRecord(n);
    locks_.clear();
    recheckOrders();
  }
  // Refused as while another holds the append lock, so that a waiting append tries again.
  if (!keepUnkeptOrders()) return false;
  std::string blank = file_->blankRecord();
  uint32_t n = 0;
  if (file_->shared()) {
    // Others see the new record as soon as the header counts it, so its blank
    // keys are in the orders by then: a writer killed before it fills the
    // record leaves a blank record that every order reaches.
    std::vector<std::string> keys = keysOf(blank);
    size_t inserted = 0;
    uint32_t pending = 0;
    try {
      n = file_->append(blank, fileLocked_, [&](uint32_t added) {
        pending = added;
        for (; inserted < orders_.size(); ++inserted) orders_[inserted].index->insert({keys[inserted], added});
      });
    } catch (const TableFault&) {
      for (size_t i = 0; i < inserted; ++i) RemoveQuietly(*orders_[i].index, {keys[i], pending});
      throw;
    }
    keysBefore_ = std::move(keys);
    recordBefore_ = blank;
    appended_ = false;
    unwritten_ = true;
  } else {
    n = file_->append(blank, fileLocked_);
    keysBefore_.clear();
    appended_ = true;
  }
  if (n == 0) return false;
  if (!fileLocked_) locks_.insert(n);
  record_ = blank;
  recno_ = n;
  eof_ = bof_ = found_ = false;
  dirty_ = true;
  return true;
}

void WorkArea::zap() { rewriteTable(false); }
void WorkArea::pack() { rewriteTable(true); }

void WorkArea::rewriteTable(bool keepLive) {
  file_->requireRewritable();  // before anything is marked
  flush();
  if (!keepUnkeptOrders()) failWhileUnkept(keepLive ? "Table cannot be packed" : "Table cannot be emptied");
  // Marked before the table changes under them: a crash before the rebuild
  // leaves orders that the next open rebuilds instead of trusting.
  for (auto& o : orders_) o.index->markStale();
  if (keepLive) file_->pack();
  else file_->zap();
  // The table has changed: a failure from here on says so, and the orders it
  // could not rebuild stay marked, for the next open to rebuild them.
  try {
    reindex();
  } catch (TableFault& fault) {
    fault.error->description = std::string(keepLive ? "Table was packed" : "Table was emptied") +
                               ", but its orders could not be rebuilt (the next open rebuilds them): " +
                               fault.error->description;
    orders_.clear();  // what they hold stays marked on the disk
    controlling_ = 0;
    cursor_.reset();
    throw;
  }
}

void WorkArea::commit() {
  flush();
  // The orders' pages are written, marked unsynced on the disk first, before
  // the table's records are synced: a power loss can then leave the table
  // ahead of an order only while the order is marked for a rebuild. Their
  // pages reach the disk as they close, before the mark goes.
  for (auto& o : orders_) o.index->flush();
  file_->commit();
}

// ---- locks ----

// The table's reads are dropped by the lock calls themselves (DbfFile).
void WorkArea::recheckOrders() {
  for (auto& o : orders_) o.index->recheck();
}

bool WorkArea::lockRecord(long n) {
  if (fileLocked_ || locks_.count(uint32_t(n))) return true;
  if (n < 1) return false;
  if (file_->shared() && !file_->lockRecord(uint32_t(n))) return false;
  recheckOrders();
  locks_.insert(uint32_t(n));
  if (uint32_t(n) == recno_ && !eof_ && !dirty_) load(recno_);  // see what the last holder wrote
  return true;
}

bool WorkArea::rlock() {
  if (fileLocked_) return true;
  flush();
  for (auto it = locks_.begin(); it != locks_.end();) {
    if (*it == recno_) {
      ++it;
      continue;
    }
    if (file_->shared()) file_->unlockRecord(*it);
    it = locks_.erase(it);
  }
  recheckOrders();
  return lockRecord(long(recno_));
}

bool WorkArea::flock() {
  if (fileLocked_) return true;
  flush();
  if (file_->shared() && !file_->lockFile()) return false;
  recheckOrders();
  fileLocked_ = true;
  locks_.clear();
  if (!eof_) load(recno_);  // see what the last holder wrote
  return true;
}

void WorkArea::unlock() {
  flush();
  if (file_->shared()) file_->unlockAll();
  recheckOrders();
  locks_.clear();
  fileLocked_ = false;
}

void WorkArea::unlock(long n) {
  flush();
  if (fileLocked_ || !locks_.count(uint32_t(n))) return;
  if (file_->shared()) file_->unlockRecord(uint32_t(n));
  recheckOrders();
  locks_.erase(uint32_t(n));
}

// ---- navigation ----

bool WorkArea::walkOrder(std::optional<NtxEntry> e, bool forward) {
  Order& o = orders_[controlling_ - 1];
  NtxIndex& ix = *o.index;
  for (; e; e = forward ? ix.next(*e) : ix.prev(*e)) {
    if (!exists(e->recno)) continue;
    load(e->recno);
    if (isLeftover(o, *e)) continue;
    cursor_ = e;
    if (visible()) return true;
  }
  return false;
}

bool WorkArea::isLeftover(Order& o, const NtxEntry& e) {
  std::string key = recordKey(o, o.index->meta(), false);
  return key != e.key && !key.empty() && o.index->contains({key, e.recno});
}

bool WorkArea::walkRecords(uint32_t n, bool forward) {
  for (uint32_t count = file_->recordCount(); n >= 1 && n <= count; forward ? ++n : --n) {
    load(n);
    if (visible()) return true;
  }
  return false;
}

bool WorkArea::firstVisible(bool fromTop) {
  if (controlling_ == 0) return walkRecords(fromTop ? 1 : file_->recordCount(), fromTop);
  NtxIndex& ix = *orders_[controlling_ - 1].index;
  return walkOrder(fromTop ? ix.first() : ix.last(), fromTop);
}

void WorkArea::goTop() { goEdge(true); }
void WorkArea::goBottom() { goEdge(false); }

void WorkArea::goEdge(bool top) {
  beginMove();
  found_ = false;
  bof_ = false;
  endOnFault([&] {
    if (!firstVisible(top)) {
      toPhantom();
      bof_ = true;
    }
  });
}

void WorkArea::goTo(long n) {
  beginMove();
  found_ = false;
  bof_ = false;
  endOnFault([&] {
    if (n >= 1 && n <= lastRec()) {
      load(uint32_t(n));
    } else {
      toPhantom();
      bof_ = lastRec() == 0;
    }
  });
}

NtxEntry WorkArea::currentEntry(Order& o) {
  // The entry the pointer came from keeps a walk moving even when the record no
  // longer matches its key (another writer changed it, or the index is stale).
  if (cursor_ && cursor_->recno == recno_ && !eof_) return *cursor_;
  return {keyBytes(o), recno_};
}

bool WorkArea::step(bool forward) {
  if (controlling_ == 0) return walkRecords(forward ? recno_ + 1 : recno_ - 1, forward);
  Order& o = orders_[controlling_ - 1];
  NtxEntry from = currentEntry(o);
  return walkOrder(forward ? o.index->next(from) : o.index->prev(from), forward);
}

long WorkArea::skip(long n) {
  beginMove();
  found_ = false;
  return endOnFault([&] { return skipVisible(n); });
}

long WorkArea::skipVisible(long n) {
  if (n == 0) {
    // A refresh: what other copies changed since is read, records and orders.
    file_->forgetReads();
    recheckOrders();
    if (!eof_) load(recno_);
    return 0;
  }
  if (lastRec() == 0) {
    toPhantom();
    bof_ = true;
    return 0;
  }
  long moved = 0;
  if (n > 0) {
    bof_ = false;
    while (moved < n && !eof_) {
      if (!step(true)) {
        toPhantom();
        break;
      }
      ++moved;
    }
    return moved;
  }
  if (eof_) {
    // From the end-of-table record one step back reaches the last visible record.
    if (!firstVisible(false)) {
      toPhantom();
      bof_ = true;
      return 0;
    }
    eof_ = false;
    ++moved;
  }
  bof_ = false;
  while (moved < -n) {
    uint32_t from = recno_;
    if (!step(false)) {
      load(from);
      bof_ = true;
      break;
    }
    ++moved;
  }
  return -moved;
}

double WorkArea::position() {
  flush();
  long count = lastRec();
  if (count == 0) return 0;
  if (eof_) return 100;
  if (controlling_ > 0) {
    Order& o = orders_[controlling_ - 1];
    return o.index->position(currentEntry(o)) * 100.0;
  }
  return count == 1 ? 0 : double(recno_ - 1) * 100.0 / double(count - 1);
}

void WorkArea::goPosition(double percent) {
  beginMove();
  found_ = false;
  bof_ = false;
  endOnFault([&] { positionAt(percent); });
}

void WorkArea::positionAt(double percent) {
  long count = lastRec();
  percent = std::clamp(percent, 0.0, 100.0);
  if (count == 0) return goTop();
  if (controlling_ > 0) {
    auto e = orders_[controlling_ - 1].index->atPosition(percent / 100.0);
    if (!e || e->recno > uint32_t(count)) return percent >= 100 ? goBottom() : goTop();
    load(e->recno);
  } else {
    load(uint32_t(std::lround(percent / 100.0 * double(count - 1))) + 1);
  }
  if (visible()) return;
  if (skip(1) == 0 || eof_) goBottom();
}

// ---- orders ----

void WorkArea::bindKey(Order& o, const std::string& path, const std::string& keyText, const Value& keyBlock,
                       expr::Calls calls) {
  if (keyBlock.isBlock()) o.keyBlock = keyBlock;
  auto compiled = expr::Compile(keyText, calls);
  if (auto* error = std::get_if<ErrorPtr>(&compiled)) {
    if (!keyBlock.isBlock()) {
      (*error)->fileName = path;  // the index whose key it is
      throw TableFault{*error};
    }
    return;  // the block alone keeps the order
  }
  o.expression = std::get<expr::Expression>(compiled);
}

Value WorkArea::keyValue(Order& o, bool building) {
  if (building && o.keyBlock.isBlock()) return evalInArea(o.keyBlock);
  if (o.expression) {
    AreaScope scope(number_);
    return o.expression->eval(*this);
  }
  return evalInArea(o.keyBlock);
}

namespace {

// Key bytes of `v` for an order of `type`, `size` and `decimals`; empty when the type differs.
std::string KeyFromValue(const Value& v, char type, int size, int decimals) {
  if (type != v.typeLetter()) return {};
  switch (type) {
    case 'C': return PadR(v.text(), size_t(size));
    case 'N': return NumberKey(v.num(), size, decimals);
    case 'D': return DToS(v.date());
    case 'L': return v.logical() ? "T" : "F";
  }
  return {};
}

}  // namespace

std::string WorkArea::recordKey(Order& o, const NtxMeta& m, bool building) {
  if (o.plainField > 0 && !(building && o.keyBlock.isBlock())) {
    const FieldDef& f = file_->fields()[o.plainField - 1];
    if (f.width == m.keySize) return record_.substr(size_t(f.offset), size_t(f.width));
  }
  return KeyFromValue(keyValue(o, building), o.keyType, m.keySize, m.keyDecimals);
}

std::string WorkArea::keyBytes(Order& o) {
  const NtxMeta& m = o.index->meta();
  std::string key = recordKey(o, m, false);
  if (key.empty()) Fail(gen::kDataType, "Index key " + m.keyText + " changed its type", o.index->path());
  return key;
}

std::string WorkArea::seekBytes(const Order& o, const Value& key) const {
  const NtxMeta& m = o.index->meta();
  if (key.isText() && o.keyType == 'C') return key.text().substr(0, size_t(m.keySize));
  std::string bytes = KeyFromValue(key, o.keyType, m.keySize, m.keyDecimals);
  if (bytes.empty()) Fail(gen::kDataType, "Seek value does not suit the key " + m.keyText, o.index->path());
  return bytes;
}

NtxMeta WorkArea::probeKey(Order& o, NtxMeta meta) {
  // The key of the blank end-of-table record tells the key's type and size.
  // A fault there (a field the table lacks) refuses the order, whatever the
  // error block would answer.
  toPhantom();
  Value blank;
  {
    Value programBlock = ErrorBlock(Value(NewBlock([&](ValueList& args) -> Value {
      const Error& e = *args.at(0).as<Error>();
      Fail(e.genCode, "Index key " + meta.keyText + ": " + e.description, file_->path());
    })));
    struct Restore {
      Value block;
      ~Restore() { ErrorBlock(block); }
    } restore{programBlock};
    blank = keyValue(o, true);
  }
  o.keyType = blank.typeLetter();
  switch (o.keyType) {
    case 'C': meta.keySize = int(blank.text().size()), meta.keyDecimals = 0; break;
    case 'N': {
      // A plain numeric field keys in its own width; other numbers in the default text width.
      int pos = fieldPos(meta.keyText);
      bool field = pos > 0 && file_->fields()[pos - 1].type == 'N';
      meta.keyDecimals = field ? file_->fields()[pos - 1].decimals : blank.decimals();
      meta.keySize = field ? file_->fields()[pos - 1].width
                           : kDefaultWholeWidth + (meta.keyDecimals > 0 ? meta.keyDecimals + 1 : 0);
      break;
    }
    case 'D': meta.keySize = 8, meta.keyDecimals = 0; break;
    case 'L': meta.keySize = 1, meta.keyDecimals = 0; break;
    default: Fail(gen::kDataType, "Index key " + meta.keyText + " gives no text, number, date or logical");
  }
  if (meta.keySize < 1 || meta.keySize > 250) Fail(gen::kDataWidth, "Index key must be 1 to 250 bytes long");
  int pos = fieldPos(meta.keyText);
  o.plainField = pos > 0 && o.expression && std::string_view("CD").find(file_->fields()[pos - 1].type) != std::string_view::npos ? pos : 0;
  return meta;
}

void WorkArea::buildOrder(Order& o, const std::string& path, NtxMeta meta) {
  meta = probeKey(o, meta);
  NtxIndex::KeyBuffer keys;
  const uint32_t count = file_->recordCount();
  keys.reserve(count, meta.keySize);
  for (uint32_t n = 1; n <= count; ++n) {
    load(n);
    std::string key = recordKey(o, meta, true);
    if (key.empty()) Fail(gen::kDataType, "Index key " + meta.keyText + " changed its type at record " + std::to_string(n), path);
    keys.add(key, n);
  }
  // The old index stays until the new one is in place, so a failed build leaves the order usable.
  NtxIndex::Build(path, meta, keys, file_->shared());
  o.index = NtxIndex::Open(path, !file_->shared());
}

void WorkArea::createOrder(const std::string& path, const std::string& keyText, const Value& keyBlock, bool unique,
                           bool descending) {
  flush();
  Order o;
  bindKey(o, path, keyText, keyBlock, expr::Calls::All);
  NtxMeta meta;
  meta.keyText = keyText.substr(0, 255);
  meta.unique = unique;
  meta.descending = descending;
  meta.tag = Upper(std::filesystem::path(path).stem().string()).substr(0, 11);
  // Under the file lock, so that no record is appended while the keys are
  // read and the new index is not yet open to take its key.
  whileTableStillOrFail([&] { buildOrder(o, path, meta); });
  std::erase(unkept_, path);
  // A new index replaces the order list and becomes the controlling order.
  clearOrders();
  orders_.push_back(std::move(o));
  controlling_ = 1;
  goTop();
}

void WorkArea::addOrder(const std::string& path) {
  flush();
  if (!attachOrder(path)) Fail(gen::kLock, kOutOfDate + std::string(kLockedByAnother), path);
  // Only an order the caller adds may lead, never one a write attached before
  // it to keep it: the one just added, at the end of the list.
  if (controlling_ == 0) {
    controlling_ = static_cast<int>(orders_.size());
    cursor_.reset();
  }
}

WorkArea::Position WorkArea::where() const { return {recno_, record_, cursor_, eof_, bof_, found_}; }

void WorkArea::standAt(Position p) {
  recno_ = p.recno;
  record_ = std::move(p.record);
  cursor_ = std::move(p.cursor);
  eof_ = p.eof, bof_ = p.bof, found_ = p.found;
}

bool WorkArea::attachOrder(const std::string& path) {
  // The key probe and a rebuild walk the record buffer; the caller's record
  // is back in it afterwards, byte for byte, however they end.
  struct Back {
    WorkArea& area;
    Position caller;
    ~Back() { area.standAt(std::move(caller)); }
  } back{*this, where()};
  Order o;
  o.index = NtxIndex::Open(path, !file_->shared());
  // A key read from a file must not start the program's own procedures.
  bindKey(o, path, o.index->meta().keyText, Value(), expr::Calls::BuiltinsOnly);
  if (o.index->stale()) {
    // Its table was rewritten under it, or a writer died before its writes
    // reached the disk, and the rebuild never finished.
    if (file_->readOnly()) Fail(gen::kCorruption, "Index is out of date with its table; rebuild it", path);
    if (!rebuildOutOfDate(o, path)) return false;
  }
  probeKey(o, o.index->meta());
  orders_.push_back(std::move(o));
  // Attached current, whoever rebuilt it: kept from now on by every write.
  std::erase(unkept_, path);
  return true;
}

bool WorkArea::rebuildOutOfDate(Order& o, const std::string& path) {
  // Other programs go on using the index as it is: until it is attached
  // rebuilt this area writes nothing, or their index would miss what it wrote.
  if (std::find(unkept_.begin(), unkept_.end(), path) == unkept_.end()) unkept_.push_back(path);
  try {
    return whileTableStill([&] { buildOrder(o, path, o.index->meta()); });
  } catch (TableFault& fault) {
    fault.error->description = kOutOfDate + fault.error->description;
    throw;
  }
}

bool WorkArea::keepUnkeptOrders() {
  if (unkept_.empty()) return true;
  for (const std::string& path : std::vector<std::string>(unkept_))
    if (!attachOrder(path)) return false;
  return true;
}

void WorkArea::failWhileUnkept(const std::string& what) const {
  Fail(gen::kLock,
       what + ": its index " + std::filesystem::path(unkept_.front()).filename().string() +
           " is out of date with it and cannot be rebuilt while another copy or program holds a lock of the "
           "table; try again once it lets go",
       unkept_.front());
}

void WorkArea::clearOrders() {
  flush();
  for (auto& o : orders_) o.index->flush();
  orders_.clear();
  controlling_ = 0;
  cursor_.reset();
}

void WorkArea::setOrder(int n) {
  flush();
  if (n < 0 || n > int(orders_.size())) Fail(gen::kNoOrder, "No order number " + std::to_string(n), file_->path());
  controlling_ = n;
  cursor_.reset();
}

std::string WorkArea::orderKey(int n) const {
  if (n == 0) n = controlling_;
  if (n < 1 || n > int(orders_.size())) return {};
  return orders_[n - 1].index->meta().keyText;
}

bool WorkArea::descending() const {
  return controlling_ > 0 && orders_[controlling_ - 1].index->meta().descending;
}

void WorkArea::reindex() {
  flush();
  whileTableStillOrFail([&] {
    for (auto& o : orders_) {
      std::string path = o.index->path();  // the build replaces the index that holds it
      buildOrder(o, path, o.index->meta());
    }
  });
  goTop();
}

bool WorkArea::whileTableStill(const std::function<void()>& work) {
  bool take = file_->shared() && !fileLocked_;
  if (take && !file_->lockFile()) {
    file_->failIfRefusedForUnreadableJournal("The table's orders cannot be built: ");
    return false;
  }
  try {
    work();
  } catch (...) {
    if (take) file_->unlockFileKeeping(locks_);
    throw;
  }
  if (take) file_->unlockFileKeeping(locks_);
  return true;
}

void WorkArea::whileTableStillOrFail(const std::function<void()>& work) {
  if (!whileTableStill(work)) Fail(gen::kLock, kLockedByAnother, file_->path());
}

bool WorkArea::seek(const Value& key, bool soft) {
  beginMove();
  if (controlling_ == 0) Fail(gen::kNoOrder, "Seek needs a controlling order", file_->path());
  Order& o = orders_[controlling_ - 1];
  std::string prefix = seekBytes(o, key);
  bof_ = false;
  found_ = false;
  return endOnFault([&] {
    if (!walkOrder(o.index->seek(prefix), true)) {
      toPhantom();
      return false;
    }
    // From the record itself: an index left behind by changes may hold a key the record lost.
    found_ = recordKey(o, o.index->meta(), false).compare(0, prefix.size(), prefix) == 0;
    if (!found_ && !soft) toPhantom();
    return found_;
  });
}

void WorkArea::setFilter(const Value& block, const std::string& text) {
  flush();
  filterText_ = text;
  filter_ = Value();
  if (block.isBlock()) {
    filter_ = block;
  } else if (!text.empty()) {
    auto compiled = expr::Compile(text);
    if (auto* error = std::get_if<ErrorPtr>(&compiled)) throw TableFault{*error};
    filter_ = std::get<expr::Expression>(compiled).block(*this);
  }
}

}  // namespace rt::table
