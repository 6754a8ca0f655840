// The list choice on real windows, offscreen, driven by keys and buttons.

#include "library/popups/listchoice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "runtime/core/array.h"
#include "runtime/gui/bridge/qtcall.h"
#include "tests/library/popups/popupdriver.h"
#include "tests/runtime/gui/harness.h"

namespace popups {
namespace {

using rt::Value;
using rt::gui::testing::RunScenario;
using testing::ClickButton;
using testing::Driver;
using testing::Stroke;
using testing::TypeInto;

// Turns the answer of a multiple selection into plain numbers for comparing. An answer that is no
// array gives an empty vector, so a test that expects an empty choice has to check isArray()
// itself.
std::vector<int> Numbers(const Value& v) {
  std::vector<int> numbers;
  if (v.isArray())
    for (const Value& n : v.array()->items) numbers.push_back(n.intOr(0));
  return numbers;
}

TEST(ListChoice, SingleSelectionByKeysAndButtons) {
  RunScenario([] {
    const Value fins(rt::NewArray({"1000001 : Alpha", "1000002 : Beta", "1000003 : Gamma"}));
    struct Case {
      const char* what;
      Value nSelect, lWrap;
      std::vector<Stroke> keys;
      const char* button;
      int answer;
    };
    // With nSelect left out the first item is marked, while an explicit 0 marks none, so OK then
    // answers 0 just as Esc and Cancel do.
    const Case cases[] = {
        {"Enter on the first", Value(), Value(), {{Qt::Key_Return}}, nullptr, 1},
        {"Down then Enter", Value(), Value(), {{Qt::Key_Down}, {Qt::Key_Return}}, nullptr, 2},
        {"nSelect 3, OK", 3, Value(), {}, "OK", 3},
        {"Esc", Value(), Value(), {{Qt::Key_Escape}}, nullptr, 0},
        {"Cancel", 2, Value(), {}, "Cancel", 0},
        {"nothing marked, OK", 0, Value(), {}, "OK", 0},
        {"Up wraps to the last", Value(), true, {{Qt::Key_Up}, {Qt::Key_Return}}, nullptr, 3},
    };
    for (const Case& c : cases) {
      // The driver must exist before kpAChoose is called, because that call does not return until
      // the window is answered. `c` may be captured by reference since it outlives the loop body.
      Driver typist([&c] {
        TypeInto("  Select FIN", c.keys);
        if (c.button) ClickButton("  Select FIN", c.button);
      });
      EXPECT_EQ(kpAChoose(fins, 5, 27, "  Select FIN", {}, {}, {}, {}, {}, {}, c.nSelect, {}, c.lWrap), Value(c.answer))
          << c.what;
    }
  });
}

// In modes "m" and "x" the answer is an array. OK straight away returns the item marked at the
// start, and Esc returns an empty array rather than 0, even with item 2 preselected.
TEST(ListChoice, MultipleSelectionGivesTheMarkedItems) {
  RunScenario([] {
    const Value items(rt::NewArray({"One", "Two", "Three"}));
    {
      Driver typist([] { ClickButton("Many", "OK"); });
      EXPECT_EQ(Numbers(kpAChoose(items, {}, {}, "Many", {}, {}, {}, {}, {}, {}, {}, {}, {}, "m")), std::vector<int>{1});
    }
    {
      Driver typist([] { TypeInto("Many", {{Qt::Key_Escape}}); });
      Value answer = kpAChoose(items, {}, {}, "Many", {}, {}, {}, {}, {}, {}, 2, {}, {}, "x");
      ASSERT_TRUE(answer.isArray());
      EXPECT_TRUE(answer.array()->empty());
    }
  });
}

TEST(ListChoice, ABoxTallerThanTheScreenKeepsItsButtonsOnItAndScrolls) {
  struct Case {
    double rows;
    int screen, caption;
    double fitting;
  };
  // A height that fits is kept, as 12 is; one that does not is cut to what the screen leaves
  // beside the caption, and a screen of 10 pixels still gets one row.
  const Case cases[] = {{12, 600, 19, 12}, {302, 600, 19, 28}, {302, 600, 23, 28}, {302, 580, 23, 27}, {5, 10, 19, 1}};
  for (const Case& c : cases) EXPECT_EQ(FittingRows(c.rows, c.screen, c.caption), c.fitting) << c.rows << " " << c.screen;

  RunScenario([] {
    std::vector<Value> fins;
    for (int i = 1; i <= 300; ++i) fins.emplace_back(std::to_string(1000000 + i) + " : Client");
    bool onScreen = false;
    {
      Driver typist([&onScreen] {
        // Waits for the focus first, so the frame is measured on a window that is really up. The
        // widgets are then read on Qt's own thread through CallOnQt.
        testing::AwaitFocusIn("  Select FIN");
        onScreen = rt::gui::CallOnQt([] {
          for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowTitle() == "  Select FIN")
              return top->screen()->geometry().contains(top->frameGeometry());
          return false;
        });
        TypeInto("  Select FIN", {{Qt::Key_End}});
        ClickButton("  Select FIN", "OK");
      });
      // The box asks for 302 rows, far more than fit. The answer 300 shows that End reached the
      // last item by scrolling and that OK could still be clicked.
      EXPECT_EQ(kpAChoose(Value(rt::NewArray(std::move(fins))), 302, 25, "  Select FIN"), Value(300));
    }
    EXPECT_TRUE(onScreen);
  });
}

}  // namespace
}  // namespace popups
