// The memo popup on real windows, offscreen: saving, cancelling, viewing,
// hot keys, and the time-out with its restarts.

#include "library/popups/memopopup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/gui/bridge/eventloop.h"
#include "tests/library/popups/popupdriver.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/await.h"

namespace popups {
namespace {

using rt::Value;
using rt::gui::testing::RunScenario;
using testing::ClickButton;
using testing::Driver;
using testing::TypeInto;
using testing::TypeTextInto;

// A data link over a text that counts the stores.
struct Link {
  std::string text;
  int stores = 0;
  // One block serves as getter and setter: no argument or nil reads the text, anything else stores
  // it and counts the store. It holds `this`, so the Link must outlive the popup that uses the
  // block.
  Value block() {
    return Value(rt::NewBlock([this](rt::ValueList& args) {
      if (args.empty() || args[0].isNil()) return Value(text);
      text = args[0].textOr("");
      ++stores;
      return Value(text);
    }));
  }
};

// Names the few arguments these tests vary and leaves the rest nil. The fixed title "Memo" is what
// the drivers look for.
bool Memo(Link& link, const Value& cMode, const Value& nTimeOut = {}, const Value& aHotkeys = {},
          const Value& bTimeout = {}, const Value& lMsg = {}) {
  return kpPopMemo(12, 40, link.block(), cMode, "Memo", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, aHotkeys, nTimeOut,
                   lMsg, {}, {}, bTimeout);
}

// The counter is atomic because a driver thread may read it while the block runs on another
// thread. The block keeps a reference, so the counter must outlive it.
Value CountingBlock(std::atomic<int>& count) {
  return Value(rt::NewBlock([&count](rt::ValueList&) {
    ++count;
    return Value();
  }));
}

TEST(MemoPopup, CtrlSSavesOnceAndEscLeavesTheTextAlone) {
  RunScenario([] {
    Link link{"first line"};
    {
      Driver typist([] {
        // End comes first so that the typed text is added after "first line" and not put in front
        // of it.
        TypeInto("Memo", {{Qt::Key_End}});
        TypeTextInto("Memo", " and more");
        TypeInto("Memo", {{Qt::Key_S, Qt::ControlModifier}});
      });
      EXPECT_TRUE(Memo(link, Value()));
      EXPECT_EQ(link.stores, 1);
      EXPECT_EQ(link.text, "first line and more");
    }
    {
      Driver typist([] {
        TypeTextInto("Memo", "lost");
        TypeInto("Memo", {{Qt::Key_Escape}});
      });
      // `link` carries on from the part before, so a store count still at 1 proves that Esc wrote
      // nothing.
      EXPECT_FALSE(Memo(link, Value()));
      EXPECT_EQ(link.stores, 1);
    }
    {
      // The click saves although nothing was typed, so a store does not depend on the text having
      // changed.
      Driver typist([] { ClickButton("Memo", "Ctrl-S = Save"); });
      EXPECT_TRUE(Memo(link, "View")) << "only \"view\" exactly is read-only";
      EXPECT_EQ(link.stores, 2);
    }
    {
      Driver typist([] {
        TypeInto("Memo", {{Qt::Key_W, Qt::ControlModifier}});
      });
      EXPECT_FALSE(Memo(link, "view")) << "view mode never saves";
      EXPECT_EQ(link.stores, 2);
    }
  });
}

TEST(MemoPopup, OpensInInsertModeAndEveryHotKeyPairForAKeyRuns) {
  RunScenario([] {
    // Insert mode is switched off beforehand; otherwise the check for true at the end would pass
    // even if the popup never touched the setting.
    rt::Set(rt::set::kInsert, false);
    std::atomic<int> first{0}, second{0}, other{0};
    // Each pair is a key code and a block. Two pairs carry 27, the code of Esc, and both must run;
    // the pair for 13, Enter, must not, since that key is never typed.
    Value pairs(rt::NewArray({Value(rt::NewArray({27, CountingBlock(first)})), Value(rt::NewArray({13, CountingBlock(other)})),
                              Value(rt::NewArray({27, CountingBlock(second)}))}));
    Link link{"x"};
    Driver typist([] { TypeInto("Memo", {{Qt::Key_Escape}}); });
    EXPECT_FALSE(Memo(link, Value(), {}, pairs));
    EXPECT_TRUE(rt::Set(rt::set::kInsert).logicalOr(false));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(other, 0);
  });
}

// The time-out is 1 s and the six characters come 300 ms apart, so no gap reaches it, yet together
// they take 1.8 s. A popup that did not restart its timer would be gone by then. After the last
// key another full second passes, about 2.8 s in all, hence the bound of 2.5.
TEST(MemoPopup, TheTimeOutClosesUnsavedAndEveryKeyRestartsItInBothTypingModes) {
  RunScenario([] {
    Link link{"text"};
    const auto start = std::chrono::steady_clock::now();
    Driver typist([] {
      // A failed ASSERT leaves just this lambda, not the test; the popup then ends by its own
      // time-out.
      ASSERT_TRUE(testing::AwaitFocusIn("Memo"));
      TypeInto("Memo", {{Qt::Key_Insert}});  // overwrite mode
      for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        TypeTextInto("Memo", "o");
      }
      EXPECT_TRUE(testing::IsShown("Memo")) << "still open after 1.8 s of typing";
    });
    EXPECT_FALSE(Memo(link, Value(), 1));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(took, 2.5);
    EXPECT_EQ(link.stores, 0);
  });
}

TEST(MemoPopup, ATimeOutBlockRunsInsteadOfClosingAndNothingReachesTheWindowAfterwards) {
  RunScenario([] {
    std::atomic<int> timeOuts{0};
    Link link{"text"};
    Driver typist([&timeOuts] {
      ASSERT_TRUE(testing::AwaitFocusIn("Memo"));
      // Three runs with the window still open show that the block replaces the closing and that
      // the timer starts again after it.
      EXPECT_TRUE(rt::testing::AwaitTrue([&timeOuts] { return timeOuts >= 3; })) << "the time-out block ran less than thrice";
      TypeInto("Memo", {{Qt::Key_Escape}});
    });
    EXPECT_FALSE(Memo(link, Value(), 0.1, {}, CountingBlock(timeOuts)));
    const int atClose = timeOuts;
    // The condition is never true, so the loop runs for its whole time and handles late timer
    // events before the count is compared again.
    rt::DispatchEventsUntil([](int) { return false; }, Value(30));  // whatever is still queued is handled
    EXPECT_EQ(timeOuts, atClose) << "no time-out reaches the popup once it is closed";
  });
}

TEST(MemoPopup, PictureOfTheEditor) {
  RunScenario([] {
    Link link{"Stock notes\r\nCarry forward checked against the register."};
    Driver shooter([] {
      // The picture is taken before Esc, as the window has to be up for it. EXPECT lets the Esc
      // follow even if the picture fails, so the call below still returns.
      EXPECT_TRUE(testing::SaveShot("Memo", "popups_memo.png"));
      TypeInto("Memo", {{Qt::Key_Escape}});
    });
    EXPECT_FALSE(Memo(link, Value()));
  });
}

}  // namespace
}  // namespace popups
