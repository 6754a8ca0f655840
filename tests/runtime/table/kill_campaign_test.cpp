// Writers killed at random moments while they pack, zap, append and change
// keys, alone or four at once in a shared open; after each kill the table
// opens with its index, and the index reaches every record once, in order,
// each found by its own key. TABLE_KILL_TRIALS sets the number of kills of
// each kind (a few by default; `ctest -L campaign` with a large number runs
// a long campaign).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "runtime/core/text.h"
#include "tabletest.h"

namespace rt::table::test {
namespace {

class KillCampaign : public TableTest {
 protected:
  static int Trials() {
    const char* text = std::getenv("TABLE_KILL_TRIALS");
    return text ? std::atoi(text) : 8;
  }
  // A table "k" of NAME C(10), QTY N(8), indexed on NAME, with `count` records.
  void makeTable(int count) {
    create("k", {Field("NAME", "C", 10), Field("QTY", "N", 8)});
    ASSERT_TRUE(DbUseArea(true, {}, path("k"), {}, false, false));
    appendNames("n", count);
    ASSERT_TRUE(DbCreateIndex(path("k"), "NAME"));
    DbCloseAll();
  }
  static void appendNames(const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
      DbAppend();
      FieldPut(1, Value(prefix + std::to_string(i)));
    }
  }
  // Runs `writer` in each of `writers` child processes, kills them all after `delayUs`.
  static void RunAndKill(int writers, useconds_t delayUs, const std::function<void(int)>& writer) {
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
      pid_t pid = fork();
      if (pid == 0) {
        writer(w);
        _exit(0);
      }
      children.push_back(pid);
    }
    usleep(delayUs);
    for (pid_t pid : children) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  void expectIndexAgrees(const std::string& where) {
    errors.clear();
    ASSERT_TRUE(DbUseArea(true, {}, path("k"), {}, true, false)) << where;
    ASSERT_TRUE(OrdListAdd(path("k"))) << where << " " << lastError();
    std::set<long> reached;
    std::string previous;
    for (DbGoTop(); !Eof(); DbSkip(1)) {
      std::string name = FieldGet(1).text();
      ASSERT_TRUE(reached.insert(RecNo()).second) << where << ": record " << RecNo() << " twice";
      ASSERT_LE(previous, name) << where;
      previous = name;
    }
    ASSERT_EQ(size_t(LastRec()), reached.size()) << where;
    for (long r : reached) {
      DbGoto(r);
      std::string name = FieldGet(1).text();
      ASSERT_TRUE(DbSeek(Value(name))) << where << ": " << name;
      ASSERT_EQ(Value(name), FieldGet(1)) << where;
    }
    EXPECT_TRUE(errors.empty()) << where << " " << lastError();
    DbCloseAll();
  }
};

TEST_F(KillCampaign, PackAndZap) {
  for (int trial = 0; trial < Trials(); ++trial) {
    makeTable(300);
    RunAndKill(1, useconds_t(2000 + trial * 7919 % 40000), [&](int) {
      if (!DbUseArea(true, {}, path("k"), {}, false, false) || !OrdListAdd(path("k"))) return;
      for (int round = 0;; ++round) {
        DbGoTop();
        for (int j = 0; j < 5 && !Eof(); ++j) {
          DbDelete();
          DbSkip(7);
        }
        if (round % 5 == 4) {
          DbZap();
          appendNames("m", 300);
          DbCommit();
        } else {
          DbPack();
        }
      }
    });
    expectIndexAgrees("trial " + std::to_string(trial));
    if (HasFatalFailure()) return;
  }
}

TEST_F(KillCampaign, SharedWriters) {
  for (int trial = 0; trial < Trials(); ++trial) {
    makeTable(0);
    RunAndKill(4, useconds_t(5000 + trial * 7919 % 30000), [&](int w) {
      if (!DbUseArea(true, {}, path("k"), {}, true, false) || !OrdListAdd(path("k"))) return;
      const std::string me = std::to_string(w) + "-";
      for (int k = 0;; ++k) {
        if (DbAppend()) {
          FieldPut(1, Value("a" + me + std::to_string(k)));
          DbUnlock();
        }
        if (k % 3 == 0 && LastRec() > 0) {  // change some record's key, now and then under the file lock
          DbGoto(1 + (k * 7919 + w) % LastRec());
          if (k % 25 == 0 ? FLock() : RLock()) {
            FieldPut(1, Value("u" + me + std::to_string(k)));
            FieldPut(2, Value(FieldGet(2).num() + 1));
            DbUnlock();
          }
        }
        if (k % 50 == 49) DbCommit();
      }
    });
    expectIndexAgrees("trial " + std::to_string(trial));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace rt::table::test
