// Power losses during every commit path: each path runs in a child process
// whose simulated disk (tests/support/simulateddisk.h) loses power before one
// of its changes, just before each of its syncs (and after its close), or just
// as one of its commits returned, in each way of losing power; afterwards the
// table opens, holds every committed record with its committed value and
// memo, and its index agrees with it (or was marked stale and is rebuilt by
// the open). A cut before a sync finds everything written since the last one
// waiting, so a sync taken away from a commit path lets a write that the sync
// kept behind it reach the disk without it.
// TABLE_POWER_CUTS sets the moments tried per path and way of losing power
// (20 by default; the power_loss_campaign target runs many more).

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "runtime/core/text.h"
#include "runtime/os/file.h"
#include "runtime/os/filereplacer.h"
#include "runtime/table/littleendian.h"
#include "runtime/table/recordjournal.h"
#include "tabletest.h"
#include "tests/support/simulateddisk.h"

namespace rt::table::test {
namespace {

using rt::testing::PowerLoss;
using rt::testing::SimulatedDisk;

struct Row {
  std::string name;
  int qty = 0;
  std::string memo;
  bool deleted = false;
  bool operator==(const Row&) const = default;
};

// The committed contents of the table "t": absent, or its records in order.
struct State {
  bool exists = true;
  bool indexed = true;  // t.ntx on NAME is there
  std::vector<Row> rows;
};

// One commit of a path: what it does, in the child, and what it commits.
struct Step {
  std::function<void()> work;
  std::function<void(State&)> commits;
};

struct CommitPath {
  const char* name;
  bool shared;
  State start;
  std::vector<Step> steps;
  // Whether a power loss may keep some of a commit's records and not others:
  // a shared open writes and syncs each as it leaves it, and an exclusive one
  // that rewrites records in place (not beyond the count) writes each alone.
  bool recordByRecord = shared;
  // Records the path rewrites across a 4 KB page, so that their journal is in the campaign.
  std::vector<int> acrossPages = {};
};

// Where record n of the table whose header begins at `head` lies.
int64_t RecordOffset(const unsigned char* head, int n) { return U16(head + 8) + int64_t(n - 1) * U16(head + 10); }

std::string Name(int i) { return "n" + std::to_string(i * 7919 % 10007); }
std::string LongMemo(int i) { return std::string(700 + i, char('a' + i % 26)); }

int Cuts() {
  const char* text = std::getenv("TABLE_POWER_CUTS");
  return text ? std::atoi(text) : 20;
}

class PowerLossTest : public TableTest {
 protected:
  // The simulated disk decides what a power loss keeps, so the real one may
  // as well be memory: its syncs then cost nothing.
  void SetUp() override {
    if (std::filesystem::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
    TableTest::SetUp();
  }
  std::string folder() const { return std::filesystem::path(path("t")).parent_path().string(); }

  // Writes `state` as t.dbf, t.dbt and, when indexed, t.ntx, all synced.
  void make(const State& state) {
    if (!state.exists) return;
    create("t", {Field("NAME", "C", 10), Field("QTY", "N", 8), Field("NOTES", "M", 10)});
    ASSERT_TRUE(DbUseArea(true, {}, path("t"), {}, false, false)) << lastError();
    for (const Row& r : state.rows) {
      ASSERT_TRUE(DbAppend());
      putRow(r);
    }
    if (state.indexed) {
      ASSERT_TRUE(DbCreateIndex(path("t"), "NAME")) << lastError();
    }
    DbCommit();
    DbCloseAll();
  }
  static void putRow(const Row& r) {
    FieldPut(1, Value(r.name));
    FieldPut(2, Value(r.qty));
    FieldPut(3, Value(r.memo));
    if (r.deleted) DbDelete();
  }
  bool open(const CommitPath& p) {
    return DbUseArea(true, {}, path("t"), {}, p.shared, false) && (!p.start.indexed || OrdListAdd(path("t")));
  }

  // Where the power goes: before change or sync number `number` (from 0; a
  // cut before a sync the path never makes comes after its close), or as
  // step `number` returned.
  struct Cut {
    enum class At { kNever, kBeforeChange, kBeforeSync, kAsStepReturned };
    At at = At::kNever;
    int number = -1;
  };

  // What a path's run without a power loss made: its changes and syncs, and
  // the syncs made when each step returned.
  struct Counts {
    int changes = 0, syncs = 0;
    std::vector<int> syncsAfterStep;
  };

  // Runs the path in a child on a simulated disk cut as `cut` says; the
  // number of steps it finished, and what it made when `counts` asks.
  int runChild(const CommitPath& p, Cut cut, PowerLoss loss, unsigned seed, Counts* counts = nullptr) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
      ::close(pipeFds[0]);
      errors.clear();
      if (p.start.exists && !open(p)) _exit(3);
      SimulatedDisk disk(folder());
      if (cut.at == Cut::At::kBeforeChange) disk.cutBefore(cut.number, loss, seed);
      if (cut.at == Cut::At::kBeforeSync) disk.cutBeforeSync(cut.number, loss, seed);
      const auto tell = [&](int value) {
        if (write(pipeFds[1], &value, sizeof value) != sizeof value) _exit(5);
      };
      for (size_t i = 0; i < p.steps.size(); ++i) {
        p.steps[i].work();
        if (!errors.empty()) _exit(4);
        tell(disk.syncs());
        if (cut.at == Cut::At::kAsStepReturned && int(i) == cut.number) disk.cutNow(loss, seed);
      }
      DbCloseAll();
      if (cut.at == Cut::At::kBeforeSync) disk.cutNow(loss, seed);
      tell(disk.changes());
      tell(disk.syncs());
      _exit(0);
    }
    ::close(pipeFds[1]);
    std::string got;
    char buf[64];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::vector<int> told(got.size() / sizeof(int));
    std::memcpy(told.data(), got.data(), told.size() * sizeof(int));
    if (code == 0 && told.size() >= 2) {
      if (counts) *counts = {told[told.size() - 2], told.back(), std::vector<int>(told.begin(), told.end() - 2)};
      return int(told.size() - 2);
    }
    EXPECT_EQ(rt::testing::kPowerLostExit, code) << p.name << ": the child failed before the power loss";
    return int(told.size());
  }

  // The table's records as the files hold them now, opened the way `p` opens it.
  std::vector<Row> rows() {
    std::vector<Row> out;
    DbSetOrder(0);
    for (DbGoTop(); !Eof(); DbSkip(1)) {
      out.push_back({AllTrim(FieldGet(1).text()), int(FieldGet(2).num()), FieldGet(3).text(), Deleted()});
    }
    return out;
  }

  // The index walks every record once, in key order, and a seek finds each by its own key.
  void expectIndexAgrees(const std::string& where) {
    DbSetOrder(1);
    std::vector<std::string> walked;
    for (DbGoTop(); !Eof(); DbSkip(1)) walked.push_back(FieldGet(1).text());
    EXPECT_EQ(size_t(LastRec()), walked.size()) << where;
    EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end())) << where;
    for (long n = 1; n <= LastRec(); ++n) {
      DbSetOrder(0);
      DbGoto(n);
      std::string key = FieldGet(1).text();
      DbSetOrder(1);
      EXPECT_TRUE(DbSeek(Value(key))) << where << ": record " << n << " not found by " << key;
    }
  }

  // Whether `now` is what a power loss during the commit from `before` to
  // `after` may leave: each record as one of them has it (a record of
  // neither is one torn or never written), and new records, blank ones
  // included, only at the end.
  static bool Between(const State& before, const State& after, const std::vector<Row>& now) {
    const size_t most = std::max(before.rows.size(), after.rows.size());
    if (now.size() < std::min(before.rows.size(), after.rows.size()) || now.size() > most) return false;
    for (size_t i = 0; i < now.size(); ++i) {
      const bool old = i < before.rows.size() && now[i] == before.rows[i];
      const bool fresh = i < after.rows.size() && (now[i] == after.rows[i] || (i >= before.rows.size() && now[i] == Row{}));
      if (!old && !fresh) return false;
    }
    return true;
  }

  // After a power loss that came when `done` steps had finished: the files
  // hold the state of that commit, of the next one, or (a record at a time
  // for a path that changes records in place) one on the way between them.
  void expectCommitted(const std::vector<State>& states, int done, bool recordByRecord, const std::string& where) {
    errors.clear();
    const State& before = states[size_t(done)];
    const State& after = states[std::min(size_t(done) + 1, states.size() - 1)];
    if (!std::filesystem::exists(path("t.dbf"))) {
      EXPECT_TRUE(!before.exists || !after.exists) << where << ": the table is gone";
      return;
    }
    ASSERT_TRUE(DbUseArea(true, {}, path("t"), {}, false, false)) << where << ": " << lastError();
    const bool indexed = std::filesystem::exists(path("t.ntx"));
    if (indexed) {
      ASSERT_TRUE(OrdListAdd(path("t"))) << where << ": " << lastError();
    }
    EXPECT_TRUE(indexed || !before.indexed || !after.indexed) << where << ": the index is gone";
    const std::vector<Row> now = rows();
    const bool whole = (before.exists && now == before.rows) || (after.exists && now == after.rows);
    EXPECT_TRUE(whole || (recordByRecord && before.exists && after.exists && Between(before, after, now)))
        << where << ": the table holds " << now.size() << " records that no commit left (" << done << " commits done)";
    if (indexed) expectIndexAgrees(where);
    DbCloseAll();
    EXPECT_TRUE(errors.empty()) << where << ": " << lastError();
  }

  // Every cut of `p` in every way of losing power; the power losses tried.
  int campaign(const CommitPath& p) {
    std::vector<State> states{p.start};
    for (const Step& s : p.steps) {
      states.push_back(states.back());
      s.commits(states.back());
    }
    make(p.start);
    expectAcrossPages(p);
    if (::testing::Test::HasFailure()) return 0;
    const std::string before = snapshot();
    Counts counts;
    EXPECT_EQ(int(p.steps.size()), runChild(p, {}, PowerLoss::kAllUnsynced, 0, &counts)) << p.name;
    const int changes = counts.changes, syncs = counts.syncs;
    std::printf("%s: syncs per commit", p.name);
    for (size_t step = 0; step < counts.syncsAfterStep.size(); ++step) {
      std::printf(" %d", counts.syncsAfterStep[step] - (step > 0 ? counts.syncsAfterStep[step - 1] : 0));
    }
    std::printf(", %d at the close\n", syncs - (counts.syncsAfterStep.empty() ? 0 : counts.syncsAfterStep.back()));
    int losses = 0;
    const auto tryLoss = [&](Cut cut, PowerLoss loss, unsigned seed, const std::vector<State>& committed,
                             bool recordByRecord, const std::string& where) {
      restore(before);
      const int done = runChild(p, cut, loss, seed);
      ++losses;
      expectCommitted(committed, done, recordByRecord,
                      std::string(p.name) + ", " + where + ", " + rt::testing::PowerLossName(loss) + ", seed " +
                          std::to_string(seed));
    };
    for (PowerLoss loss : {PowerLoss::kAllUnsynced, PowerLoss::kPrefix, PowerLoss::kRandomPages}) {
      // Moments spread over the changes; a path of fewer changes meets each
      // again, which only the ways of losing part of what was written vary.
      const int cuts = loss == PowerLoss::kAllUnsynced ? std::min(Cuts(), changes) : Cuts();
      for (int i = 0; i < cuts; ++i) {
        if (::testing::Test::HasFailure()) return losses;
        const int cut = int(int64_t(changes) * i / cuts) + (i * 7) % std::max(1, changes / cuts);
        tryLoss({Cut::At::kBeforeChange, cut}, loss, unsigned(i * 31 + int(loss)), states, p.recordByRecord,
                "cut before change " + std::to_string(cut) + " of " + std::to_string(changes));
      }
    }
    // Just before each sync, and after the close: every write since the last
    // sync waits, and each page may keep it or not, whatever the others did.
    const int seedsPerSync = std::max(4, Cuts() / 5);
    for (int sync = 0; sync <= syncs; ++sync) {
      for (int seed = 0; seed < seedsPerSync; ++seed) {
        if (::testing::Test::HasFailure()) return losses;
        tryLoss({Cut::At::kBeforeSync, sync}, PowerLoss::kPagesOutOfOrder, unsigned(sync * 131 + seed), states,
                p.recordByRecord, sync < syncs ? "cut before sync " + std::to_string(sync) + " of " + std::to_string(syncs)
                                       : "cut after the close");
      }
    }
    // And as each commit returns: what it committed is there, whatever else is lost.
    for (size_t step = 0; step < p.steps.size(); ++step) {
      const std::vector<State> committed(states.begin(), states.begin() + std::ptrdiff_t(step) + 2);
      for (PowerLoss loss :
           {PowerLoss::kAllUnsynced, PowerLoss::kPrefix, PowerLoss::kRandomPages, PowerLoss::kPagesOutOfOrder}) {
        const int seeds = loss == PowerLoss::kAllUnsynced ? 1 : std::max(1, Cuts() / 4);
        for (int seed = 0; seed < seeds; ++seed) {
          if (::testing::Test::HasFailure()) return losses;
          tryLoss({Cut::At::kAsStepReturned, int(step)}, loss, unsigned(seed), committed, false,
                  "as commit " + std::to_string(step + 1) + " returned");
        }
      }
    }
    restore(before);
    std::printf("%s: %d power losses, %d changes and %d syncs in %zu commits\n", p.name, losses, changes, syncs,
                p.steps.size());
    return losses;
  }

  // The records `p` counts on to cross a 4 KB page cross one in the table it made.
  void expectAcrossPages(const CommitPath& p) {
    if (p.acrossPages.empty()) return;
    const std::string table = ReadBytes(path("t.dbf"));
    ASSERT_GE(table.size(), 12u);
    const auto* head = reinterpret_cast<const unsigned char*>(table.data());
    for (int n : p.acrossPages) {
      EXPECT_TRUE(CrossesPage(RecordOffset(head, n), U16(head + 10))) << p.name << ": record " << n;
    }
  }

  // The folder's files, and putting them back.
  std::string snapshot() {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(folder())) {
      std::string bytes = ReadBytes(e.path().string());
      all += e.path().filename().string() + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
    }
    return all;
  }
  void restore(const std::string& all) {
    for (const auto& e : std::filesystem::directory_iterator(folder())) std::filesystem::remove_all(e.path());
    for (size_t at = 0; at < all.size();) {
      size_t nameEnd = all.find('\0', at), sizeEnd = all.find('\0', nameEnd + 1);
      size_t size = std::stoul(all.substr(nameEnd + 1, sizeEnd - nameEnd - 1));
      WriteBytes(path(all.substr(at, nameEnd - at)), all.substr(sizeEnd + 1, size));
      at = sizeEnd + 1 + size;
    }
  }
};

State Start(int count) {
  State s;
  for (int i = 0; i < count; ++i) s.rows.push_back({Name(i), i, i % 3 == 0 ? "memo " + std::to_string(i) : ""});
  return s;
}

// Appends `count` records from number `from` on, in a shared open each under its own lock.
Step Append(int from, int count, bool shared) {
  return {[=] {
            for (int i = from; i < from + count; ++i) {
              DbAppend();
              FieldPut(1, Value(Name(i)));
              FieldPut(2, Value(i));
              FieldPut(3, Value(i % 2 ? LongMemo(i) : "new " + std::to_string(i)));
              if (shared) DbUnlock();
            }
            DbCommit();
          },
          [=](State& s) {
            for (int i = from; i < from + count; ++i) s.rows.push_back({Name(i), i, i % 2 ? LongMemo(i) : "new " + std::to_string(i)});
          }};
}

// Append() in another shared open of the table at `table` with its index, closed afterwards.
Step AppendElsewhere(int from, int count, const std::string& table) {
  const Step append = Append(from, count, true);
  return {[=] {
            const Value area(Select());
            DbUseArea(true, {}, table, "ELSEWHERE", true, false);
            OrdListAdd(table);
            append.work();
            DbCloseArea();
            DbSelectArea(area);
          },
          append.commits};
}

// A field of a record (the name or the memo) and what its value becomes.
struct Put {
  int field;
  std::function<Value(int)> value;
};

// Changes each record of `records` in turn as `puts` say, then commits.
Step Change(std::vector<int> records, std::vector<Put> puts) {
  return {[=] {
            for (int n : records) {
              DbGoto(n);
              RLock();
              for (const Put& put : puts) FieldPut(put.field, put.value(n));
            }
            DbCommit();
            DbUnlock();
          },
          [=](State& s) {
            for (int n : records) {
              Row& r = s.rows[size_t(n - 1)];
              for (const Put& put : puts) (put.field == 1 ? r.name : r.memo) = AllTrim(put.value(n).text());
            }
          }};
}

// `change` with the first waiting lock of the file ending in `file` refused
// by the system (a network folder's lock service that is down): the change
// fails with a lock error, writing nothing unguarded, and made again once
// locks are granted, it commits. Runs in the campaign's child, which a
// change that was not refused ends.
Step Refused(const Step& change, const char* file, std::vector<ErrorPtr>& errors) {
  return {[=, &errors] {
            os::InjectIoFault(os::IoFault::FailedLock, file, 0);
            change.work();
            os::ClearIoFaults();
            if (errors.empty() || errors[0]->genCode != gen::kLock) std::_Exit(6);
            errors.clear();
            change.work();
          },
          change.commits};
}

// A writer of another open journals its rewrite of record n of the table at
// `table` (`change` makes the new image from the old) and dies: `whole`,
// once it wrote all of the record and before it synced the table; else
// half-way, its first page alone written and on the disk.
void DeadWriterJournalled(int n, const std::string& table, const std::function<void(std::string&)>& change,
                          bool whole) {
  os::File file = os::File::Open(table, true);
  unsigned char head[12];
  if (!file.readAt(head, sizeof head, 0)) std::_Exit(7);
  const int64_t at = RecordOffset(head, n);
  std::string old(U16(head + 10), '\0');
  if (!file.readAt(old.data(), old.size(), at)) std::_Exit(7);
  std::string fresh = old;
  change(fresh);
  JournalRecordWrite(table, at, old, fresh);
  const size_t written = whole ? fresh.size() : size_t(4096 - at % 4096);
  if (!file.writeAt(fresh.data(), written, at) || (!whole && !file.sync())) std::_Exit(7);
}

// What a writer of another open, killed half-way through its rewrite of
// record n across a 4 KB page, leaves of the table at `table`, all on the
// disk: its journal, and the record new on its first page and old on the
// next. It commits nothing: the next write journalled puts the record back.
Step DeadWriterTore(int n, const std::string& table) {
  return {[=] {
            DeadWriterJournalled(n, table, [](std::string& fresh) {
              // a new name on the first page, a memo's number on the next
              fresh.replace(1, 10, PadR("dead", 10));
              fresh.back() = '7';
            }, false);
          },
          [](State&) {}};
}

// What a writer of another open leaves when it is killed once its rewrite of
// record n across a 4 KB page is written whole, before it synced the table:
// its journal on the disk, and the record (deleted and renamed "dead") not
// yet. `next` follows in the same commit: the settle it meets keeps the
// record as written, and syncs it before the journal goes.
Step DeadWriterWroteWholeThen(int n, const std::string& table, const Step& next) {
  return {[=] {
            DeadWriterJournalled(n, table, [](std::string& fresh) {
              fresh[0] = '*';
              fresh.replace(1, 10, PadR("dead", 10));
            }, true);
            next.work();
          },
          [=](State& s) {
            Row& r = s.rows[size_t(n - 1)];
            r.name = "dead";
            r.deleted = true;
            next.commits(s);
          }};
}

// Every commit path, each a test of its own.
class EveryCommitPath : public PowerLossTest, public ::testing::WithParamInterface<std::string> {
 protected:
  std::vector<CommitPath> paths() {
  // Records and index pages over several 4 KB pages, so that a power loss can
  // keep some of them and not others. Records 137 and 279 cross a page (each
  // path that counts on it checks it): 137 has its name on one and its memo's
  // number on the other, 279 its first byte alone on the first.
  const State start = Start(300);
  State unindexed = start;
  unindexed.indexed = false;
  State deletedSome = Start(400);
  for (int n = 3; n <= 400; n += 7) deletedSome.rows[size_t(n - 1)].deleted = true;
  const auto renamed = [](int n) { return Value("r" + Name(n + 100)); };
  const auto shortMemo = [](int n) { return Value("short " + std::to_string(n)); };
  const auto longMemo = [](int n) { return Value(LongMemo(n)); };
  const auto renamedAgain = [](int n) { return Value("s" + Name(n + 200)); };
  const auto memoAgain = [](int n) { return Value("again " + std::to_string(n)); };
  // The table made anew, its fields as before, alone or in a batch (which
  // syncs the new files and their folder last), and opened exclusive.
  const auto createAnew = [this](bool inBatch) -> Step {
    return {[this, inBatch] {
              DbCloseAll();
              std::optional<os::SyncBatch> batch;
              if (inBatch) batch.emplace();
              DbCreate(path("t"),
                       Value(NewArray({Field("NAME", "C", 10), Field("QTY", "N", 8), Field("NOTES", "M", 10)})));
              batch.reset();
              DbUseArea(true, {}, path("t"), {}, false, false);
            },
            [](State& s) { s = State{true, false, {}}; }};
  };
  // The last commit writes both records that cross a page before it syncs.
  const std::vector<Step> keyChanges = {Change({5}, {{1, renamed}}), Change({137}, {{1, renamed}, {3, shortMemo}}),
                                        Change({30}, {{1, renamed}}), Change({279}, {{1, renamed}}),
                                        Change({137, 279}, {{1, renamedAgain}, {3, memoAgain}})};
  // A shared open writes each record as it leaves it; an exclusive one on its commit.
  return {
      {"shared_append", true, start, {Append(400, 2, true), Append(500, 2, true)}},
      {"exclusive_append", false, start, {Append(600, 3, false), Append(700, 3, false)}},
      {"key_change", true, start, keyChanges, true, {137, 279}},
      {"exclusive_key_change", false, start, keyChanges, true, {137, 279}},
      // The torn record goes back, synced, before the next journal takes the name of the dead writer's.
      {"dead_writer", true, start, {DeadWriterTore(137, path("t.dbf")), Change({279}, {{1, renamed}})}, true,
       {137, 279}},
      // The replaced table's journal goes only once the new table's name is on the disk.
      // Its flag alone is on the first page of record 279; the index would not know the new name.
      {"dead_writer_wrote_whole", true, unindexed,
       {DeadWriterWroteWholeThen(279, path("t.dbf"), Change({137}, {{1, renamed}, {3, shortMemo}}))}, true,
       {137, 279}},
      {"create_over_dead_writer", true, unindexed,
       {DeadWriterTore(137, path("t.dbf")), createAnew(false), Append(600, 3, false)}, false, {137}},
      {"create_over_dead_writer_in_a_batch", true, unindexed,
       {DeadWriterTore(137, path("t.dbf")), createAnew(true), Append(600, 3, false)}, false, {137}},
      {"refused_locks", true, start,
       {Change({5}, {{1, renamed}}), Refused(Change({30}, {{1, renamed}}), ".ntx", errors),
        Refused(Change({7}, {{3, longMemo}}), ".dbt", errors), Refused(Change({9}, {{1, renamed}}), ".dbf", errors)}},
      {"memo_rewrite", true, start,
       {Change({1}, {{3, shortMemo}}), Change({4}, {{3, shortMemo}}), Change({7}, {{3, longMemo}}),
        Change({2}, {{3, shortMemo}})}},
      {"bulk_append", false, start, {Append(1000, 300, false)}},
      {"pack", false, deletedSome,
       {{[] { DbPack(); }, [](State& s) { std::erase_if(s.rows, [](const Row& r) { return r.deleted; }); }}}},
      {"zap", false, start, {{[] { DbZap(); }, [](State& s) { s.rows.clear(); }}}},
      // Records added first, so that the rebuilt index differs from the one it replaces.
      {"reindex", false, start, {Append(800, 3, false), {[] { DbReindex(); }, [](State&) {}}}},
      // Another open adds them here, so that this open's rebuild alone writes the index.
      {"shared_reindex", true, start, {AppendElsewhere(900, 3, path("t")), {[] { DbReindex(); }, [](State&) {}}}},
      {"create_index", false, unindexed,
       {{[this] { DbCreateIndex(path("t"), "NAME"); }, [](State& s) { s.indexed = true; }}}},
      {"import_batch", false, State{false, false, {}},
       {{[this] {
           os::SyncBatch batch;
           DbCreate(path("t"), Value(NewArray({Field("NAME", "C", 10), Field("QTY", "N", 8), Field("NOTES", "M", 10)})));
           DbUseArea(true, {}, path("t"), {}, false, false);
           DbCreateIndex(path("t"), "NAME");
           for (int i = 500; i < 510; ++i) {
             DbAppend();
             FieldPut(1, Value(Name(i)));
             FieldPut(2, Value(i));
           }
           DbCommitAll();
         },
         [](State& s) {
           s = State{};
           for (int i = 500; i < 510; ++i) s.rows.push_back({Name(i), i, ""});
         }}}},
  };
  }
};

TEST_P(EveryCommitPath, KeepsWhatItCommitted) {
  for (const CommitPath& p : paths()) {
    if (p.name == GetParam()) campaign(p);
  }
}

INSTANTIATE_TEST_SUITE_P(PowerLoss, EveryCommitPath,
                         ::testing::Values("shared_append", "exclusive_append", "key_change", "exclusive_key_change",
                                           "dead_writer", "dead_writer_wrote_whole", "create_over_dead_writer",
                                           "create_over_dead_writer_in_a_batch", "refused_locks", "memo_rewrite", "bulk_append", "pack", "zap", "reindex", "shared_reindex",
                                           "create_index", "import_batch"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace rt::table::test
