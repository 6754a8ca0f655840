#include "runtime/core/thread.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/core/procedures.h"
#include "tests/support/childprocess.h"

namespace rt {
namespace {

// Counts runs and lets the test wait for a number of them without timing.
class RunCounter {
 public:
  void hit() {
    std::lock_guard lock(mutex_);
    ++runs_;
    changed_.notify_all();
  }
  void waitFor(int runs) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return runs_ >= runs; });
  }
  int runs() {
    std::lock_guard lock(mutex_);
    return runs_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int runs_ = 0;
};

// A gate the body waits at until the test opens it.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

struct ProcedureCall {
  int threadId = 0;
  Value errorBlock;
  ValueList args;
};

TEST(Thread, StartsProcedureByNameInANewRuntimeThread) {
  std::promise<ProcedureCall> seen;
  RegisterProcedure("ReportFromThread", [&](ValueList& args) {
    seen.set_value({ThreadId(), ErrorBlock(), args});
    return Value();
  });
  // Hooks stay registered for the whole process and may run while it exits,
  // so they keep to objects that are never destroyed.
  static auto* hookMutex = new std::mutex;
  static auto* exitedThreads = new std::set<int>;
  AtThreadExit([] {
    std::lock_guard lock(*hookMutex);
    exitedThreads->insert(ThreadId());
  });
  Value block = Value(NewBlock([](ValueList&) { return Value(false); }));
  ErrorBlock(block);

  Thread thread;
  ASSERT_TRUE(thread.start("REPORTfromTHREAD", {Value(7), Value("x")}));
  ProcedureCall call = seen.get_future().get();
  ASSERT_TRUE(thread.wait());

  EXPECT_NE(call.threadId, ThreadId());
  EXPECT_EQ(call.threadId, thread.threadId());
  EXPECT_EQ(call.errorBlock.block(), block.block());
  ASSERT_EQ(call.args.size(), 2u);
  EXPECT_EQ(call.args[0].num(), 7);
  EXPECT_EQ(call.args[1].text(), "x");
  EXPECT_FALSE(thread.active());
  std::lock_guard lock(*hookMutex);
  EXPECT_EQ(exitedThreads->count(call.threadId), 1u);
}

TEST(Thread, EveryStartGetsANewId) {
  Thread thread;
  std::set<int> ids;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(thread.start([&] { ids.insert(ThreadId()); }));
    ASSERT_TRUE(thread.wait());
  }
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids.count(ThreadId()), 0u);
}

TEST(Thread, UnknownProcedureNameRaisesErrorThirteen) {
  std::vector<ErrorPtr> raised;
  ErrorBlock(Value(NewBlock([&](ValueList& args) {
    raised.push_back(args[0].as<Error>());
    return Value(false);
  })));

  Thread thread;
  EXPECT_FALSE(thread.start("NoSuchProcedure"));
  EXPECT_FALSE(thread.active());
  EXPECT_EQ(LaunchProcedure("NoSuchProcedure"), 0);

  ASSERT_EQ(raised.size(), 2u);
  for (const ErrorPtr& e : raised) {
    ASSERT_TRUE(e);
    EXPECT_EQ(e->genCode, gen::kNoFunction);
    EXPECT_EQ(e->operation, "NoSuchProcedure");
  }
}

TEST(Thread, LaunchedProcedureRunsWithoutOwner) {
  std::promise<int> ran;
  RegisterProcedure("Launched", [&](ValueList& args) {
    ran.set_value(ThreadId() * 1000 + args[0].intOr(0));
    return Value();
  });
  int id = LaunchProcedure("launched", {Value(5)});
  ASSERT_GT(id, 0);
  EXPECT_EQ(ran.get_future().get(), id * 1000 + 5);
}

TEST(Thread, RunsAtOnceAndThenEveryIntervalUntilCleared) {
  RunCounter counter;
  Thread thread;
  thread.setInterval(1000000);  // far off: the second run comes only from the change below
  ASSERT_TRUE(thread.start([&] { counter.hit(); }));
  counter.waitFor(1);
  EXPECT_TRUE(thread.active());
  EXPECT_EQ(thread.interval(), 1000000);

  thread.setInterval(1);  // applies to the wait in progress
  counter.waitFor(4);
  thread.setInterval(std::nullopt);
  ASSERT_TRUE(thread.wait());
  EXPECT_FALSE(thread.active());
  EXPECT_EQ(thread.interval(), std::nullopt);
}

TEST(Thread, WithoutIntervalRunsOnceAndLetsGoOfTheBody) {
  RunCounter counter;
  auto captured = std::make_shared<int>(0);
  std::weak_ptr<int> watch = captured;
  Thread thread;
  ASSERT_TRUE(thread.start([&counter, captured] { counter.hit(); }));
  captured.reset();
  ASSERT_TRUE(thread.wait());
  EXPECT_EQ(counter.runs(), 1);
  EXPECT_TRUE(watch.expired());  // a body holding its owner must not keep it alive
}

TEST(Thread, BodyThatClearsItsIntervalEndsAfterThatRun) {
  int runs = 0;
  Thread thread;
  thread.setInterval(1);
  ASSERT_TRUE(thread.start([&] {
    if (++runs == 3) thread.setInterval(std::nullopt);
  }));
  ASSERT_TRUE(thread.wait());
  EXPECT_EQ(runs, 3);
}

TEST(Thread, WaitTimesOutWhileTheBodyRunsAndStartIsRefused) {
  Gate gate;
  Thread thread;
  ASSERT_TRUE(thread.start([&] { gate.pass(); }));
  EXPECT_FALSE(thread.wait(1));
  EXPECT_TRUE(thread.active());
  EXPECT_FALSE(thread.start([] {}));
  gate.open();
  EXPECT_TRUE(thread.wait());
}

TEST(Thread, FailingBodyEndsTheRepetition) {
  struct Case {
    const char* name;
    std::function<void()> body;
  };
  const Case cases[] = {
      {"exception", [] { throw std::runtime_error("broken"); }},
      {"unhandled error", [] { throw UnhandledError{MakeError(gen::kArgument, "bad")}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Thread thread;
    thread.setInterval(1);
    ASSERT_TRUE(thread.start(c.body));
    ASSERT_TRUE(thread.wait());
    EXPECT_EQ(thread.interval(), std::nullopt);
    EXPECT_FALSE(thread.active());
  }
}

TEST(Thread, BreakEndsOnlyTheRun) {
  RunCounter counter;
  Thread thread;
  thread.setInterval(1);
  ASSERT_TRUE(thread.start([&] {
    counter.hit();
    Break(Value(1));
  }));
  counter.waitFor(3);
  thread.stop();
  EXPECT_FALSE(thread.active());
}

// The quit request is process-wide and cannot be taken back: one test only.
TEST(Thread, QuitInAThreadEndsItAndTheFirstRequestKeepsItsExitCode) {
  EXPECT_FALSE(QuitRequested());
  Thread thread;
  thread.setInterval(1);
  ASSERT_TRUE(thread.start([] { Quit(3); }));
  ASSERT_TRUE(thread.wait());
  EXPECT_EQ(thread.interval(), std::nullopt);
  RequestQuit(2);
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(QuitExitCode(), 3);
}

// The body writes into memory that goes away right after the thread object;
// a thread outliving its object shows up under the sanitizers.
TEST(Thread, DestroyingARunningIntervalThreadStopsItFirst) {
  for (int hundredths : {1, 1000000}) {
    auto runs = std::make_unique<std::atomic<int>>(0);
    RunCounter counter;
    auto thread = std::make_unique<Thread>();
    thread->setInterval(hundredths);
    ASSERT_TRUE(thread->start([&counter, probe = runs.get()] {
      ++*probe;
      counter.hit();
    }));
    counter.waitFor(1);
    thread.reset();
    int seen = *runs;
    runs.reset();
    EXPECT_GE(seen, 1);
  }
}

TEST(Thread, BodyMayDestroyItsOwnThreadObject) {
  std::promise<void> done;
  auto thread = std::make_unique<Thread>();
  Thread* raw = thread.get();
  ASSERT_TRUE(raw->start([&] {
    thread.reset();
    done.set_value();
  }));
  done.get_future().wait();
  EXPECT_EQ(thread, nullptr);
}

TEST(Thread, UnfinishedThreadsNamesEachRunningThreadUntilItsExitHooksHaveRun) {
  Gate release;
  RegisterProcedure("Lingerer", [&](ValueList&) {
    release.pass();
    return Value();
  });
  Thread byName, byBody;
  ASSERT_TRUE(byName.start("lingerer"));
  ASSERT_TRUE(byBody.start([&] { release.pass(); }));
  std::string named = "thread " + std::to_string(byName.threadId()) + " (lingerer)";
  std::string anonymous = "thread " + std::to_string(byBody.threadId());
  EXPECT_EQ(UnfinishedThreads(), (std::vector<std::string>{named, anonymous}));
  release.open();
  ASSERT_TRUE(byName.wait());
  ASSERT_TRUE(byBody.wait());
  EXPECT_TRUE(UnfinishedThreads().empty());
}

// Resident bytes of this process.
int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

int64_t FreeBytesInArenas() { return int64_t(mallinfo2().fordblks); }

// A thread that freed what it used, all but a block that outlives it,
// leaves its arena's free bytes (as glibc's mallinfo2 counts them) out of the
// resident memory: a program that opens a thread per window does not grow.
TEST(Thread, AnEndedThreadGivesItsArenasFreeBytesBack) {
  constexpr size_t kBlocks = 200'000;
  constexpr int64_t kUsed = kBlocks * 160;  // 40 to 280 bytes a block
  static void* volatile outlives = nullptr;  // keeps the arena's top in use
  const int64_t freeBefore = FreeBytesInArenas(), residentBefore = ResidentBytes();
  Thread thread;
  ASSERT_TRUE(thread.start([] {
    std::vector<void*> blocks(kBlocks);
    for (size_t i = 0; i < kBlocks; ++i) blocks[i] = malloc(40 + i % 241);
    outlives = malloc(100);
    for (void* block : blocks) free(block);
  }));
  ASSERT_TRUE(thread.wait());
  const int64_t freed = FreeBytesInArenas() - freeBefore, resident = ResidentBytes() - residentBefore;
  free(outlives);
  if (freed < kUsed / 2) GTEST_SKIP() << "the allocator is not glibc's (a sanitizer's?)";
  EXPECT_LT(resident, freed / 4) << "of " << freed << " bytes the thread's arena holds free";
}

// Threads that end at the same moment, the first ones of their process to
// end: whatever each does as it ends (its arena given back) is safe when
// done at once, under a sanitizer too, whose allocator replaces glibc's. In
// fresh processes, as what a process does once is what can race.
TEST(Thread, ThreadsEndingAtOnceInAFreshProcessEndCleanly) {
  constexpr int kProcesses = 16, kThreads = 8;
  int failed = 0;
  for (int process = 0; process < kProcesses; ++process) {
    failed += testing::ExitCodeInChild([] {
      std::atomic<int> ready{0};
      std::atomic<bool> go{false};
      std::vector<std::unique_ptr<Thread>> threads;
      for (int i = 0; i < kThreads; ++i) {
        threads.push_back(std::make_unique<Thread>());
        if (!threads.back()->start([&] {
              ++ready;
              while (!go) {
              }
            }))
          _exit(2);
      }
      while (ready < kThreads) {
      }
      go = true;
      for (auto& thread : threads) thread->wait();
    }) != 0;
  }
  EXPECT_EQ(failed, 0) << "of " << kProcesses << " processes";
}

}  // namespace
}  // namespace rt
