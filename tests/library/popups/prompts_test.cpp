// The text and password prompts on real windows, offscreen, driven by keys.

#include "library/popups/textprompts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "runtime/core/codeblock.h"
#include "runtime/gui/controls/guisle.h"
#include "tests/library/popups/popupdriver.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/await.h"

namespace popups {
namespace {

using rt::Value;
using rt::gui::testing::RunScenario;
using testing::ClickButton;
using testing::ClickButtonAndAwaitFocusOn;
using testing::Driver;
using testing::TypeInto;
using testing::TypeTextInto;

TEST(TextPrompt, EnterGivesTheWholeBufferAndCancelOneBlank) {
  RunScenario([] {
    {
      Driver typist([] {
        TypeTextInto("Name", "abc");
        TypeInto("Name", {{Qt::Key_Return}});
      });
      // The second argument is the buffer's length: "abc" comes back with nine blanks to make 12.
      // The last argument is the window title by which the typist finds the box.
      EXPECT_EQ(kpGetStr("Enter file name:", 12, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "Name"), "abc         ");
    }
    {
      Driver typist([] { TypeInto("Page", {{Qt::Key_Return}}); });
      EXPECT_EQ(kpGetStr("Go To Page:", 4, "9999", "1", {}, {}, {}, {}, {}, {}, {}, {}, {}, "Page"), "1   ")
          << "the default is padded to the buffer";
    }
    {
      Driver typist([] {
        TypeTextInto("Page", "a1b2");
        TypeInto("Page", {{Qt::Key_Return}});
      });
      // Of "a1b2" the picture "9999" drops a and b; the remaining "12" is padded to four.
      EXPECT_EQ(kpGetStr("Go To Page:", 4, "9999", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "Page"), "12  ")
          << "the picture lets digits only in";
    }
    {
      Driver typist([] {
        TypeInto("Name", {{Qt::Key_Return}, {Qt::Key_Return}});  // an empty field keeps the box open
        ClickButtonAndAwaitFocusOn("Name", "OK", "QLineEdit");    // so does OK
        TypeTextInto("Name", "typed");
        TypeInto("Name", {{Qt::Key_Escape}});
      });
      // Esc discards "typed": the answer is one blank, not a buffer of 12, which tells a cancelled
      // box from a filled one.
      EXPECT_EQ(kpGetStr("Enter file name:", 12, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "Name"), " ");
    }
    {
      Driver typist([] { ClickButton("Name", "Cancel"); });
      // Cancel gives the same single blank even when the field held a default.
      EXPECT_EQ(kpGetStr("Enter file name:", 12, {}, "kept", {}, {}, {}, {}, {}, {}, {}, {}, {}, "Name"), " ");
    }
  });
}

TEST(TextPrompt, TheValidBlockHoldsTheBoxOpenUntilItAccepts) {
  RunScenario([] {
    std::vector<std::string> asked;
    // Atomic because the typist's thread reads it while the box runs. `asked` needs no such care:
    // the test reads it only after kpGetStr has returned. Both are declared before the driver and
    // so outlive its threads.
    std::atomic<int> checks = 0;
    Value notAbovePageFive(rt::NewBlock([&asked, &checks](rt::ValueList& args) {
      // The block is handed the field as its first argument. Should that be something else, the
      // text is empty, counts as 0 and is accepted.
      auto field = args.empty() ? nullptr : args[0].as<rt::GuiSle>();
      std::string text = field ? field->editBuffer().textOr("") : "";
      asked.push_back(text);
      ++checks;
      // atoi stops at the first character that is no digit, so padding does no harm: 12 is
      // refused, 3 accepted.
      return Value(std::atoi(text.c_str()) <= 5);
    }));
    // The field takes its keys at once and the Enter reaches the program
    // later: the typist waits for the first check before it edits again.
    Driver typist([&checks] {
      TypeTextInto("Page", "12");
      TypeInto("Page", {{Qt::Key_Return}});
      EXPECT_TRUE(rt::testing::AwaitTrue([&checks] { return checks > 0; })) << "the block never ran";
      // Both digits of the refused "12" have to go, or the 3 would be added to them.
      TypeInto("Page", {{Qt::Key_Backspace}, {Qt::Key_Backspace}});
      TypeTextInto("Page", "3");
      TypeInto("Page", {{Qt::Key_Return}});
    });
    EXPECT_EQ(kpGetStr("Go To Page:", 4, "9999", {}, {}, "9.Arial", {}, {}, {}, {}, {}, notAbovePageFive, {}, "Page"),
              "3   ");
    // Two entries also show that the block runs once per Enter and not at every key.
    EXPECT_EQ(asked.size(), 2u) << "the block ran for 12 and for 3";
  });
}

TEST(TextPrompt, ATextThatIsNoTextStillAsks) {
  RunScenario([] {
    Driver typist([] {
      TypeTextInto("Odd", "x");
      TypeInto("Odd", {{Qt::Key_Return}});
    });
    // The prompt is a number instead of a text; the box must open all the same and return "x"
    // padded to two.
    EXPECT_EQ(kpGetStr(Value(42), 2, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "Odd"), "x ");
  });
}

TEST(PasswordPrompt, EscIsToldApartFromABlankOrEmptyAnswer) {
  RunScenario([] {
    struct Case {
      const char* what;
      QString typed;
      // The key that ends the box; it also decides below whether the answer has to count as
      // cancelled.
      Qt::Key last;
      Value buttons;
      // Trailing blanks are cut from a typed answer, so three blanks become "" and the single
      // blank is left to mean Esc alone.
      std::string answer;
    };
    const Case cases[] = {
        {"a password", "secret", Qt::Key_Return, Value(), "secret"},
        {"nothing typed", "", Qt::Key_Return, Value(), ""},
        {"blanks only", "   ", Qt::Key_Return, Value(), ""},
        {"trailing blanks dropped", "pw  ", Qt::Key_Return, Value(), "pw"},
        {"Esc", "typed", Qt::Key_Escape, Value(), " "},
        {"no buttons, Enter", "", Qt::Key_Return, false, ""},
    };
    for (const Case& c : cases) {
      // Made anew for each case and joined at the end of the pass, so holding `c` by reference is
      // fine.
      Driver typist([&c] {
        if (!c.typed.isEmpty()) TypeTextInto(" ", c.typed);
        TypeInto(" ", {{c.last}});
      });
      std::string answer = kpPWbox("Enter Password:", 12, {}, {}, c.buttons);
      EXPECT_EQ(answer, c.answer) << c.what;
      EXPECT_EQ(PromptCancelled(answer), c.last == Qt::Key_Escape) << c.what;
    }
  });
}

}  // namespace
}  // namespace popups
