// The library's multi-line edit: overwrite mode, the insert switch, undo,
// moving to the end and appending lines, and its place on the grid.

#include "library/controls/multilineedit.h"

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::gui::Point;
using rt::gui::Size;

// Runs `body` with an edit of 4 rows by 30 columns on a dialog, the insert
// switch as `insertMode`.
void WithEdit(bool insertMode, const std::function<void(kpcMle&)>& body, MleArgs args = {}) {
  // `args` is a copy: the options a test sets are kept, while position, size and parent are
  // overwritten here.
  rt::gui::testing::RunScenario([&] {
    auto dialog = std::make_shared<rt::GuiDialog>(rt::AppDesktop(), rt::Value(), Point{20, 20},
                                                  Size{400, 300});
    dialog->border = rt::GuiDialog::kBorderDialog;
    ASSERT_TRUE(dialog->create());
    args.nRow = 1, args.nCol = 1, args.nRowHt = 4, args.nColWd = 30;
    args.oParent = rt::Value(dialog->drawingArea);
    auto edit = kpMle(args);
    // The insert switch belongs to the whole program, not to the edit, so the former value is put
    // back after the body. A failed ASSERT in the body leaves just the body, and the switch is
    // still restored.
    const rt::Value previous = rt::Set(rt::set::kInsert, insertMode);
    body(*edit);
    rt::Set(rt::set::kInsert, previous);
    dialog->destroy();
  });
}

void Type(kpcMle& edit, const std::string& keys) {
  // Calls the key method directly, without the event queue. The cast keeps characters above 127
  // from becoming negative key codes.
  for (char c : keys) edit.keyboard(static_cast<unsigned char>(c));
}

// A marking with equal ends is a bare cursor. Places count from 1, so the length plus 1 is the end
// of the text.
void PlaceCursor(kpcMle& edit, int at) { edit.setMarked(rt::NewArray({at, at})); }

TEST(MultiLineEdit, OverwriteReplacesTheCharacterAtTheCursor) {
  struct Case {
    const char* text;
    int cursor;
    const char* after;
  };
  // At place 2 of "pqr" the q is replaced; at place 4, behind the last character, the x is
  // appended. In the third case the cursor stands before the line end, so the x goes in ahead of
  // it.
  const Case cases[] = {{"pqr", 2, "pxr"},
                        {"pqr", 4, "pqrx"},
                        {"ab\r\ncd", 3, "abx\r\ncd"},  // a line end is never overwritten
                        {"", 1, "x"}};
  for (const Case& c : cases) {
    WithEdit(false, [&](kpcMle& edit) {
      edit.setData(c.text);
      PlaceCursor(edit, c.cursor);
      Type(edit, "x");
      EXPECT_EQ(edit.editBuffer(), rt::Value(c.after)) << c.text << " at " << c.cursor;
    });
  }
}

// Three cases in which the overwriting must not act: marked text, insert mode, and an edit that is
// read-only.
TEST(MultiLineEdit, MarkedTextAndInsertModeGoToTheRuntimeEdit) {
  WithEdit(false, [](kpcMle& edit) {
    edit.setData("pqr");
    edit.setMarked(rt::NewArray({1, 3}));
    int passed = 0;
    // Counts the keys that get as far as the owner's block.
    edit.onKeyboard = rt::NewBlock([&](rt::ValueList&) { return ++passed, rt::Value(); });
    Type(edit, "x");
    EXPECT_EQ(passed, 1) << "with a marking the key goes on";
    // The block refers to the local `passed`, which ends with this body while the edit lives on,
    // so it is taken off first.
    edit.onKeyboard = rt::Value();
  });
  WithEdit(true, [](kpcMle& edit) {
    edit.setData("pqr");
    PlaceCursor(edit, 2);
    int passed = 0;
    edit.onKeyboard = rt::NewBlock([&](rt::ValueList&) { return ++passed, rt::Value(); });
    Type(edit, "x");
    EXPECT_EQ(passed, 1);
    // The key method itself inserts nothing in insert mode, so the text is still the old one after
    // the direct call.
    EXPECT_EQ(edit.editBuffer(), rt::Value("pqr")) << "nothing overwritten";
    edit.onKeyboard = rt::Value();
  });
  MleArgs readOnly;
  readOnly.lEdit = false;
  WithEdit(false, [](kpcMle& edit) {
    edit.setData("pqr");
    PlaceCursor(edit, 2);
    Type(edit, "x");
    EXPECT_EQ(edit.editBuffer(), rt::Value("pqr"));
  }, readOnly);
}

TEST(MultiLineEdit, InsTogglesTheSwitchAndShowsIt) {
  WithEdit(true, [](kpcMle& edit) {
    // The first press turns the switch from true to false; the second, with a block in place,
    // turns it back on.
    edit.keyboard(65581);
    EXPECT_EQ(rt::Set(rt::set::kInsert), rt::Value(false)) << "silently without a block";
    std::vector<rt::Value> shown;
    edit.bInsKey = rt::NewBlock([&](rt::ValueList&) {
      // The block reads the switch while it runs, so the true in shown[0] proves that the switch
      // changes before the block is called.
      shown.push_back(rt::Set(rt::set::kInsert));
      return rt::Value();
    });
    edit.keyboard(65581);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], rt::Value(true));
    edit.setInputFocus();
    EXPECT_EQ(shown.size(), 2u) << "the block runs again on the focus";
    edit.bInsKey = rt::Value();
  });
}

TEST(MultiLineEdit, CtrlUUndoesOnlyWhileUndoIsOn) {
  WithEdit(true, [](kpcMle& edit) {
    edit.setData("abc");
    PlaceCursor(edit, 4);
    // Changes the text after setData(), so that there is a step to undo: "abcd" has to go back to
    // "abc".
    edit.insert(4, "d");
    edit.keyboard(21);
    // The undo may take effect after keyboard() has returned, hence the wait in place of a direct
    // comparison.
    EXPECT_TRUE(rt::gui::testing::PumpUntil([&] { return edit.editBuffer() == rt::Value("abc"); }))
        << edit.editBuffer().textOr("");
  });
  MleArgs noUndo;
  noUndo.lUndo = false;
  WithEdit(true, [](kpcMle& edit) {
    int passed = 0;
    edit.onKeyboard = rt::NewBlock([&](rt::ValueList&) { return ++passed, rt::Value(); });
    edit.keyboard(21);
    EXPECT_EQ(passed, 1) << "the owner's block sees Ctrl+U";
    edit.onKeyboard = rt::Value();
  }, noUndo);
}

TEST(MultiLineEdit, GoToEndPostsDownKeysAndEnd) {
  WithEdit(true, [](kpcMle& edit) {
    edit.setData("one\r\ntwo\r\nthree");
    // Empties the queue of events left from creating and filling the edit, so that the loop below
    // collects what goToEnd() posts.
    rt::gui::testing::PumpPending();
    edit.goToEnd();
    std::vector<int> keys;
    rt::Value mp1, mp2, target;
    // With a wait of 0, AppEvent() returns 0 once the queue is empty, which ends the loop. The
    // events are read but not dispatched, so the cursor does not move here.
    while (int event = rt::AppEvent(mp1, mp2, target, 0))
      if (event == rt::gui::event::kKeyboard && target.as<kpcMle>().get() == &edit)
        keys.push_back(mp1.intOr(0));
    // Three lines of text give three Down keys, and then one End.
    EXPECT_EQ(keys, (std::vector<int>{65576, 65576, 65576, 65571}));
  });
}

TEST(MultiLineEdit, AddRowAppendsALine) {
  struct Case {
    const char* text;
    const char* after;
  };
  // The line break goes in front of the new line, and only when there is text already; an empty
  // edit gets no blank first line.
  for (const Case& c : {Case{"", "x"}, Case{"p", "p\r\nx"}, Case{"p\r\nq", "p\r\nq\r\nx"}}) {
    WithEdit(true, [&](kpcMle& edit) {
      edit.setData(c.text);
      edit.addRow("x");
      EXPECT_EQ(edit.editBuffer(), rt::Value(c.after)) << c.text;
    });
  }
}

TEST(MultiLineEdit, PlacedOnTheGridWithItsScrollBarSpace) {
  MleArgs both;
  both.lHscroll = true;
  WithEdit(true, [](kpcMle& edit) {
    // 30 columns of 10 pixels by 4 rows of 20.
    EXPECT_EQ(edit.currentSize(), (Size{300, 80}));
    EXPECT_EQ(edit.nVsf, 21);
    EXPECT_EQ(edit.nHsf, 21);
    edit.cTip = "Tip";
    // y counts from the bottom, so the horizontal bar takes the rows below nVsf or nHsf = 21: y =
    // 21 is just inside the text and y = 20 is on the bar. On the right, 280 lies beyond 300 - 21
    // = 279.
    edit.motion({1, 21});
    EXPECT_TRUE(edit.lHasMse);
    edit.motion({1, 20});
    EXPECT_FALSE(edit.lHasMse) << "over the horizontal scroll bar";
    edit.motion({280, 40});
    EXPECT_FALSE(edit.lHasMse) << "over the vertical scroll bar";
    // Nothing is compared after this call; it has to return without trouble when no other setup
    // was made for the right button.
    edit.rbUp({1, 1});
  }, both);
  WithEdit(true, [](kpcMle& edit) {
    EXPECT_EQ(edit.nHsf, 1);
    EXPECT_EQ(edit.presParam(rt::gui::pp::kBackground), rt::Value(-47));
    EXPECT_EQ(edit.presParam(rt::gui::pp::kDisabledBackground), rt::Value(-2));
    EXPECT_TRUE(edit.ignoreTab);
    EXPECT_FALSE(edit.horizScroll);
  });
}

}  // namespace
