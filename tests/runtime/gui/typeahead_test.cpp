// Keys typed while the program is busy: each goes to the field that has the
// focus when the program handles it, not the one that had it when typed.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/guidialog.h"
#include "runtime/gui/controls/guisle.h"
#include "runtime/gui/bridge/keys.h"
#include "tests/runtime/gui/harness.h"

namespace rt::gui {
namespace {

using testing::PumpPending;
using testing::RunScenario;
using testing::Type;
using testing::TypeText;

// A two-field form. With `programTakesKeys` the program edits the fields
// itself: each field's keyboard slot adds the key to `typed` and moves on at
// Tab; else the native edits take the typing.
struct Form {
  GuiDialogPtr dialog;
  std::array<std::shared_ptr<GuiSle>, 2> fields;
  std::array<std::string, 2> typed;

  explicit Form(bool programTakesKeys) {
    dialog = std::make_shared<GuiDialog>(AppDesktop(), Value(), Point{100, 100}, Size{320, 200});
    EXPECT_TRUE(dialog->create());
    for (int i = 0; i < 2; ++i) {
      fields[i] = std::make_shared<GuiSle>(Value(dialog->drawingArea), Value(), Point{10, 120 - 40 * i}, Size{200, 24});
      fields[i]->autoKeyboard = !programTakesKeys;
      EXPECT_TRUE(fields[i]->create());
    }
    if (!programTakesKeys) return;
    for (int i = 0; i < 2; ++i)
      fields[i]->onKeyboard = NewBlock([this, i](ValueList& args) {
        int key = args.at(0).intOr(0);
        if (key == key::kTab)
          SetAppFocus(Value(fields[1 - i]));
        else
          typed[i] += static_cast<char>(key);
        return Value();
      });
  }
  std::array<std::string, 2> contents(bool programTakesKeys) const {
    if (programTakesKeys) return typed;
    return {fields[0]->editBuffer().textOr(""), fields[1]->editBuffer().textOr("")};
  }
};

TEST(TypeAhead, KeysTypedWhileTheProgramIsBusyGoToTheFieldWithTheFocusWhenHandled) {
  for (bool programTakesKeys : {false, true}) {
    SCOPED_TRACE(programTakesKeys ? "the program takes the keys" : "the native edits take the keys");
    RunScenario([programTakesKeys] {
      Form form(programTakesKeys);
      SetAppFocus(Value(form.fields[0]));
      PumpPending();
      // The program is busy: it fetches no event while the user types.
      TypeText(form.dialog, "ab");
      Type(form.dialog, Qt::Key_Tab);
      TypeText(form.dialog, "cd");
      PumpPending();
      EXPECT_EQ(form.contents(programTakesKeys), (std::array<std::string, 2>{"ab", "cd"}));
      // Once the program has caught up, typing goes straight on.
      TypeText(form.dialog, "e");
      PumpPending();
      EXPECT_EQ(form.contents(programTakesKeys)[1], "cde");
      form.dialog->destroy();
    });
  }
}

// A field hears that it has the focus before the keys typed after the Tab
// that moved the focus there: a field that then puts its caret at the start,
// as the data-entry fields do, must not do so in the middle of the typing.
// The window's own Tab moves the focus at once; the program's SetAppFocus
// moves it once the Qt thread gets there, maybe while a key is on its way.
TEST(TypeAhead, AFieldGainsTheFocusBeforeTheKeysTypedAfterTheTabThatMovedItThere) {
  for (bool programMovesTheFocus : {false, true}) {
    SCOPED_TRACE(programMovesTheFocus ? "the program moves the focus" : "the window's Tab moves the focus");
    RunScenario([programMovesTheFocus] {
      Form form(false);
      std::string heard;
      std::shared_ptr<GuiSle> second = form.fields[1];
      second->onSetInputFocus = NewBlock([&heard, second](ValueList&) {
        heard += "focus:" + second->editBuffer().textOr("?") + ";";
        second->keyboard(Value(key::kHome));
        return Value();
      });
      if (programMovesTheFocus)
        form.fields[0]->onKeyboard = NewBlock([second](ValueList& args) {
          if (args.at(0).intOr(0) != key::kTab) return Value();
          // The Qt thread gets to the move only after the next key is taken.
          PostToQt([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
          SetAppFocus(Value(second));
          return Value();
        });
      SetAppFocus(Value(form.fields[0]));
      PumpPending();
      // The program is busy: it fetches no event while the user types.
      TypeText(form.dialog, "ab");
      Type(form.dialog, Qt::Key_Tab);
      TypeText(form.dialog, "cd");
      // Then it takes them as fast as it can, without waiting for the Qt
      // thread between them, as its own loops do.
      for (Value mp1, mp2, target; int number = AppEvent(mp1, mp2, target, Value(0));)
        DispatchEvent(number, mp1, mp2, target);
      PumpPending();
      TypeText(form.dialog, "e");
      PumpPending();
      EXPECT_EQ(heard, "focus:;");
      EXPECT_EQ(form.contents(false), (std::array<std::string, 2>{"ab", "cde"}));
      form.dialog->destroy();
    });
  }
}

// What the program does about a key, the events it posts itself included,
// comes before the keys typed after it, as if the user had typed slowly:
// here Return in the first field posts F1, whose answer posts the Tab that
// moves on, while the next figure already waits.
TEST(TypeAhead, WhatTheProgramPostsAsItAnswersAKeyComesBeforeTheKeysTypedAfterIt) {
  RunScenario([] {
    Form form(true);
    std::shared_ptr<GuiSle> first = form.fields[0];
    std::string& typed = form.typed[0];
    first->onKeyboard = NewBlock([&form, first, &typed](ValueList& args) {
      switch (int key = args.at(0).intOr(0)) {
        case key::kEnter: first->post(event::kKeyboard, key::kF1); break;
        case key::kF1: first->post(event::kKeyboard, key::kTab); break;
        case key::kTab: SetAppFocus(Value(form.fields[1])); break;
        default: typed += static_cast<char>(key);
      }
      return Value();
    });
    SetAppFocus(Value(first));
    PumpPending();
    // The program is busy: it fetches no event while the user types.
    TypeText(form.dialog, "ab");
    Type(form.dialog, Qt::Key_Return);
    TypeText(form.dialog, "cd");
    PumpPending();
    EXPECT_EQ(form.contents(true), (std::array<std::string, 2>{"ab", "cd"}));
    form.dialog->destroy();
  });
}

// The system may still hand keys to a window the program has just hidden
// (a pick list closed while the user typed on): they go to the field with
// the focus, for the program and for a native edit alike.
TEST(TypeAhead, KeysHandedToAHiddenWindowGoToTheFieldWithTheFocus) {
  for (bool programTakesKeys : {false, true}) {
    SCOPED_TRACE(programTakesKeys ? "the program takes the keys" : "the native edits take the keys");
    RunScenario([programTakesKeys] {
      Form form(programTakesKeys);
      SetAppFocus(Value(form.fields[1]));
      PumpPending();
      CallOnQt([&form] {
        QWidget* gone = form.fields[0]->widget();
        gone->hide();
        QTest::keyClicks(gone, "cd");
      });
      PumpPending();
      EXPECT_EQ(form.contents(programTakesKeys), (std::array<std::string, 2>{"", "cd"}));
      form.dialog->destroy();
    });
  }
}

}  // namespace
}  // namespace rt::gui
