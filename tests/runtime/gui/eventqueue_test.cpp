/*
 * Exercises the per-thread event queue from both ends: posting with PostAppEvent or directly on a
 * queue, and taking events by peek, by fetch or through the dispatching loop. A targeted post goes
 * to the queue of the thread that owns the target, so tests that cross threads hand over either a
 * window made on the receiving thread or that thread's queue. Single-threaded tests share the
 * queue of the thread that runs them, so an event left behind would be seen by the next test. A
 * timeout of zero keeps a fetch on an empty queue from blocking.
 */
#include "runtime/gui/bridge/eventqueue.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/bridge/quitpending.h"
#include "runtime/gui/window.h"

namespace rt::gui {
namespace {

// A window object that records what it handles; it never needs a widget.
class Probe : public Window {
 public:
  Probe() : Window(Value(), Value(), {}, {}, Value(), false) {}
  std::string className() const override { return "Probe"; }
  void handleEvent(int event, const Value& mp1, const Value& mp2) override {
    // The pair of entries brackets the handler: an event dispatched from inside onEvent would log
    // between them, so the log shows nesting as well as order. A nil mp1 is logged as "-".
    log.push_back(std::to_string(event) + ":" + mp1.textOr("-"));
    if (onEvent) onEvent(event, mp1, mp2);
    log.push_back("end " + mp1.textOr("-"));
  }
  std::function<void(int, const Value&, const Value&)> onEvent;
  std::vector<std::string> log;

 protected:
  QWidget* makeWidget(QWidget*) override { return nullptr; }
};

// A window with the runtime's own handlers, as program code makes them.
class Plain : public Window {
 public:
  // The parent links a control to its window, the route an unhandled key takes upwards.
  explicit Plain(const Value& parent = Value()) : Window(parent, Value(), {}, {}, Value(), false) {}
  std::string className() const override { return "Plain"; }

 protected:
  QWidget* makeWidget(QWidget*) override { return nullptr; }
};

// Fetches and dispatches until the queue stays empty.
void drain() { DispatchEventsUntil([](int) { return false; }, Value(0)); }

constexpr int kUser = event::kUser;

TEST(EventQueue, PostedEventsAreHandledInOrderAfterTheCurrentHandler) {
  auto probe = std::make_shared<Probe>();
  // Capturing by reference keeps the probe from owning itself through its own callback; the
  // callback only runs during drain(), while the local is alive.
  probe->onEvent = [&](int, const Value& mp1, const Value&) {
    if (mp1.textOr("") == "a") {  // posts while handling: these wait their turn
      PostAppEvent(kUser, Value("b"), Value(), Value(probe));
      PostAppEvent(kUser, Value("c"), Value(), Value(probe));
    }
  };
  PostAppEvent(kUser, Value("a"), Value(), Value(probe));
  PostAppEvent(kUser, Value("x"), Value(), Value(probe));
  drain();
  std::string u = std::to_string(kUser);
  // When "a" is handled, "x" is already queued, so "b" and "c" line up behind it. Had the posts
  // been dispatched at once, "b" would appear before "end a".
  EXPECT_EQ(probe->log, (std::vector<std::string>{u + ":a", "end a", u + ":x", "end x", u + ":b", "end b",
                                                  u + ":c", "end c"}));
}

TEST(EventQueue, FetchReturnsTheEventTripleAndTarget) {
  auto probe = std::make_shared<Probe>();
  PostAppEvent(event::kKeyboard, Value(27), Value(), Value(probe));
  EXPECT_EQ(NextAppEvent(), event::kKeyboard) << "peeking leaves the event in place";
  EXPECT_EQ(NextAppEvent(), event::kKeyboard);
  Value mp1, mp2, target;
  EXPECT_EQ(AppEvent(mp1, mp2, target, Value(0)), event::kKeyboard);
  EXPECT_EQ(mp1.intOr(0), 27);
  EXPECT_TRUE(mp2.isNil());
  EXPECT_EQ(target.object(), probe);
  EXPECT_EQ(NextAppEvent(), 0);
}

TEST(EventQueue, FetchWithTimeOutGivesNothingWhenNothingCame) {
  // Filled beforehand so that the nil check below proves a fetch without an event clears all three
  // outputs.
  Value mp1("stale"), mp2("stale"), target("stale");
  EXPECT_EQ(AppEvent(mp1, mp2, target, Value(0)), 0);
  EXPECT_EQ(AppEvent(mp1, mp2, target, Value(1)), 0);
  EXPECT_TRUE(mp1.isNil() && mp2.isNil() && target.isNil());
}

TEST(EventQueue, WaitingPeekSeesAnEventThatComesAndLeavesItQueued) {
  EXPECT_EQ(NextAppEvent(1), 0) << "nothing came within the hundredth";
  // The capture is evaluated on the test thread, before the new thread starts, so the poster holds
  // this thread's queue and not its own.
  std::thread poster([queue = ThisThreadQueue()] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue->post({kUser + 3});
  });
  // The limit is in hundredths of a second, so 500 allows five seconds for an event that comes
  // after about 20 milliseconds.
  EXPECT_EQ(NextAppEvent(500), kUser + 3);
  poster.join();
  EXPECT_EQ(NextAppEvent(), kUser + 3) << "still queued";
  drain();
}

TEST(EventQueue, EventsGoToTheQueueOfTheThreadThatOwnsTheTarget) {
  std::promise<std::shared_ptr<Probe>> made;
  Value got;
  std::thread owner([&] {
    // The probe must be created here, since the creating thread is the one whose queue receives
    // its events.
    made.set_value(std::make_shared<Probe>());
    Value mp1, mp2, target;
    // Waits without limit: the event posted from the other thread wakes it.
    EXPECT_EQ(AppEvent(mp1, mp2, target), kUser + 1);
    got = mp1;
  });
  std::shared_ptr<Probe> foreign = made.get_future().get();
  ASSERT_TRUE(PostAppEvent(kUser + 1, Value("cross"), Value(), Value(foreign)));
  // Joining first makes the write to got complete before it is read, and ends the owner's queue
  // for the last check.
  owner.join();
  EXPECT_EQ(got.textOr(""), "cross");
  EXPECT_EQ(NextAppEvent(), 0) << "nothing landed in the poster's queue";
  // The owner thread has ended with its queue: the post fails, it is not misrouted.
  EXPECT_FALSE(PostAppEvent(kUser + 1, Value(), Value(), Value(foreign)));
  EXPECT_EQ(NextAppEvent(), 0);
}

TEST(EventQueue, PostsFromManyThreadsKeepEachPostersOrder) {
  auto probe = std::make_shared<Probe>();
  constexpr int kPosters = 4;
  constexpr int kEach = 200;
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p)
    posters.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i)
        PostAppEvent(kUser, Value(std::to_string(p)), Value(i), Value(probe));
    });
  // With every poster finished, all 800 events are queued, so the zero timeout below can only mean
  // that the queue is used up.
  for (auto& t : posters) t.join();
  std::vector<int> next(kPosters, 0);
  Value mp1, mp2, target;
  int count = 0;
  while (AppEvent(mp1, mp2, target, Value(0)) != 0) {
    int poster = std::stoi(mp1.text());
    // Each poster has its own counter, so any interleaving passes as long as one poster's numbers
    // run 0, 1, 2 up to 199 without a gap or swap.
    EXPECT_EQ(mp2.intOr(-1), next[poster]++);
    ++count;
  }
  EXPECT_EQ(count, kPosters * kEach);
}

TEST(EventQueue, TheLoopRunsUntilItsConditionHoldsAndHandsOnTheEventThatMetIt) {
  auto probe = std::make_shared<Probe>();
  PostAppEvent(kUser, Value("a"), Value(), Value(probe));
  PostAppEvent(event::kQuit, Value("q"), Value(), Value(probe));
  PostAppEvent(kUser, Value("late"), Value(), Value(probe));

  EXPECT_TRUE(DispatchEventsUntil([](int last) { return last == event::kQuit; }));
  std::string u = std::to_string(kUser);
  std::string q = std::to_string(event::kQuit);
  EXPECT_EQ(probe->log, (std::vector<std::string>{u + ":a", "end a", q + ":q", "end q"}));
  EXPECT_EQ(NextAppEvent(), kUser) << "events after the one that ended the loop stay queued";
  // This call still handles "late", which doesn't meet the condition, and then returns false when
  // the timeout runs out.
  EXPECT_FALSE(DispatchEventsUntil([](int last) { return last == event::kQuit; }, Value(1)))
      << "a quiet queue ends the wait";
}

// The quit is pending from its post until the thread takes it, whoever
// posted it and whatever waits before it; put back, it is pending again.
TEST(EventQueue, AQuitIsPendingUntilTheThreadTakesIt) {
  Value mp1, mp2, target;
  // Empties whatever is queued on this thread, so the first check starts with no quit waiting.
  while (AppEvent(mp1, mp2, target, Value(0)) != 0) {
  }
  EXPECT_FALSE(QuitPending());
  // Joined at once, so the quit is certain to be queued ahead of the kUser event posted next.
  std::thread([queue = ThisThreadQueue()] { queue->post({event::kQuit, Value(), Value(), Value()}); }).join();
  PostAppEvent(kUser);
  EXPECT_TRUE(QuitPending());
  EXPECT_EQ(NextAppEvent(), event::kQuit) << "a look leaves it";
  EXPECT_TRUE(QuitPending());
  EXPECT_EQ(AppEvent(mp1, mp2, target, Value(0)), event::kQuit);
  EXPECT_FALSE(QuitPending()) << "taken";
  // The quit now goes behind the waiting kUser, so the next fetch returns kUser while the quit
  // stays pending.
  PostAppEvent(event::kQuit);
  EXPECT_TRUE(QuitPending()) << "put back";
  EXPECT_EQ(AppEvent(mp1, mp2, target, Value(0)), kUser);
  EXPECT_TRUE(QuitPending());
  EXPECT_EQ(AppEvent(mp1, mp2, target, Value(0)), event::kQuit);
  EXPECT_FALSE(QuitPending());
  std::thread([] { EXPECT_FALSE(QuitPending()) << "another thread's queue"; }).join();
}

TEST(EventQueue, KeyCodesReachHandlersWholeFractionalPseudoKeysIncluded) {
  auto window = std::make_shared<Plain>();
  auto control = std::make_shared<Plain>(Value(window));
  std::vector<Value> seen;
  // Only the window gets a keyboard block; the keys are posted to the control, so whatever lands
  // in seen has passed through it.
  window->onKeyboard = NewBlock([&seen](ValueList& args) {
    seen.push_back(args[0]);
    return Value();
  });
  const std::vector<Value> keys{Value(10015.76), Value(1039734.56), Value(1001.5), Value(27)};
  for (const Value& key : keys) PostAppEvent(event::kKeyboard, key, Value(), Value(control));
  drain();
  EXPECT_EQ(seen, keys) << "a control without a keyboard slot hands the key to its window unchanged";
  // WholeKey turns a fractional code into 0, so a handler that needs the fraction has to read the
  // value itself, as the block above does.
  EXPECT_EQ(WholeKey(Value(10015.76)), 0);
  EXPECT_EQ(WholeKey(Value(65570)), key::kPgDn);
}

TEST(EventQueue, SetAppEventRegistersBlocksPerThread) {
  Value block = NewBlock([](ValueList&) { return Value(); });
  EXPECT_TRUE(SetAppEvent(kUser + 7).isNil());
  EXPECT_TRUE(SetAppEvent(kUser + 7, block).isNil());
  // Called with the event alone, SetAppEvent only reports the registered block; the block is still
  // there for the later calls.
  EXPECT_EQ(SetAppEvent(kUser + 7), block);
  std::thread([] { EXPECT_TRUE(SetAppEvent(kUser + 7).isNil()) << "another thread has its own table"; }).join();
  // An explicit nil differs from leaving the argument out: it removes the block and returns the
  // one that was registered.
  EXPECT_EQ(SetAppEvent(kUser + 7, Value()), block);
  EXPECT_TRUE(SetAppEvent(kUser + 7).isNil());
}

}  // namespace
}  // namespace rt::gui
