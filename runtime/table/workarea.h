#pragma once
// A work area: one open table with its orders, record buffer, locks, filter
// and record pointer, with the xBase navigation rules:
// - past the last record the pointer stands on the end-of-table record
//   (number LastRec + 1, every field blank) and Eof is true;
// - skipping back past the first record leaves the pointer on the first record
//   with Bof true;
// - deleted records are skipped while SET DELETED is on, as are records the
//   filter rejects;
// - with a controlling order, records follow its keys, equal keys in the order
//   the index holds them (record order in an index built here).
// Field changes stay in the record buffer until the pointer moves, the area is
// committed or unlocked; then the record and every open order are updated.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/expr/expr.h"
#include "runtime/table/dbffile.h"
#include "runtime/table/ntxindex.h"
#include "runtime/table/tablefault.h"

namespace rt::table {

class WorkArea : public expr::Scope {
 public:
  // Takes over `file`; `number` is the area's number in its thread.
  WorkArea(int number, std::string alias, std::unique_ptr<DbfFile> file);
  ~WorkArea() override;
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  int number() const { return number_; }
  const std::string& alias() const { return alias_; }
  DbfFile& file() { return *file_; }

  // Navigation. Each writes back a changed record first.
  void goTop();
  void goBottom();
  void goTo(long n);
  // Moves n visible records (n < 0: back) and returns how many it moved.
  // skip(0) reads the current record again, and what follows, from the file.
  long skip(long n);
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool found() const { return found_; }
  long recNo() override { return long(recno_); }
  long lastRec() { return long(file_->recordCount()); }
  // Relative position of the record in percent (0..100), and the move to one.
  double position();
  void goPosition(double percent);

  // Fields, 1-based. Reading a position out of range gives NIL.
  int fieldCount() const { return int(file_->fields().size()); }
  int fieldPos(std::string_view name) const { return file_->fieldPos(name); }
  Value fieldGet(int pos);
  // The bytes field `pos` holds in the record buffer, as the table stores
  // them (a number's digits, blanks or stars); empty for a position out of range.
  std::string_view fieldBytes(int pos) const;
  // The whole record buffer, its flag byte first: every field's bytes, for a
  // reader that views each record once.
  std::string_view recordBytes() const { return record_; }
  // Stores into the record buffer. Throws TableFault when the table is
  // read-only, the record is not locked in a shared open, or the type is wrong.
  // At the end-of-table record nothing is stored.
  void fieldPut(int pos, const Value& value);

  // expr::Scope over this area and, for an alias, over the thread's other areas.
  int fieldPos(std::string_view alias, std::string_view name) override;
  Value fieldGet(std::string_view alias, int pos) override;
  bool deleted() override;
  // Unique in the process and renewed whenever an area of this thread opens or
  // closes, so compiled expressions may keep the field positions they found.
  uint64_t fieldsVersion() override { return fieldsVersion_; }
  void renewFieldsVersion();

  // Adds a blank record, makes it current and locks it (releasing the other
  // record locks). False when the header lock stayed taken elsewhere.
  bool append();
  void deleteRecord();
  void recall();
  // REQUIRES: opened exclusive. Orders are marked out of date on the disk
  // first and rebuilt afterwards.
  void zap();
  void pack();
  // Writes back the record buffer and flushes table and orders to the disk.
  void commit();
  // Writes back a changed record buffer and updates the orders' keys. Throws
  // TableFault, writing nothing, when a key cannot be made.
  void flush();
  // flush(), then the pages an exclusive open keeps and the header count:
  // everything closing would write, so that its failure can be reported.
  void save();

  // Record and file locks of this area. rlock() locks the current record and
  // releases the area's other record locks; lockRecord(n) adds a lock. A lock
  // taken or let go (as skip(0)) has the table and every order check the file
  // at their next read, so what the last holder wrote is seen.
  bool rlock();
  bool lockRecord(long n);
  bool flock();
  // Writes back the record buffer, then releases every lock (or record n's).
  void unlock();
  void unlock(long n);

  // Orders. The build takes keys from `keyBlock` when it is a block, running it
  // once per record with RecNo() readable; later key updates use `keyText`
  // compiled, or the block when the text does not compile. In a shared open
  // the build runs under the file lock, so that the new order holds every
  // record; while another copy holds a lock it is refused (TableFault kLock),
  // the table and its orders as they were.
  void createOrder(const std::string& path, const std::string& keyText, const Value& keyBlock, bool unique,
                   bool descending);
  // Opens an order; one out of date (marked so, or left unsynced by a writer
  // that is gone) is rebuilt first, in a shared open under the file lock.
  // One that cannot be rebuilt is not opened (TableFault; kLock while another
  // copy holds a lock), and since other programs go on using it as it is,
  // the area writes nothing until it is: every write first tries the
  // rebuild again, and is refused while it fails (an append as while another
  // holds the append lock, so that a waiting append tries again). A write
  // that gets it attached (rebuilt by itself or by anyone else) adds it to
  // the end of the list, once, and leaves the controlling order and the
  // pointer as they were. An order added leads when none does.
  void addOrder(const std::string& path);
  void clearOrders();
  // 0: natural record order. Throws TableFault kNoOrder for a number beyond the list.
  void setOrder(int n);
  int order() const { return controlling_; }
  // Key text of order n (0: the controlling one); empty when there is none.
  std::string orderKey(int n) const;
  bool descending() const;
  // Rebuilds every order; in a shared open under the file lock, so that the
  // orders hold exactly the committed records (TableFault kLock when another
  // copy holds a lock).
  void reindex();
  // Seeks `key` in the controlling order. Found() tells whether the record's
  // key begins with it; without a match the pointer goes to the next key when
  // `soft`, else to the end-of-table record.
  bool seek(const Value& key, bool soft);

  // Filter: a block, with its text for DbFilter(); a text alone is compiled.
  void setFilter(const Value& block, const std::string& text);
  const std::string& filterText() const { return filterText_; }

 private:
  struct Order {
    std::unique_ptr<NtxIndex> index;
    Value keyBlock;
    std::optional<expr::Expression> expression;
    char keyType = 'C';
    int plainField = 0;  // a key that is one C or D field reads its bytes straight from the record
  };

  // Whether record n exists; reads the header only for a record beyond the last count seen.
  bool exists(uint32_t n);
  void load(uint32_t n);
  void toPhantom();
  // Runs the rest of a move; when it fails, the pointer stands on the
  // end-of-table record, so that a loop until Eof() ends even when the error
  // block lets the failure pass.
  template <class Move>
  auto endOnFault(Move&& move) -> decltype(move()) {
    try {
      return move();
    } catch (const TableFault&) {
      standAtEnd();
      throw;
    }
  }
  // toPhantom() without reading the file.
  void standAtEnd();
  void beforeChange();
  // Writes back the record and takes the switches a move depends on.
  void beginMove();
  // After a lock taken or let go, or a refresh: each order reads the index
  // header before it trusts its cached tree again.
  void recheckOrders();
  bool visible();
  Value evalInArea(const Value& block);
  // The key of the current record. While building, a key block the caller gave
  // runs (it may show progress); afterwards the compiled key text is preferred,
  // since it reads this area whichever area or thread is current.
  Value keyValue(Order& o, bool building = false);
  std::string keyBytes(Order& o);
  // Key bytes of every order for `record` in place of the buffer.
  std::vector<std::string> keysOf(const std::string& record);
  // Key bytes of the current record; `building` as for keyValue.
  std::string recordKey(Order& o, const NtxMeta& meta, bool building);
  std::string seekBytes(const Order& o, const Value& key) const;
  NtxEntry currentEntry(Order& o);
  // Compiles the key of the order kept in `path`; a text that does not
  // compile, with no block beside it, throws its error naming that file.
  void bindKey(Order& o, const std::string& path, const std::string& keyText, const Value& keyBlock, expr::Calls calls);
  NtxMeta probeKey(Order& o, NtxMeta meta);
  void buildOrder(Order& o, const std::string& path, NtxMeta meta);
  // The record pointer and what stands with it.
  struct Position {
    uint32_t recno;
    std::string record;
    std::optional<NtxEntry> cursor;
    bool eof, bof, found;
  };
  Position where() const;
  void standAt(Position p);
  // Opens the order kept in `path` at the end of the list, rebuilding it when
  // out of date, and takes `path` out of unkept_; false, with `path` in
  // unkept_, while another holds a lock that the rebuild needs. Whatever it
  // does, the pointer, the record buffer and the controlling order stay as
  // they were. REQUIRES: the record buffer written back.
  bool attachOrder(const std::string& path);
  // Rebuilds an out-of-date order, listing `path` in unkept_ (once); false
  // while another holds a lock.
  bool rebuildOutOfDate(Order& o, const std::string& path);
  // Before a write: attaches the orders in unkept_, rebuilt, none leading.
  // False while another holds a lock; throws when a rebuild fails otherwise.
  // Changes nothing else of the area: the caller's pointer, controlling
  // order, filter and locks are as they were, and its open files but for
  // each order attached, once.
  bool keepUnkeptOrders();
  [[noreturn]] void failWhileUnkept(const std::string& what) const;
  // Runs `work` while no other copy can change the table: under the file lock
  // in a shared open. False, nothing run, while another holds a lock; a lock
  // refused for a record journal that cannot be read throws TableFault saying so.
  bool whileTableStill(const std::function<void()>& work);
  // whileTableStill, failing with TableFault kLock while another holds a lock.
  void whileTableStillOrFail(const std::function<void()>& work);
  void rewriteTable(bool keepLive);
  // Load entries of the controlling order from `e` on (records in natural
  // order from `n` on) until a visible record; false past the end.
  // An entry whose key is not the loaded record's, while the record's own
  // entry is there too, is one a crash or a failed write left behind.
  bool walkOrder(std::optional<NtxEntry> e, bool forward);
  bool isLeftover(Order& o, const NtxEntry& e);
  bool walkRecords(uint32_t n, bool forward);
  // The first (last) visible record, or the next (previous) one from the current.
  bool firstVisible(bool fromTop);
  void goEdge(bool top);
  bool step(bool forward);
  long skipVisible(long n);
  void positionAt(double percent);

  int number_;
  std::string alias_;
  std::unique_ptr<DbfFile> file_;
  std::string record_;            // buffer of the current record
  uint32_t recno_ = 1;
  uint64_t fieldsVersion_ = 0;    // 0 until the area is installed in its thread
  bool eof_ = true, bof_ = true, found_ = false;
  bool dirty_ = false;            // buffer differs from the file
  bool hideDeleted_ = false;      // SET DELETED as the current move began
  bool appended_ = false;         // buffer is a new record not yet in the orders
  bool unwritten_ = false;        // buffer is a shared open's new record, blank in the file until written
  std::vector<std::string> keysBefore_;  // keys of the record as the orders hold them
  std::string recordBefore_;      // the record as the file holds it, while dirty
  std::optional<NtxEntry> cursor_;  // entry of the controlling order the pointer stands on
  std::vector<Order> orders_;
  int controlling_ = 0;
  Value filter_;
  std::string filterText_;
  std::set<uint32_t> locks_;
  bool fileLocked_ = false;
  // Orders found out of date that could not be rebuilt: the area writes
  // nothing until they are, since other programs go on using them.
  std::vector<std::string> unkept_;
};

}  // namespace rt::table
