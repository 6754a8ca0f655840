// The data-entry fields' protocol against a real data-entry window whose key
// handler records what the fields post to it: the ring both ways, the save
// on the last field, valid and when blocks, hot keys, Esc, view mode, and a
// ring in which every field refuses the focus.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QtTest/QTest>
#include <deque>
#include <functional>

#include "library/controls/calendar.h"
#include "library/controls/dataentrycheckbox.h"
#include "library/controls/dataentryget.h"
#include "library/controls/dataentrymemo.h"
#include "library/controls/listbox.h"
#include "library/controls/librarydefaults.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/date.h"
#include "runtime/core/sets.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/controls/guistatic.h"
#include "tests/library/controls/linkedvariable.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::Value;
using rt::gui::testing::PumpPending;
using rt::gui::testing::Type;
using rt::gui::testing::TypeText;
namespace key = rt::gui::key;

using controlstest::Variable;

// Wraps a C++ condition as a code block that ignores its arguments. The condition is run anew at
// each call, so it can count how often it is asked.
Value Answer(std::function<bool()> answer) {
  return rt::NewBlock([answer](rt::ValueList&) { return Value(answer()); });
}

// A window in edit mode with text fields linked into a ring; its key
// handler records the keys the fields post.
struct Form {
  kpcDEwinPtr win;
  // The window's key handler appends here, so an empty list means that no field asked the window
  // to save or cancel.
  std::vector<int> posted;
  // A deque leaves its earlier elements in place when it grows. In a vector, push_back could move
  // the variables away from the blocks already made for them.
  std::deque<Variable> vars;
  std::vector<kpcDEgetPtr> fields;

  // The order matters: the window must exist before its drawing area can be the parent of the
  // fields, and the fields must exist before kpGetLoop can link them. A test that needs another
  // ring calls kpGetLoop again with its own array.
  explicit Form(int n) {
    kpSetCoords("rc");
    win = kpDEwin(10, 40, "Form", rt::AppDesktop(), Value(), Value(), -1);
    EXPECT_TRUE(win->create());
    win->onKeyboard = rt::gui::testing::Recorder(posted);
    win->cMode = "edit";
    auto all = rt::NewArray();
    for (int i = 0; i < n; ++i) {
      vars.push_back(Variable{Value("text" + std::to_string(i) + "  ")});
      DEgetArgs args;
      args.nRow = 1 + i;
      args.nCol = 2;
      args.bDataLink = vars.back().block();
      args.oDlg = win;
      args.oParent = Value(win->drawingArea);
      args.nChars = 8;
      args.lEdit = true;
      fields.push_back(kpDEget(args));
      all->items.push_back(Value(fields.back()));
    }
    win->aAllGets = Value(all);
    // kpGetLoop links each field to its neighbours in array order, with the last followed by the
    // first, and returns the fields that take part.
    win->aActiveGets = win->kpGetLoop(Value(all));
    win->show();
  }
  // Runs also when a failed ASSERT leaves the test body early, so no window stays behind for the
  // next case.
  ~Form() { win->destroy(); }

  // Gives field i the focus as the window does when an edit starts.
  void start(int i) {
    // A focus change is finished by pending events, so the queue is emptied before a test looks at
    // the result.
    fields[i]->ReceiveFocus(key::kEnter);
    PumpPending();
  }
  void press(int i, int nKey) {
    // The key goes straight to the field's handler and not through the focus, so a test must first
    // give field i the focus if the case depends on it.
    fields[i]->keyboard(Value(nKey));
    PumpPending();
  }
  // The field that holds the focus, -1 for none of them.
  int focused() const {
    // The result is also -1 when the focus is on the window, a drop-down list or a control that a
    // test added itself. Such tests compare GetAppFocus directly.
    Value holder = rt::GetAppFocus();
    for (size_t i = 0; i < fields.size(); ++i)
      if (holder.isObject() && holder.object() == fields[i]) return static_cast<int>(i);
    return -1;
  }
};

// The form is built inside the scenario. An ASSERT in the body leaves that body alone, so a loop
// over cases goes on with the next one.
void InForm(int n, const std::function<void(Form&)>& body) {
  rt::gui::testing::RunScenario([&] {
    Form form(n);
    body(form);
  });
}

TEST(DataEntryProtocol, RingKeysMoveBothWaysAndSaveOnTheLastField) {
  struct Case {
    const char* what;
    int from, nKey;
    bool tabLikeEnter, enterOn;
    int focusAfter;  // -1: unchanged
    std::vector<int> posted;
  };
  // The fields are 0 to 2. Enter on field 2 posts PgDn as the request to save and leaves the focus
  // there, while Tab and Down wrap to field 0 and post nothing. With lTabLikeEnter set, Tab on the
  // last field saves as well.
  const Case cases[] = {
      {"Tab moves on", 0, key::kTab, false, true, 1, {}},
      {"Enter moves on", 1, key::kEnter, false, true, 2, {}},
      {"Down on the last wraps", 2, key::kDown, false, true, 0, {}},
      {"Tab on the last wraps", 2, key::kTab, false, true, 0, {}},
      {"Enter on the last saves", 2, key::kEnter, false, true, 2, {key::kPgDn}},
      {"Tab like Enter saves", 2, key::kTab, true, true, 2, {key::kPgDn}},
      {"Shift+Tab on the first wraps", 0, key::kShiftTab, false, true, 2, {}},
      {"Up on the first wraps", 0, key::kUp, false, true, 2, {}},
      {"Up moves back", 2, key::kUp, false, true, 1, {}},
      {"PgDn saves anywhere", 0, key::kPgDn, false, true, 0, {key::kPgDn}},
      {"Esc cancels", 1, key::kEsc, false, true, 1, {key::kEsc}},
      {"Enter without lEnterOn does nothing", 0, key::kEnter, false, false, 0, {}},
      {"Down without lEnterOn does nothing", 0, key::kDown, false, false, 0, {}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh form, so keys posted by one case cannot show up in the next.
    InForm(3, [&](Form& form) {
      form.win->lTabLikeEnter = c.tabLikeEnter;
      form.win->lEnterOn = c.enterOn;
      form.start(c.from);
      ASSERT_EQ(form.focused(), c.from) << c.what;
      form.press(c.from, c.nKey);
      EXPECT_EQ(form.focused(), c.focusAfter) << c.what;
      EXPECT_EQ(form.posted, c.posted) << c.what;
    });
  }
}

TEST(DataEntryProtocol, FocusedFieldBecomesTheWindowsActiveField) {
  InForm(2, [](Form& form) {
    form.start(1);
    EXPECT_EQ(form.win->oActvGet, Value(form.fields[1]));
    // Field 1 is the last of two, so Tab wraps and field 0 becomes the active one.
    form.press(1, key::kTab);
    EXPECT_EQ(form.win->oActvGet, Value(form.fields[0]));
  });
}

TEST(DataEntryProtocol, RefusingValidBlockKeepsTheFocusAndPostsNothing) {
  InForm(3, [](Form& form) {
    std::vector<int> asked;
    // The block receives the key as its second argument, which lets it judge by the way the user
    // leaves. The -1 would show up in the list if no number were passed.
    form.fields[2]->bValid = rt::NewBlock([&](rt::ValueList& args) {
      asked.push_back(args[1].intOr(-1));
      return Value(false);
    });
    form.start(2);
    // A refusal leaves the field ready for the next key, so all four are pressed on the same
    // field, and the block must be asked exactly once for each.
    for (int nKey : {key::kTab, key::kEnter, key::kPgDn, key::kShiftTab}) form.press(2, nKey);
    EXPECT_EQ(form.focused(), 2);
    EXPECT_TRUE(form.posted.empty());
    EXPECT_EQ(asked, (std::vector<int>{key::kTab, key::kEnter, key::kPgDn, key::kShiftTab}));
    form.press(2, key::kEsc);
    EXPECT_EQ(form.posted, std::vector<int>{key::kEsc}) << "Esc never asks the valid block";
  });
}

TEST(DataEntryProtocol, RefusingWhenBlockIsSkippedInTheDirectionOfTravel) {
  InForm(3, [](Form& form) {
    // A when block is asked before the field takes the focus. The walk then goes on the same way:
    // from 0 past 1 to 2 with Tab, and from 2 past 1 to 0 with Shift+Tab.
    form.fields[1]->bWhen = Answer([] { return false; });
    form.start(0);
    form.press(0, key::kTab);
    EXPECT_EQ(form.focused(), 2);
    form.press(2, key::kShiftTab);
    EXPECT_EQ(form.focused(), 0);
    EXPECT_TRUE(form.posted.empty());
  });
}

TEST(DataEntryProtocol, SkippingARefusingLastFieldForwardSaves) {
  InForm(3, [](Form& form) {
    form.fields[2]->bWhen = Answer([] { return false; });
    form.start(1);
    // The walk goes forward past the end of the ring, which counts like Enter on the last field:
    // PgDn is posted and the focus stays on field 1. Down pressed on the last field itself wraps
    // instead.
    form.press(1, key::kDown);
    EXPECT_EQ(form.posted, std::vector<int>{key::kPgDn});
    EXPECT_EQ(form.focused(), 1);
  });
}

TEST(DataEntryProtocol, RingWhereEveryFieldRefusesStopsAfterOneCircuit) {
  InForm(3, [](Form& form) {
    form.win->lEnterOn = false;  // no last-field save to end the walk
    // The focus is given before the blocks are set, because afterwards field 0 would refuse it
    // too.
    form.start(0);
    int asked = 0;
    for (auto& field : form.fields) field->bWhen = Answer([&] { return ++asked, false; });
    form.press(0, key::kTab);
    // From field 0 the walk asks 1, 2 and then 0 again, three calls. Without a stop at the
    // starting point it would go round for ever.
    EXPECT_EQ(asked, 3) << "each field is asked once";
    asked = 0;
    form.press(0, key::kShiftTab);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(form.focused(), 0) << "the focus stays where it was";
    EXPECT_TRUE(form.posted.empty());
  });
}

TEST(DataEntryProtocol, HotKeyReplacesTheKey) {
  InForm(2, [](Form& form) {
    int ran = 0;
    Value field;
    // A hot key is a row of key and block, and the block gets the field as its first argument.
    // Enter would otherwise move to field 1, so the unchanged focus shows that the block took the
    // key's place.
    form.fields[0]->aHotKeys = rt::NewArray({Value(rt::NewArray({key::kEnter, rt::NewBlock([&](rt::ValueList& a) {
                                                                   ++ran, field = a[0];
                                                                   return Value();
                                                                 })}))});
    form.start(0);
    form.press(0, key::kEnter);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(field, Value(form.fields[0]));
    EXPECT_EQ(form.focused(), 0) << "no validation and no move";
  });
}

TEST(DataEntryProtocol, ViewModeHandsEveryKeyToTheWindow) {
  InForm(2, [](Form& form) {
    form.start(0);
    // The mode changes while the field already holds the focus, so the field has to look at the
    // window's mode when a key arrives and not just when it gets the focus.
    form.win->cMode = "view";
    const std::string before = form.fields[0]->Get->buffer();
    form.press(0, 'x');
    form.press(0, key::kTab);
    EXPECT_EQ(rt::GetAppFocus(), Value(form.win));
    EXPECT_EQ(form.fields[0]->Get->buffer(), before);
    EXPECT_TRUE(form.posted.empty());
  });
}

TEST(DataEntryProtocol, ChangedFollowsTheBufferAgainstTheOriginal) {
  InForm(1, [](Form& form) {
    auto& field = *form.fields[0];
    form.start(0);
    // changed() compares the buffer with this text. It keeps no flag of past typing, so typing Z
    // and deleting it again gives false.
    field.editor->cOriginal = field.Get->buffer();
    form.press(0, key::kEnd);
    EXPECT_FALSE(field.changed());
    form.press(0, 'Z');
    EXPECT_TRUE(field.changed());
    form.press(0, key::kBackspace);
    EXPECT_FALSE(field.changed()) << "back to the original text";
  });
}

// A date field in the form, with the century on.
kpcDEgetPtr AddDateField(Form& form, Variable& var) {
  DEgetArgs args;
  args.nRow = 5;
  args.nCol = 2;
  args.bDataLink = var.block();
  args.oDlg = form.win;
  args.oParent = Value(form.win->drawingArea);
  // Ten characters hold a date with a four-digit year. The caller must have switched the century
  // on first.
  args.nChars = 10;
  args.lEdit = true;
  return kpDEget(args);
}

TEST(DataEntryProtocol, PartlyTypedDateStopsTheRingKeys) {
  InForm(1, [](Form& form) {
    // Set returns the former setting, which the end of the test puts back, as the century applies
    // to the whole program.
    const Value century = rt::Set(rt::set::kCentury, true);
    Variable when{Value(rt::Date())};
    auto date = AddDateField(form, when);
    // The new ring starts with the date, so Tab from it must lead to the text field that the form
    // made.
    form.win->kpGetLoop(rt::NewArray({Value(date), Value(form.fields[0])}));
    date->ReceiveFocus(key::kEnter);
    PumpPending();
    // The separators are skipped while typing: four digits fill the day and the month, and the
    // caret stands at the year.
    for (char c : std::string("1203")) date->keyboard(Value(static_cast<int>(c)));
    EXPECT_EQ(date->Get->buffer(), "12/03/    ");
    // Without a year the text is no date, so neither a move nor a save may go through.
    for (int nKey : {key::kEnter, key::kTab, key::kPgDn}) date->keyboard(Value(nKey));
    PumpPending();
    EXPECT_EQ(rt::GetAppFocus(), Value(date)) << "a date typed in part is refused";
    EXPECT_TRUE(form.posted.empty());
    for (char c : std::string("2009")) date->keyboard(Value(static_cast<int>(c)));
    date->keyboard(Value(key::kTab));
    PumpPending();
    EXPECT_EQ(form.focused(), 0);
    // getData writes the buffer to the linked variable. 12/03/2009 is read with the day first, as
    // 12 March.
    date->getData();
    EXPECT_EQ(when.value, Value(rt::Date::fromYmd(2009, 3, 12)));
    rt::Set(rt::set::kCentury, century);
  });
}

TEST(DataEntryProtocol, FocusMarksAWholeNumberAndShowsTheHelpText) {
  InForm(1, [](Form& form) {
    Variable amount{Value(rt::Number{12.5, 2})};
    DEgetArgs args;
    args.nRow = 5, args.nCol = 2, args.bDataLink = amount.block(), args.oDlg = form.win;
    args.oParent = Value(form.win->drawingArea), args.cPicture = "9,999.99", args.lEdit = true;
    auto number = kpDEget(args);
    auto panel = std::make_shared<rt::GuiStatic>(Value(form.win->drawingArea), Value(), rt::gui::Point{0, 0},
                                                 rt::gui::Size{200, 20});
    panel->create();
    // The pair names the static that shows the help and the text to put there.
    number->aHelpmsg = rt::NewArray({Value(panel), Value("The amount")});
    form.win->kpGetLoop(rt::NewArray({Value(form.fields[0]), Value(number)}));
    form.start(0);
    form.press(0, key::kTab);
    // The picture has 8 characters. A mark runs from its first position to the one after its last,
    // so the whole field is 1 to 9.
    EXPECT_EQ(rt::gui::ToPoint(number->queryMarked()), (rt::gui::Point{1, 9}));
    EXPECT_EQ(panel->caption, Value("The amount"));
    // The whole number is marked, so 7 replaces 12.50 and is not inserted into it. On leaving, the
    // buffer is settled to the picture, padded to 8 characters with both decimals.
    number->keyboard(Value('7'));
    number->keyboard(Value(key::kTab));
    EXPECT_EQ(number->Get->buffer(), "    7.00") << "typing replaced the number, settled on leaving";
    // Clearing writes one blank, not an empty caption.
    number->clrHelp();
    EXPECT_EQ(panel->caption, Value(" "));
  });
}

TEST(DataEntryProtocol, EditMenuOnTheFocusedFieldSendsItsKeys) {
  InForm(2, [](Form& form) {
    form.start(0);
    // Field 1 does not hold the focus, so the right click opens nothing there.
    form.fields[1]->rbUp({5, 5});
    EXPECT_TRUE(form.fields[1]->oPopMenu.isNil()) << "only the focused field has a menu";
    form.fields[0]->rbUp({5, 5});
    ASSERT_FALSE(form.fields[0]->oPopMenu.isNil());
    // Calls the choice directly with the item's number, so no menu has to be clicked. The menu is
    // let go once its choice has run.
    form.fields[0]->kpPopGetSelect(8);  // Select All
    EXPECT_EQ(rt::gui::ToPoint(form.fields[0]->queryMarked()), (rt::gui::Point{1, form.fields[0]->bufferLength + 1}));
    EXPECT_TRUE(form.fields[0]->oPopMenu.isNil());
  });
}

TEST(DataEntryProtocol, DateKeyLeavesTheOriginalSoTheFieldCountsAsChanged) {
  InForm(1, [](Form& form) {
    const Value century = rt::Set(rt::set::kCentury, true);
    Variable when{Value(rt::Date::today())};
    auto date = AddDateField(form, when);
    form.win->kpGetLoop(rt::NewArray({Value(date)}));
    date->ReceiveFocus(key::kEnter);
    PumpPending();
    // Taken after the focus arrived, so that the original is the text the field really shows.
    date->editor->cOriginal = date->Get->buffer();
    // F8 puts today's date into the field, which already shows it, so the text equals the
    // original.
    date->keyboard(Value(controls::editkey::kF8));
    EXPECT_FALSE(date->changed()) << "today already";
    date->keyboard(Value('+'));
    EXPECT_TRUE(date->changed());
    EXPECT_EQ(date->currentVal(), Value(rt::Date::today().plusDays(1)));
    // After '+' the field shows tomorrow. F8 brings today back, and the comparison finds no change
    // again.
    date->keyboard(Value(controls::editkey::kF8));
    EXPECT_FALSE(date->changed());
    rt::Set(rt::set::kCentury, century);
  });
}

TEST(DataEntryProtocol, CalendarDropsDownAndEnterTakesItsDate) {
  InForm(1, [](Form& form) {
    constexpr int kAltDown = key::kAlt + key::kDown;
    const Value century = rt::Set(rt::set::kCentury, true);
    Variable when{Value(rt::Date())};
    auto date = AddDateField(form, when);
    // The fifth entry is the date an empty field's calendar starts on. The third is its parent,
    // the same drawing area the field uses.
    date->aCalParams = rt::NewArray({1, 20, Value(form.win->drawingArea), Value(), rt::Date::fromYmd(2026, 8, 14),
                                     Value(), Value(), Value(), Value(), Value(), false, Value(), Value()});
    date->lUseList = true;
    // Must be set before the focus arrives, since an empty field with a list would otherwise open
    // it then.
    date->lAutoOpen = false;
    form.win->kpGetLoop(rt::NewArray({Value(date), Value(form.fields[0])}));
    date->ReceiveFocus(key::kEnter);
    PumpPending();
    ASSERT_EQ(rt::GetAppFocus(), Value(date));
    EXPECT_FALSE(date->lCal) << "lAutoOpen false: nothing opens on focus";

    date->keyboard(Value(kAltDown));
    PumpPending();
    // The pointer stays good after the calendar closes: below, the same object is shown again and
    // its date is taken.
    auto calendar = date->oCal.as<kpcCalendar>();
    ASSERT_TRUE(calendar);
    EXPECT_TRUE(date->lListVisible);
    EXPECT_EQ(calendar->dDate, rt::Date::fromYmd(2026, 8, 14)) << "an empty field opens on the start date";

    // While the calendar is down, Esc belongs to it and is not passed on. A further Esc would find
    // it closed. lEscList records that the user closed it.
    date->keyboard(Value(key::kEsc));
    PumpPending();
    EXPECT_FALSE(date->lListVisible);
    EXPECT_TRUE(date->lEscList);
    EXPECT_TRUE(form.posted.empty()) << "Esc only closed the calendar";

    date->keyboard(Value(kAltDown));
    PumpPending();
    // Opening it by key takes back the note that the user had closed it.
    EXPECT_FALSE(date->lEscList);
    // Stands for a choice made in the calendar, whose dDate is what Enter copies into the field.
    calendar->dDate = rt::Date::fromYmd(2026, 9, 3);
    date->keyboard(Value(key::kEnter));
    PumpPending();
    EXPECT_FALSE(date->lListVisible);
    EXPECT_EQ(date->currentVal(), Value(rt::Date::fromYmd(2026, 9, 3))) << date->Get->buffer();
    EXPECT_EQ(form.focused(), 0) << "Enter went on: validated and moved";
    rt::Set(rt::set::kCentury, century);
  });
}

// A text field with a pick list of three fruits, first in the form's ring.
kpcDEgetPtr AddListField(Form& form, Variable& var, bool autoOpen, bool searches = false) {
  DEgetArgs args;
  args.nRow = 5, args.nCol = 2, args.bDataLink = var.block(), args.oDlg = form.win;
  args.oParent = Value(form.win->drawingArea), args.nChars = 10, args.lEdit = true;
  args.aPicklist = rt::NewArray({"Apple", "Banana", "Cherry"});
  // With autoOpen the list drops down as soon as the empty field gets the focus; without it the
  // user has to press Alt+Down.
  args.lAutoOpen = autoOpen;
  args.lIseek = searches;
  args.lClick = true;
  auto field = kpDEget(args);
  // The list field comes first, so a choice that moves on lands on the form's field 0.
  form.win->kpGetLoop(rt::NewArray({Value(field), Value(form.fields[0])}));
  return field;
}

TEST(DataEntryProtocol, PickListDropsDownOnTheTypedTextAndEnterTakesTheItem) {
  InForm(1, [](Form& form) {
    constexpr int kAltDown = key::kAlt + key::kDown;
    // The lower-case text and its trailing blanks still match Banana, so the search ignores both
    // case and padding.
    Variable fruit{Value("ba        ")};
    auto field = AddListField(form, fruit, false);
    auto list = field->oListBox.as<kpcListBox>();
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(field->oBttn.isObject());
    EXPECT_TRUE(field->lUseList);
    field->ReceiveFocus(key::kEnter);
    PumpPending();

    field->keyboard(Value(kAltDown));
    PumpPending();
    EXPECT_TRUE(field->lListVisible);
    EXPECT_EQ(list->editBuffer().array()->get(1), Value(2)) << "the first item that begins with the text";
    field->keyboard(Value(key::kEsc));
    PumpPending();
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(field->lEscList);
    EXPECT_TRUE(form.posted.empty());

    field->keyboard(Value(kAltDown));
    // Marks the third item without choosing it; Enter then copies it into the field, padded to 10
    // characters.
    list->setData(Value(3), true);
    field->keyboard(Value(key::kEnter));  // what the list's choice sends
    PumpPending();
    EXPECT_EQ(field->Get->buffer(), "Cherry    ");
    EXPECT_FALSE(field->lListVisible);
    EXPECT_EQ(form.focused(), 0) << "the choice validates and moves on";
  });
}

TEST(DataEntryProtocol, EmptyFieldOpensItsListOnFocus) {
  InForm(1, [](Form& form) {
    Variable fruit{Value("          ")};
    auto field = AddListField(form, fruit, true);
    field->ReceiveFocus(key::kEnter);
    PumpPending();
    EXPECT_TRUE(field->lListVisible);
    EXPECT_TRUE(field->lIsrch);
    // The list itself takes the focus here, so keys typed next go to the list and not to the
    // field.
    EXPECT_EQ(rt::GetAppFocus(), field->oListBox);
  });
}

TEST(DataEntryProtocol, AListClosedByAPressOutsideStaysClosedAndALateChoiceTakesNothing) {
  InForm(1, [](Form& form) {
    Variable fruit{Value("          ")};
    auto field = AddListField(form, fruit, true);
    auto list = field->oListBox.as<kpcListBox>();
    ASSERT_TRUE(list);
    field->ReceiveFocus(key::kEnter);
    PumpPending();
    ASSERT_TRUE(field->lListVisible);

    list->handleEvent(rt::gui::event::kPopupClosed, {}, {});  // a press outside closed it
    // This is the hard step: the field is empty and opens its list on focus, so the returning
    // focus would drop it down again if lEscList did not hold it back.
    rt::SetAppFocus(Value(field));                            // the focus comes back
    PumpPending();
    EXPECT_FALSE(field->lListVisible) << "the list opened again";
    EXPECT_TRUE(field->lEscList);

    // The second click of a double click whose first closed the list.
    list->handleEvent(rt::gui::event::kItemSelected, Value(2), {});
    PumpPending();
    // The second item would be Banana. The list is no longer down, so the choice is dropped and
    // the buffer keeps its ten blanks.
    EXPECT_EQ(field->Get->buffer(), "          ");
    EXPECT_EQ(rt::GetAppFocus(), Value(field)) << "the late choice moved on";
  });
}

// The user chooses in the list and types the next field's figure at once,
// before the program has taken the choice: the keys typed into the list
// window reach the field the choice moved on to, in order, none taken by the
// list's search, none lost.
TEST(DataEntryProtocol, KeysTypedRightAfterAChoiceInTheListReachTheNextField) {
  struct Case {
    const char* name;
    bool byClick;  // else Return
    bool searches;
    const char* chosen;
  };
  // Return takes the item marked when the list opens, the first one. The click goes to item(1),
  // which Qt counts from 0, so it takes Banana. Both are tried with and without the search, since
  // a searching list would want the typed digits for itself.
  for (const Case& c : {Case{"Return", false, true, "Apple     "}, Case{"Return, no search", false, false, "Apple     "},
                        Case{"click", true, true, "Banana    "}, Case{"click, no search", true, false, "Banana    "}}) {
    SCOPED_TRACE(c.name);
    InForm(1, [&c](Form& form) {
      Variable fruit{Value("          ")};
      auto field = AddListField(form, fruit, true, c.searches);
      auto list = field->oListBox.as<kpcListBox>();
      ASSERT_TRUE(list);
      field->ReceiveFocus(key::kEnter);
      PumpPending();
      // The keys below are typed into the window with the focus, so the case means something only
      // if that is the list.
      ASSERT_EQ(rt::GetAppFocus(), field->oListBox);

      // The program is busy: it takes no event while the user chooses and types.
      if (c.byClick) {
        // Widgets may be used only on Qt's own thread, so the click is made there. visualItemRect
        // gives viewport coordinates, hence the viewport as the target.
        rt::gui::CallOnQt([&] {
          auto* shown = static_cast<QListWidget*>(list->widget());
          QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->visualItemRect(shown->item(1)).center());
        });
      } else {
        Type(form.win, Qt::Key_Return);
      }
      // Typed before anything is pumped, so the choice and both digits wait together. A pump
      // between them would let the choice finish first and hide a lost or misdirected key.
      TypeText(form.win, "12");
      PumpPending();

      EXPECT_EQ(field->Get->buffer(), c.chosen);
      EXPECT_FALSE(list->isVisible());
      EXPECT_EQ(form.focused(), 0) << "the choice did not move on";
      EXPECT_EQ(form.fields[0]->Get->buffer().substr(0, 2), "12") << form.fields[0]->Get->buffer();
      field->destroy();
    });
  }
}

TEST(DataEntryProtocol, PickListHeightFollowsItsItems) {
  InForm(1, [](Form& form) {
    struct Case {
      int items;
      double rows;
      bool scrolls;
    };
    // The height in rows is 0.71 for an item plus 0.6: 3 items give 2.13 + 0.6 = 2.73, and 12 give
    // 9.12. Twenty would need 14.8, so the height is held to 10 and the list scrolls.
    for (const Case& c : {Case{3, 2.73, false}, Case{12, 9.12, false}, Case{20, 10, true}}) {
      Variable text{Value("          ")};
      auto items = rt::NewArray();
      for (int i = 0; i < c.items; ++i) items->items.push_back(Value("item " + std::to_string(i)));
      DEgetArgs args;
      args.nRow = 2, args.nCol = 2, args.bDataLink = text.block(), args.oDlg = form.win;
      args.oParent = Value(form.win->drawingArea), args.nChars = 10, args.aPicklist = Value(items);
      args.lAdjHt = false;
      auto field = kpDEget(args);
      auto list = field->oListBox.as<kpcListBox>();
      ASSERT_TRUE(list);
      // The arrow button takes 16 pixels of the field. The list is as wide as the rest, and 18
      // wider when it needs a scroll bar.
      const double fieldWidth = field->currentSize().w - 16;
      // A row is 20 pixels high here; the tolerance of 1 allows for rounding to whole pixels.
      EXPECT_NEAR(list->currentSize().h, c.rows * 20, 1) << c.items;
      EXPECT_NEAR(list->currentSize().w, fieldWidth + (c.scrolls ? 18 : 0), 1) << c.items;
      EXPECT_EQ(list->vertScroll, c.scrolls) << c.items;
    }
  });
}

TEST(DataEntryProtocol, ClickOnAnotherFieldRunsTheFocusedFieldsValidBlock) {
  InForm(2, [](Form& form) {
    // Stays false to the end, so the move in the second half can only mean that the block was not
    // asked.
    bool accept = false;
    std::vector<int> asked;
    form.fields[0]->bValid = rt::NewBlock([&](rt::ValueList& args) {
      asked.push_back(args[1].intOr(-1));
      return Value(accept);
    });
    form.start(0);
    form.fields[1]->lbDown({5, 5});
    PumpPending();
    EXPECT_EQ(form.focused(), 0);
    EXPECT_EQ(asked, std::vector<int>{0}) << "a click asks with key 0";
    // The flag is read from the field that is clicked, not from the one that holds the focus and
    // owns the block.
    form.fields[1]->lValidOnClick = false;
    form.fields[1]->lbDown({5, 5});
    PumpPending();
    EXPECT_EQ(form.focused(), 1) << "lValidOnClick false: the block is not asked";
    EXPECT_EQ(asked.size(), 1u);
  });
}

TEST(DataEntryProtocol, CheckBoxFollowsTheRingAndTogglesOnlyWhenEditable) {
  InForm(2, [](Form& form) {
    Variable flag{Value(false)};
    DEchkArgs args;
    args.nRow = 4;
    args.nCol = 2;
    args.bDataLink = flag.block();
    args.oDlg = form.win;
    args.oParent = Value(form.win->drawingArea);
    args.cCaption = "Flag";
    auto box = kpDEchk(args);
    EXPECT_FALSE(box->isEnabled()) << "made without lEdit: disabled";
    // editable returns the state before the call. A value that is not logical leaves it as it was,
    // so the next call still answers false although it switches editing on.
    EXPECT_FALSE(box->editable(Value("yes"))) << "a text changes nothing";
    EXPECT_FALSE(box->editable(Value(true)));
    EXPECT_TRUE(box->isEnabled());
    // The box stands between the two text fields, so Tab from field 0 must reach it and Down from
    // it must reach field 1.
    form.win->kpGetLoop(rt::NewArray({Value(form.fields[0]), Value(box), Value(form.fields[1])}));
    form.start(0);
    form.press(0, key::kTab);
    EXPECT_EQ(rt::GetAppFocus(), Value(box));
    EXPECT_EQ(form.win->oActvGet, Value(box));
    box->keyboard(Value(key::kSpace));
    PumpPending();
    EXPECT_EQ(box->editBuffer(), Value(true));
    // A plain letter is neither posted nor taken as a toggle. Esc is posted, so it is alone in the
    // list.
    box->keyboard(Value('x'));
    box->keyboard(Value(key::kEsc));
    PumpPending();
    EXPECT_EQ(form.posted, std::vector<int>{key::kEsc});
    box->keyboard(Value(key::kDown));
    PumpPending();
    EXPECT_EQ(form.focused(), 1);
    auto panel = std::make_shared<rt::GuiStatic>(Value(form.win->drawingArea), Value(), rt::gui::Point{0, 0},
                                                 rt::gui::Size{200, 20});
    panel->create();
    box->aHelpmsg = rt::NewArray({Value(panel), Value("Tick when active")});
    // "add" has to come first: the caption is still Nil then, whereas the text shown in "edit"
    // would stay and spoil the check.
    for (const char* mode : {"add", "edit"}) {
      form.win->cMode = mode;
      box->setInputFocus();
      EXPECT_EQ(panel->caption.isNil(), std::string(mode) == "add") << "help only in edit mode: " << mode;
    }
    // The box is ticked from the Space above, so a toggle would show as false.
    box->editable(Value(false));
    box->keyboard(Value(key::kSpace));
    PumpPending();
    EXPECT_EQ(box->editBuffer(), Value(true)) << "Space on a box that is not editable does nothing";
    box->destroy();
  });
}

TEST(DataEntryProtocol, MemoTakesEnterAndMovesOnlyByTab) {
  InForm(2, [](Form& form) {
    Variable notes{Value("")};
    DEmleArgs args;
    args.edit.nRow = 5;
    args.edit.nCol = 2;
    args.edit.nRowHt = 3;
    args.edit.nColWd = 20;
    args.edit.oParent = Value(form.win->drawingArea);
    args.edit.lEdit = true;
    args.bDataLink = notes.block();
    args.oDlg = form.win;
    auto memo = kpDEmle(args);
    // Turns Tab off for the window, which is why Enter brings the focus from the text field to the
    // memo.
    form.win->lTabOn = false;
    form.win->kpGetLoop(rt::NewArray({Value(form.fields[0]), Value(memo), Value(form.fields[1])}));
    form.start(0);
    form.fields[0]->keyboard(Value(key::kEnter));
    PumpPending();
    ASSERT_EQ(rt::GetAppFocus(), Value(memo));
    // In a text field these keys move, save or cancel. The memo keeps them for its own editing, so
    // the focus stays and nothing is posted.
    for (int nKey : {key::kEnter, key::kEsc, key::kPgDn, key::kDown}) memo->keyboard(Value(nKey));
    PumpPending();
    EXPECT_EQ(rt::GetAppFocus(), Value(memo));
    EXPECT_TRUE(form.posted.empty()) << "the memo's own keys";
    memo->keyboard(Value(key::kTab));
    PumpPending();
    EXPECT_EQ(form.focused(), 1) << "Tab moves even with lTabOn false";
    memo->destroy();
  });
}

}  // namespace
