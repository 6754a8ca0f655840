// An index an open found out of date and could not rebuild: every write
// first tries the rebuild again, or attaches the index someone else rebuilt.
// Whatever that step does, the write changes nothing but the record its
// caller stands on: the pointer, Eof, Bof and Found, the controlling order,
// the filter and the locks are as before, and the index joins the list of
// orders once, at its end, with one open file.

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include "runtime/core/text.h"
#include "runtime/os/file.h"
#include "runtime/table/lockrange.h"
#include "tabletest.h"
#include "xbasestandin.h"

namespace rt::table::test {
namespace {

constexpr uid_t kNobody = 65534;
constexpr int kCount = 300;  // a tree of more than one level

// Record n's name; record 1's key stands in the middle of the index, so a
// walk that follows the index from it misses records.
std::string NameOf(int n) { return "n" + std::to_string((n * 37 + 50) % 101); }

int OpenFiles() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// What a caller sees of its area.
struct AreaState {
  long recNo;
  bool eof, bof, found;
  int order;
  std::vector<std::string> orders;  // their keys
  std::string filter;
  int openFiles;
  std::string name;  // the record's field, as the buffer holds it
  bool operator==(const AreaState&) const = default;
};

AreaState StateOfArea() {
  AreaState s{RecNo(), Eof(), Bof(), Found(), IndexOrd(), {}, DbFilter(), OpenFiles(), FieldGet(1).text()};
  for (int n = 1; !IndexKey(n).empty(); ++n) s.orders.push_back(IndexKey(n));
  return s;
}

std::string Describe(const AreaState& s) {
  std::ostringstream out;
  out << "record " << s.recNo << (s.eof ? " eof" : "") << (s.bof ? " bof" : "") << (s.found ? " found" : "")
      << ", order " << s.order << " of " << s.orders.size() << ", filter \"" << s.filter << "\", " << s.openFiles
      << " files, name \"" << s.name << "\"";
  return out.str();
}

void PrintTo(const AreaState& s, std::ostream* out) { *out << Describe(s); }

// What `s` is to become by a replace of NAME with "written" whose first step
// attached d.ntx: the record's field, the index at the end of the list and
// its one open file.
AreaState AfterAttachingWrite(AreaState s) {
  s.name = PadR("written", 10);
  s.orders.push_back("NAME");
  ++s.openFiles;
  return s;
}

// What went wrong in a child, for its stderr.
struct Findings {
  std::string text;
  void expect(bool holds, const std::string& what) {
    if (!holds) text += what + "\n";
  }
  void expectSame(const AreaState& before, const AreaState& after, const std::string& what) {
    expect(before == after, what + ": " + Describe(before) + " became " + Describe(after));
  }
};

class KeptIndexTest : public TableTest {
 protected:
  void TearDown() override {
    os::ClearIoFaults();
    TableTest::TearDown();
  }
  // Table d of NAME C(10) and HITS N(3) with kCount records, an index d.ntx
  // on NAME and k.ntx on HITS, and d.ntx left unsynced as by a writer killed
  // after its first write; anew, with no area open.
  void makeTable() {
    DbCloseAll();
    os::ClearIoFaults();
    for (const char* name : {"d.dbf", "d.ntx", "k.ntx"}) std::filesystem::remove(file(name));
    ASSERT_TRUE(DbCreate(file("d"), Value(NewArray({Field("NAME", "C", 10), Field("HITS", "N", 3)})))) << lastError();
    ASSERT_TRUE(DbUseArea(true, {}, file("d"), {}, false, false));
    for (int n = 1; n <= kCount; ++n) {
      DbAppend();
      FieldPut(1, Value(NameOf(n)));
      FieldPut(2, Value(0));
    }
    ASSERT_TRUE(DbCreateIndex(file("k"), "HITS"));
    ASSERT_TRUE(DbCreateIndex(file("d"), "NAME"));
    DbCloseAll();
    current_ = ReadBytes(file("d.ntx"));
    std::string marked = current_;
    marked[1021] = 1;
    WriteBytes(file("d.ntx"), marked);
  }
  std::string file(const std::string& name) const { return folder_.empty() ? path(name) : folder_ + "/" + name; }
  // Record n's lock held by another copy (area HOLDER) until letGo().
  void holdRecordLock(long n = 1) {
    ASSERT_TRUE(DbUseArea(true, {}, file("d"), "HOLDER", true, false));
    DbGoto(n);
    ASSERT_TRUE(RLock());
  }
  void letGo() {
    const int caller = Select();
    DbSelectArea(Value("HOLDER"));
    DbCloseArea();
    DbSelectArea(Value(caller));
  }
  // Opens the table as area CALLER with d.ntx, which cannot be rebuilt while
  // HOLDER holds its lock.
  void openUnkept() {
    ASSERT_TRUE(DbUseArea(true, {}, file("d"), "CALLER", true, false));
    errors.clear();
    ASSERT_FALSE(OrdListAdd(file("d")));
    ASSERT_EQ(1u, errors.size());
    errors.clear();
  }
  // Every record once in d.ntx, in key order, under the key it holds.
  void expectIndexWhole(const std::string& where) {
    const int order = IndexOrd();
    ASSERT_TRUE(DbSetOrder(1)) << where;
    ASSERT_EQ("NAME", IndexKey(1)) << where;
    std::set<long> reached;
    std::string last;
    for (DbGoTop(); !Eof(); DbSkip(1)) {
      EXPECT_LE(last, FieldGet(1).text()) << where << ", record " << RecNo();
      last = FieldGet(1).text();
      EXPECT_TRUE(reached.insert(RecNo()).second) << where << ", record " << RecNo();
    }
    EXPECT_EQ(size_t(LastRec()), reached.size()) << where;
    for (long n = 1; n <= LastRec(); n += 7) {
      DbGoto(n);
      const Value name = FieldGet(1);
      EXPECT_TRUE(DbSeek(name)) << where << ": " << name.text();
    }
    DbSetOrder(order);
  }
  std::string folder_;   // of the table; empty: the test's own
  std::string current_;  // the index file as it was built, sound
};

// A rebuild that fails, then its cause taken away: the next replace writes
// into the record the caller stands on, DbSkip goes on from it, and nothing
// else in the table changes. Each cause, in an exclusive open and in a shared
// one holding the file lock (the record's lock while another holds one).
// Run as user nobody, whom a file's permissions bind.
TEST_F(KeptIndexTest, AWriteAfterAFailedRebuildGoesIntoTheCallersRecord) {
  const std::string folder = folder_ = path("u");
  const std::string ntx = file("d.ntx");
  struct Cause {
    const char* what;
    std::function<void()> put, takeAway;
    std::vector<bool> shared;  // the opens it refuses a rebuild
  };
  const Cause causes[] = {
      {"the index read-only", [&] { ::chmod(ntx.c_str(), 0444); }, [&] { ::chmod(ntx.c_str(), 0644); },
       {false, true}},
      // A shared rebuild goes into the index file in place.
      {"its folder not writable", [&] { ::chmod(folder.c_str(), 0555); }, [&] { ::chmod(folder.c_str(), 0755); },
       {false}},
      {"the disk full (every write of the index refused with ENOSPC)",
       [] { os::InjectIoFault(os::IoFault::FailedWrite, "d.ntx", 0, 1000); },
       [] { os::ClearIoFaults(); }, {false, true}},
      // An exclusive open takes no lock to rebuild.
      {"another's lock", [&] { holdRecordLock(); }, [&] { letGo(); }, {true}},
  };
  for (const Cause& cause : causes) {
    for (bool shared : cause.shared) {
      const std::string where = std::string(cause.what) + (shared ? ", shared" : ", exclusive");
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      ASSERT_EQ(0, ::chown(folder.c_str(), kNobody, kNobody));
      EXPECT_EQ(0, ExitCodeOfChild([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 1;
        Findings f;
        makeTable();
        cause.put();
        if (!DbUseArea(true, {}, file("d"), "CALLER", shared, false)) return 2;
        f.expect(!OrdListAdd(file("d")), "the index was rebuilt at the open");
        const auto lockAll = [&] { return !shared || FLock() || RLock(); };
        DbGoto(5);
        f.expect(lockAll(), "no lock");
        AreaState before = StateOfArea();
        errors.clear();
        FieldPut(1, Value("written"));
        f.expect(errors.size() == 1, "the write failing went through");
        f.expectSame(before, StateOfArea(), "a failed retry");
        cause.takeAway();
        lockAll();
        before = StateOfArea();
        errors.clear();
        FieldPut(1, Value("written"));
        DbCommit();
        f.expect(errors.empty(), "the retry failed: " + lastError());
        f.expectSame(AfterAttachingWrite(before), StateOfArea(), "a retry that rebuilt the index");
        DbSkip(1);
        f.expect(RecNo() == 6, "DbSkip went to record " + std::to_string(RecNo()));
        for (int n = 1; n <= kCount; ++n) {
          DbGoto(n);
          const std::string expected = n == 5 ? "written" : NameOf(n);
          f.expect(FieldGet(1).text() == PadR(expected, 10), "record " + std::to_string(n) + ": " + FieldGet(1).text());
        }
        DbSetOrder(1);
        f.expect(DbSeek(Value("written")) && RecNo() == 5, "the index has not its key");
        if (!f.text.empty()) std::fprintf(stderr, "%s: %s", where.c_str(), f.text.c_str());
        return f.text.empty() ? 0 : 3;
      })) << where;
    }
  }
}

// Writes of an area whose index was out of date at its open, once it is
// kept: one order on the file, one open file for it, and the index whole
// after 2,000 writes, whoever rebuilt it.
TEST_F(KeptIndexTest, AKeptIndexIsAttachedOnceWhoeverRebuiltIt) {
  constexpr int kWrites = 2000;
  struct Rebuilder {
    const char* what;
    std::function<void()> rebuild;  // after the open, once the lock is let go
  };
  const Rebuilder rebuilders[] = {
      {"its own open", nullptr},
      {"its own first write", [] {}},  // nobody else rebuilds it
      {"another copy",
       [&] {
         ASSERT_TRUE(DbUseArea(true, {}, path("d"), "OTHER", true, false));
         ASSERT_TRUE(OrdListAdd(path("d"))) << lastError();
         DbCloseArea();
         DbSelectArea(Value("CALLER"));
       }},
      {"another xBase program",
       [&] { ASSERT_EQ(0, ExitCodeOfChild([&] { return standin::RebuildIndexInPlace(path("d.ntx"), current_) ? 0 : 1; })); }},
  };
  for (const Rebuilder& rebuilder : rebuilders) {
    const std::string who = rebuilder.what;
    makeTable();
    if (rebuilder.rebuild) {
      holdRecordLock();
      openUnkept();
      letGo();
      rebuilder.rebuild();
    } else {
      ASSERT_TRUE(DbUseArea(true, {}, path("d"), "CALLER", true, false));
      ASSERT_TRUE(OrdListAdd(path("d"))) << lastError();
    }
    const int order = IndexOrd();
    int files = 0;
    for (int i = 0; i < kWrites; ++i) {
      if (i % 4 == 0) {
        ASSERT_TRUE(DbAppend()) << who << ", write " << i << ": " << lastError();
      } else {
        DbGoto(1 + i % LastRec());
        ASSERT_TRUE(RLock()) << who;
      }
      FieldPut(1, Value("w" + std::to_string(i % 97)));
      DbUnlock();
      ASSERT_TRUE(errors.empty()) << who << ", write " << i << ": " << lastError();
      if (i == 0) files = OpenFiles();
      if (i % 100 == 99) {
        ASSERT_EQ(files, OpenFiles()) << who << ", after " << i + 1 << " writes";
        ASSERT_EQ(std::vector<std::string>{"NAME"}, StateOfArea().orders) << who << ", after " << i + 1 << " writes";
      }
    }
    EXPECT_EQ(order, IndexOrd()) << who;
    DbCommit();
    expectIndexWhole(who);
  }
}

// A loop in natural order that replaces a field of every record writes each
// once, though its first write attaches the index the area has to keep.
TEST_F(KeptIndexTest, ANaturalOrderLoopWritesEveryRecordOnce) {
  struct Start {
    const char* what;
    std::function<void()> afterOpen;
  };
  const Start starts[] = {
      {"an index out of date at the open", [] {}},
      {"orders cleared",
       [&] {
         ASSERT_TRUE(OrdListAdd(path("k")));
         ASSERT_EQ(1, IndexOrd());
         OrdListClear();
       }},
  };
  for (const Start& start : starts) {
    const std::string where = start.what;
    makeTable();
    holdRecordLock();
    openUnkept();
    start.afterOpen();
    letGo();
    ASSERT_TRUE(FLock());
    int walked = 0;
    for (DbGoTop(); !Eof(); DbSkip(1), ++walked) FieldPut(2, Value(FieldGet(2).num() + 1));
    EXPECT_TRUE(errors.empty()) << where << ": " << lastError();
    EXPECT_EQ(kCount, walked) << where;
    EXPECT_EQ(0, IndexOrd()) << where;
    for (int n = 1; n <= kCount; ++n) {
      DbGoto(n);
      EXPECT_EQ(1, FieldGet(2).num()) << where << ", record " << n;
    }
    expectIndexWhole(where);
    // An order the caller adds then leads, not the one the write attached.
    ASSERT_TRUE(OrdListAdd(path("k"))) << where;
    EXPECT_EQ("HITS", IndexKey()) << where;
  }
}

// States of the area a caller may have (natural order, Bof, another order
// leading with a filter and Found) against each way the step before a write
// ends: refused by another's lock, failed (a full disk), the
// index rebuilt by the write itself, and attached as another copy rebuilt it.
// After a write that fails the area is as it was; after one that goes
// through only its record changed, and the index is at the end of the list.
TEST_F(KeptIndexTest, AWriteChangesNothingButItsRecord) {
  struct Caller {
    const char* what;
    std::function<void()> standThere;  // while another copy holds record kCount's lock
  };
  const Caller callers[] = {
      {"on a record in natural order", [] { DbGoto(5); }},
      {"at the top, Bof", [] { DbGoTop(), DbSkip(-1); }},
      {"on a record found in another order, filtered",
       [&] {
         ASSERT_TRUE(OrdListAdd(path("k")));
         DbSetFilter({}, "RecNo() > 3");
         ASSERT_TRUE(DbSeek(Value(0)));
       }},
  };
  struct Outcome {
    const char* what;
    std::function<void()> before;  // with the caller where it stands, holding no lock
    bool attaches;
  };
  const Outcome outcomes[] = {
      {"refused by another's lock", [] {}, false},
      {"failed",
       [&] {
         letGo();
         os::InjectIoFault(os::IoFault::FailedWrite, "d.ntx", 0, 1000);  // ENOSPC
       },
       false},
      {"rebuilt by the write", [&] { letGo(); }, true},
      {"rebuilt by another copy",
       [&] {
         letGo();
         ASSERT_TRUE(DbUseArea(true, {}, path("d"), "OTHER", true, false));
         ASSERT_TRUE(OrdListAdd(path("d")));
         DbCloseArea();
         DbSelectArea(Value("CALLER"));
       },
       true},
  };
  for (const Caller& caller : callers) {
    for (const Outcome& outcome : outcomes) {
      const std::string where = std::string(caller.what) + ", " + outcome.what;
      makeTable();
      holdRecordLock(kCount);
      openUnkept();
      caller.standThere();
      outcome.before();
      for (const auto& write : std::initializer_list<std::pair<const char*, std::function<void()>>>{
               {"a replace", [] { FieldPut(1, Value("written")); }}, {"an append", [] { DbAppend(); }}}) {
        const bool append = std::string(write.first) == "an append";
        ASSERT_TRUE(append || RLock()) << where;
        AreaState before = StateOfArea();
        errors.clear();
        write.second();
        AreaState after = StateOfArea();
        const std::string what = where + ", " + write.first + ": ";
        if (!append) {
          const bool held = os::File::Open(path("d.dbf"), false).lockedElsewhere(kRecordLockBase + RecNo(), 1);
          EXPECT_TRUE(held) << what << "the record's lock was let go";
        }
        if (!outcome.attaches) {
          EXPECT_EQ(before, after) << what;
          continue;
        }
        EXPECT_TRUE(errors.empty()) << what << lastError();
        if (append) {
          EXPECT_EQ(LastRec(), after.recNo) << what;
          EXPECT_EQ(before.order, after.order) << what;
          EXPECT_EQ(before.orders, after.orders) << what;
          EXPECT_EQ(before.filter, after.filter) << what;
          EXPECT_EQ(before.openFiles, after.openFiles) << what;
          continue;
        }
        EXPECT_EQ(AfterAttachingWrite(before), after) << what;
      }
      DbUnlock();
    }
  }
}

}  // namespace
}  // namespace rt::table::test
