/*
 * Checks the keys queued for a program, the last key read and the key hooks, which each thread
 * holds for itself. Keyboard() replaces the queue, Inkey() takes one key at a time and gives 0
 * once none is left, and LastKey() repeats the last key taken. Tests run on one thread share this
 * state, so those that read keys drain the queue first.
 */
#include "runtime/gui/bridge/keyboardbuffer.h"

#include <gtest/gtest.h>

#include <thread>

#include "runtime/core/codeblock.h"

namespace rt {
namespace {

// Empties the running thread's buffer, whatever an earlier test left.
void drainBuffer() {
  // Only the waiting keys go: LastKey() still gives the last one drained.
  while (Inkey() != 0) {
  }
}

TEST(KeyboardBuffer, KeysComeBackInOrderAndTheLastOneReadIsKept) {
  drainBuffer();
  Keyboard(Value("a\x1b"));
  EXPECT_EQ(Inkey(), 'a');
  EXPECT_EQ(LastKey(), 'a');
  EXPECT_EQ(Inkey(), 27);
  EXPECT_EQ(Inkey(), 0) << "an empty buffer gives 0 at once";
  EXPECT_EQ(LastKey(), 27) << "reading an empty buffer keeps the last key";
}

TEST(KeyboardBuffer, KeyboardReplacesWhatWasWaiting) {
  drainBuffer();
  Keyboard(Value("xyz"));
  Keyboard(Value(13));
  EXPECT_EQ(Inkey(), 13);
  EXPECT_EQ(Inkey(), 0);
  Keyboard(Value("\xe9"));  // Windows-1252 e acute: a byte above 127 stays positive
  EXPECT_EQ(Inkey(), 233);
  Keyboard(Value("q"));
  Keyboard(Value());
  EXPECT_EQ(Inkey(), 0) << "NIL only empties the buffer";
}

TEST(KeyboardBuffer, KeyHooksAreSetReplacedAndRemoved) {
  Value first = NewBlock([](ValueList&) { return Value(1); });
  Value second = NewBlock([](ValueList&) { return Value(2); });
  EXPECT_TRUE(SetKey(27).isNil());
  EXPECT_TRUE(SetKey(27, first).isNil());
  EXPECT_EQ(Eval(SetKey(27)).intOr(0), 1);
  EXPECT_EQ(Eval(SetKey(27, second)).intOr(0), 1) << "setting returns the hook it replaced";
  EXPECT_EQ(Eval(SetKey(27, Value())).intOr(0), 2);
  EXPECT_TRUE(SetKey(27).isNil());
}

TEST(KeyboardBuffer, EachThreadHasItsOwnBufferLastKeyAndHooks) {
  drainBuffer();
  Keyboard(Value("m"));
  SetKey(-1, NewBlock([](ValueList&) { return Value(); }));
  // Each starting value would fail its check below, so a pass shows the thread set it; join()
  // orders those writes before the reads.
  int otherFirst = -1, otherLast = -1;
  bool otherHook = true;
  std::thread other([&] {
    otherFirst = Inkey();
    Keyboard(Value("o"));
    Inkey();
    otherLast = LastKey();
    otherHook = !SetKey(-1).isNil();
  });
  other.join();
  EXPECT_EQ(otherFirst, 0);
  EXPECT_EQ(otherLast, 'o');
  EXPECT_FALSE(otherHook);
  EXPECT_EQ(Inkey(), 'm') << "the other thread's keys never reach this buffer";
  // Hooks outlast a test on this thread, so the test removes its own.
  SetKey(-1, Value());
}

}  // namespace
}  // namespace rt
