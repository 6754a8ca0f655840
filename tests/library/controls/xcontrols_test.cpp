// The free-standing (X) field and check box on a real window whose key
// handler records what they post: keys as tables, Tab by real key events,
// the click validation between X controls, the drop-down list (Esc closes
// it first), the masked field and the clipboard, and their going.

#include <gtest/gtest.h>

#include <QDir>

#include <deque>
#include <functional>

#include "library/controls/imagebutton.h"
#include "library/controls/listbox.h"
#include "library/controls/xcheckbox.h"
#include "library/controls/xget.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/controls/guimenu.h"
#include "runtime/gui/guiclipboard.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::Value;
using namespace rt::gui::testing;
namespace key = rt::gui::key;

// A variable and the get/set block over it.
struct Variable {
  // Blocks made by block() read and write this member in place, so a test sees what a control
  // stored by looking here, as the last field in ConstructionFromTheArguments does.
  Value value;
  // The block captures this, so the Variable must stay at one address for as long as the block may
  // run. Called without arguments it reads; with one it stores args[0] first and returns the new
  // value.
  Value block() {
    return rt::NewBlock([this](rt::ValueList& args) {
      if (!args.empty()) value = args[0];
      return value;
    });
  }
};

// Captures the bool by reference, so a test can change the verdict after the control is built and
// the next call of the block sees it. Pass a named variable that outlives the block's use, not a
// literal, which would dangle.
Value Answer(const bool& answer) {
  return rt::NewBlock([&answer](rt::ValueList&) { return Value(answer); });
}

// What the window received: the key and whether the control came with it.
struct Posted {
  // Compared exactly by the defaulted operator==, which works because key codes are whole numbers
  // carried unchanged in a double.
  double key;
  bool withControl;
  bool operator==(const Posted&) const = default;
};

// A window that records the keyboard events it receives.
class RecordingDialog : public rt::GuiDialog {
 public:
  using GuiDialog::GuiDialog;
  std::vector<Posted> posted;
  // Records before the base class acts on the event, so the entry stands whatever GuiDialog does
  // with the key. A first parameter that is not a number is noted as key 0.
  void handleEvent(int event, const Value& mp1, const Value& mp2) override {
    if (event == rt::gui::event::kKeyboard) posted.push_back({mp1.numOr(0), mp2.isObject()});
    GuiDialog::handleEvent(event, mp1, mp2);
  }
};

// A window holding X controls.
struct XForm {
  // Must be declared before posted: members are initialised in declaration order, and the
  // reference below binds to the vector inside this dialog.
  std::shared_ptr<RecordingDialog> dlg =
      std::make_shared<RecordingDialog>(rt::AppDesktop(), Value(), rt::gui::Point{100, 100}, rt::gui::Size{420, 320});
  std::vector<Posted>& posted = dlg->posted;
  // A deque, because push_back leaves the existing elements where they are. In a vector, a second
  // call of field() could move the first Variable and leave its block with a stale this.
  std::deque<Variable> vars;

  // EXPECT rather than ASSERT, since ASSERT returns from the function and GoogleTest does not
  // allow that in a constructor. A failed create is reported and the test still goes on.
  XForm() { EXPECT_TRUE(dlg->create()); }
  ~XForm() { dlg->destroy(); }

  // Each call adds a Variable of its own, so vars.back() belongs to the latest field only. The
  // arguments come back by value, and callers alter them (bValid, aList, nRow) before handing them
  // to kpXget.
  XgetArgs field(double row, const Value& initial, const char* picture = "") {
    vars.push_back(Variable{initial});
    return {.nRow = row, .nCol = 2, .bDataLink = vars.back().block(), .oParent = Value(dlg->drawingArea),
            .nChars = 12, .oDlg = Value(dlg), .cPicture = picture};
  }
  // Hands nKey to the control as its window's loop would, then runs what it posted.
  void press(rt::gui::Window& control, double nKey) {
    // Goes straight to the control's handler, without a Qt key event. What the control posts waits
    // in the queue, so without the pump posted would still lack it when the test compares.
    control.handleEvent(rt::gui::event::kKeyboard, nKey, {});
    PumpPending();
  }
  void focus(const std::shared_ptr<rt::gui::Window>& control) {
    rt::SetAppFocus(control->self());
    PumpPending();
  }
};

TEST(XField, KeysPostedToTheWindow) {
  struct Case {
    const char* what;
    double key;
    // Runs once the field has the focus, so making valid false here affects the key under test and
    // not the focusing before it.
    std::function<void(kpcXget&, bool& valid)> setup;
    std::vector<Posted> posted;
  };
  auto none = [](kpcXget&, bool&) {};
  // An empty posted list means the key stayed with the field. Esc is expected as {27, false}
  // although valid is false: it skips the validation and arrives without the control. Enter with
  // valid set to false leaves nothing posted, while a valid one arrives as {13, true}. With
  // lKillTab the window gets a pseudo key in place of Tab.
  const Case cases[] = {
      {"Esc, no validation", key::kEsc, [](kpcXget&, bool& v) { v = false; }, {{27, false}}},
      {"Enter valid", key::kEnter, none, {{13, true}}},
      {"PgDn valid", key::kPgDn, none, {{key::kPgDn, true}}},
      {"Up valid", key::kUp, none, {{key::kUp, true}}},
      {"Enter invalid", key::kEnter, [](kpcXget&, bool& v) { v = false; }, {}},
      {"Enter without lEnterOn", key::kEnter, [](kpcXget& f, bool&) { f.lEnterOn = false; }, {}},
      {"Tab redirected", key::kTab, [](kpcXget& f, bool&) { f.lRedirTab = true; }, {{9, true}}},
      {"Tab redirected, invalid", key::kTab, [](kpcXget& f, bool& v) { f.lRedirTab = true, v = false; }, {}},
      {"Tab killed", key::kTab, [](kpcXget& f, bool&) { f.lKillTab = true; }, {{kTabPseudoKey, true}}},
      {"Shift+Tab killed", key::kShiftTab, [](kpcXget& f, bool&) { f.lKillTab = true; },
       {{kShiftTabPseudoKey, true}}},
      {"Esc as a hot key", key::kEsc,
       [](kpcXget& f, bool&) { f.aHotKeys = rt::NewArray({rt::NewArray({27, rt::NewBlock([](rt::ValueList&) { return Value(); })})}); },
       {}},
  };
  RunScenario([&] {
    for (const Case& c : cases) {
      // A new window for each case, so neither recorded keys nor flags such as lKillTab carry over
      // to the next row.
      XForm form;
      bool valid = true;
      XgetArgs args = form.field(1, Value("text"));
      args.bValid = Answer(valid);
      auto field = kpXget(args);
      form.focus(field);
      c.setup(*field, valid);
      form.press(*field, c.key);
      EXPECT_EQ(form.posted, c.posted) << c.what;
      // Posting alone moves no focus: the field keeps it even for keys that reached the window.
      EXPECT_TRUE(field->hasInputFocus()) << c.what;
    }
  });
}

// Pairs are {key, block}. With x, y, x in the array, pressing x must give {1, 3}: the search goes
// on past the first match, in array order, and skips the y pair.
TEST(XField, HotKeysRunEveryMatchingPairAndNothingElse) {
  RunScenario([] {
    XForm form;
    auto field = kpXget(form.field(1, Value("abc")));
    form.focus(field);
    std::vector<int> ran;
    // n is copied because the parameter is gone when the block runs, while ran is shared by
    // reference. The comma discards push_back's void result and makes the block return nil.
    auto note = [&](int n) { return rt::NewBlock([&ran, n](rt::ValueList&) { return ran.push_back(n), Value(); }); };
    field->aHotKeys = rt::NewArray({rt::NewArray({'x', note(1)}), rt::NewArray({'y', note(2)}),
                                    rt::NewArray({'x', note(3)})});
    form.press(*field, 'x');
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_EQ(field->editBuffer().textOr("").find('x'), std::string::npos) << "the key is not typed";
  });
}

TEST(XField, AnImpossibleDateHoldsTheFocusOnEveryLeavingKey) {
  RunScenario([] {
    // rt::Set hands back the former setting, which the last line of the scenario puts back. The
    // checks in between are EXPECTs, so a failure does not return early and leave the format
    // changed for later tests.
    const Value format = rt::Set(rt::set::kDateFormat, Value("dd/mm/yyyy"));
    XForm form;
    auto date = kpXget(form.field(1, Value(rt::Date())));
    // With this flag a valid Tab would be posted to the window, as the key table shows, so an
    // empty posted list says something about Tab too.
    date->lRedirTab = true;
    form.focus(date);
    // The same text goes into the control's edit buffer and into its Get, so the two agree on 31
    // February when a leaving key is checked.
    date->SetEditBuffer("31/02/2009");
    date->Get->setBuffer("31/02/2009");
    for (double k : {double(key::kEnter), double(key::kPgDn), double(key::kUp), double(key::kDown),
                     double(key::kTab), double(key::kShiftTab)})
      form.press(*date, k);
    EXPECT_TRUE(form.posted.empty());
    EXPECT_TRUE(date->hasInputFocus());
    rt::Set(rt::set::kDateFormat, format);
  });
}

TEST(XField, TabTypedMovesTheFocusWhenValidAndHoldsItWhenNot) {
  RunScenario([] {
    XForm form;
    bool valid = false;
    XgetArgs first = form.field(1, Value("one"));
    first.bValid = Answer(valid);
    auto one = kpXget(first);
    auto two = kpXget(form.field(3, Value("two")));
    form.focus(one);
    // A real key event, unlike press(), so the whole way from Qt through the control to the focus
    // change is covered.
    Type(one, Qt::Key_Tab);
    PumpPending();
    EXPECT_TRUE(one->hasInputFocus()) << "an invalid field keeps the focus";
    valid = true;
    Type(one, Qt::Key_Tab);
    EXPECT_TRUE(PumpUntil([&] { return two->hasInputFocus(); }));
    PumpPending();
    EXPECT_EQ(form.dlg->quit, Value(two)) << "the window's quit names the focused X control";
    Type(two, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(PumpUntil([&] { return one->hasInputFocus(); }));
    // Without lRedirTab or lKillTab, moving by Tab and Shift+Tab is settled between the controls
    // and the window's handler sees no key.
    EXPECT_TRUE(form.posted.empty());
  });
}

TEST(XField, AClickOnAnotherXControlFirstValidatesTheFocusedOne) {
  RunScenario([] {
    XForm form;
    bool valid = false, when = true;
    XgetArgs first = form.field(1, Value("one"));
    first.bValid = Answer(valid);
    auto one = kpXget(first);
    XgetArgs second = form.field(3, Value("two"));
    second.bWhen = Answer(when);
    auto two = kpXget(second);
    form.focus(one);
    two->handleEvent(rt::gui::event::kLbDown, rt::NewArray({5, 5}), {});
    PumpPending();
    EXPECT_TRUE(one->hasInputFocus()) << "the focused field is invalid";
    // The two conditions are refused one at a time: first bValid of the field being left, now
    // bWhen of the field clicked. Only when both answer true does the third click move the focus.
    valid = true, when = false;
    two->handleEvent(rt::gui::event::kLbDown, rt::NewArray({5, 5}), {});
    PumpPending();
    EXPECT_TRUE(one->hasInputFocus()) << "the clicked field's when block refuses";
    when = true;
    two->handleEvent(rt::gui::event::kLbDown, rt::NewArray({5, 5}), {});
    EXPECT_TRUE(PumpUntil([&] { return two->hasInputFocus(); }));
    PumpPending();
    EXPECT_FALSE(two->lFromMse) << "used by the focus-in";
  });
}

// Item numbers matter to the tests below: apricot is item 2. The row is 1 unless the caller
// changes nRow afterwards.
XgetArgs WithList(XForm& form, const Value& initial) {
  XgetArgs args = form.field(1, initial);
  args.aList = rt::NewArray({"Apple", "apricot", "Banana"});
  return args;
}

TEST(XField, EscClosesAnOpenListFirstAndOnlyTheSecondReachesTheWindow) {
  RunScenario([] {
    XForm form;
    // Twelve blanks fill all twelve characters of the field and still count as empty, which is
    // what makes the list open on focus.
    XgetArgs args = WithList(form, Value("            "));
    auto field = kpXget(args);
    auto list = field->oListBox.as<kpcListBox>();
    ASSERT_TRUE(list);
    form.focus(field);
    EXPECT_TRUE(PumpUntil([&] { return list->hasInputFocus(); })) << "an empty field opens its list";
    EXPECT_TRUE(field->lListVisible);
    Type(list, Qt::Key_Escape);
    EXPECT_TRUE(PumpUntil([&] { return field->hasInputFocus(); }));
    // Lets a wrongly posted Esc arrive before posted is checked; otherwise the empty list could
    // merely mean that the event was still queued.
    PumpPending();
    EXPECT_FALSE(field->lListVisible);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(form.posted.empty()) << "the first Esc only closes the list";
    Type(field, Qt::Key_Escape);
    EXPECT_TRUE(PumpUntil([&] { return !form.posted.empty(); }));
    EXPECT_EQ(form.posted, (std::vector<Posted>{{27, false}}));
  });
}

TEST(XField, TheListsChoiceFillsTheFieldAndEnterGoesOn) {
  RunScenario([] {
    XForm form;
    auto field = kpXget(WithList(form, Value("            ")));
    auto list = field->oListBox.as<kpcListBox>();
    form.focus(field);
    EXPECT_TRUE(PumpUntil([&] { return list->hasInputFocus(); }));
    // One step down from the first item reaches apricot, and Return on the list both fills the
    // field and goes on as the field's own Enter, hence one {13, true}.
    Type(list, Qt::Key_Down);
    Type(list, Qt::Key_Return);
    EXPECT_TRUE(PumpUntil([&] { return !form.posted.empty(); }));
    EXPECT_EQ(rt::AllTrim(field->editBuffer().textOr("")), "apricot");
    EXPECT_EQ(form.posted, (std::vector<Posted>{{13, true}})) << "Enter is validated and posted";
    EXPECT_TRUE(field->changed()) << "the choice keeps cOriginal";

    field->lEnterOn = false;
    field->keyboard(Value(327720));  // Alt+Down
    EXPECT_TRUE(PumpUntil([&] { return list->hasInputFocus(); }));
    EXPECT_EQ(list->editBuffer().array()->get(1), Value(2)) << "opened on the item the text begins";
    // Sent to the field although the list has the focus; the field deals with its open list
    // itself. The count of 1 below is the Enter posted earlier, so this one added nothing.
    field->keyboard(Value(key::kEnter));
    PumpPending();
    EXPECT_EQ(form.posted.size(), 1u) << "without lEnterOn Enter takes the item and acts as Tab";

    field->keyboard(Value(327720));
    EXPECT_TRUE(PumpUntil([&] { return list->hasInputFocus(); }));
    field->lEnterOn = true;
    field->keyboard(Value(key::kPgDn));
    PumpPending();
    EXPECT_FALSE(field->lListVisible);
    EXPECT_EQ(form.posted.back(), (Posted{double(key::kPgDn), true})) << "PgDn closes the list and goes on";
  });
}

TEST(XField, TypeAheadInTheListWritesTheItemsLetters) {
  RunScenario([] {
    XForm form;
    XgetArgs args = WithList(form, Value("            "));
    args.lIseek = true;
    auto field = kpXget(args);
    auto list = field->oListBox.as<kpcListBox>();
    form.focus(field);
    EXPECT_TRUE(PumpUntil([&] { return list->hasInputFocus(); }));
    // The third letter decides: apr begins apricot, whereas Apple goes on with another p. The
    // field then holds the three letters typed, not the whole item, while the list stands on item
    // 2.
    TypeText(list, "apr");
    EXPECT_TRUE(PumpUntil([&] { return rt::AllTrim(field->editBuffer().textOr("")) == "apr"; }));
    EXPECT_EQ(list->editBuffer().array()->get(1), Value(2));
    Type(list, Qt::Key_Escape);
    EXPECT_TRUE(PumpUntil([&] { return field->hasInputFocus(); }));
    EXPECT_TRUE(rt::Empty(field->editBuffer())) << "Esc empties a field whose list opened by itself";
  });
}

TEST(XField, AMaskedFieldGivesNothingToTheClipboard) {
  RunScenario([] {
    XForm form;
    auto field = kpXget(form.field(1, Value("secret      ")));
    // Set after construction, so configure() has to apply it and setData() then has to refill the
    // edit buffer, in that order.
    field->unreadable = true;
    field->configure();
    field->setData();
    form.focus(field);
    // A known text to start from: had Ctrl+C or Ctrl+X put anything on the clipboard, marks or
    // plain text, the comparison below would no longer find it.
    rt::GuiClipboard().setBuffer("before");
    Type(field, Qt::Key_A, Qt::ControlModifier);
    Type(field, Qt::Key_C, Qt::ControlModifier);
    Type(field, Qt::Key_X, Qt::ControlModifier);
    PumpPending();
    EXPECT_EQ(rt::GuiClipboard().getBuffer(), Value("before"));
    // The Get keeps the real text with its six trailing blanks, while the edit buffer holds what
    // is displayed. Checking the Get shows that the value itself survived Ctrl+X.
    EXPECT_EQ(field->Get->buffer(), "secret      ") << "Ctrl+X cut nothing";
    EXPECT_EQ(field->editBuffer().textOr("").find(' '), std::string::npos) << "no marks for trailing blanks";
    field->kpPopGetMenu();
    auto menu = field->oPopMenu.as<rt::GuiMenu>();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->isItemEnabled(3)) << "Cut";
    EXPECT_FALSE(menu->isItemEnabled(4)) << "Copy";
  });
}

TEST(XField, ConstructionFromTheArguments) {
  RunScenario([] {
    XForm form;
    XgetArgs three = WithList(form, Value("x"));
    auto small = kpXget(three);
    auto smallList = small->oListBox.as<kpcListBox>();
    XgetArgs twenty = form.field(6, Value("x"));
    rt::ArrayPtr items = rt::NewArray();
    for (int i = 0; i < 20; ++i) items->items.push_back("item" + std::to_string(i));
    twenty.aList = items, twenty.lAdjHt = false;
    auto big = kpXget(twenty);
    auto bigList = big->oListBox.as<kpcListBox>();
    EXPECT_FALSE(smallList->vertScroll);
    EXPECT_TRUE(bigList->vertScroll);
    EXPECT_EQ(bigList->currentSize().h, 200) << "ten rows";
    // The list is 2 pixels wider than the field: 16 less, the same as the button's side checked
    // below, and 18 more, which is 1.8 columns of 10 pixels.
    EXPECT_EQ(bigList->currentSize().w, big->currentSize().w - 16 + 18) << "1.8 columns wider";
    auto button = small->oBttn.as<rt::gui::Window>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->currentSize(), (rt::gui::Size{16, 16}));

    XgetArgs colours = form.field(9, Value(12.5), "999.99");
    // A nil entry is filled in with 16777216 and the given 255 stays. The one-element array on the
    // next line comes out as the pair 16777216, -47, without its 255.
    colours.aActvClr = rt::NewArray({Value(), 255});
    colours.aHiLiteClr = rt::NewArray({255});
    auto number = kpXget(colours);
    EXPECT_EQ(number->aActvClr.array()->items, (std::vector<Value>{16777216, 255}));
    EXPECT_EQ(number->aHiLiteClr.array()->items, (std::vector<Value>{16777216, -47}));
    EXPECT_EQ(number->align, rt::GuiSle::kRight);
    EXPECT_EQ(number->type(), 'N');
    number->Get->setBuffer(" 42.00");
    EXPECT_EQ(number->getData(), Value(42.0));
    // vars.back() is still the number's variable here. The check has to stay ahead of the next
    // form.field() call, which adds another one.
    EXPECT_EQ(form.vars.back().value, Value(42.0)) << "getData writes through the data link";

    small->setData(Value("Banana"), Value("listbox"));
    EXPECT_EQ(small->editor->cOriginal.substr(0, 1), "x") << "the list's text keeps cOriginal";
    // Disabling and hiding the field must carry over to its drop-down button, a separate window
    // that would otherwise stay usable beside it.
    EXPECT_TRUE(small->disable());
    EXPECT_FALSE(button->isEnabled());
    small->hide();
    EXPECT_FALSE(button->isVisible());

    XgetArgs noLink = form.field(12, Value("x"));
    noLink.bDataLink = Value();
    // Without a data link kpXget still returns an object, and the failure shows only in its
    // status, so callers have to ask for it.
    EXPECT_EQ(kpXget(noLink)->status(), rt::gui::kNotCreated);
  });
}

TEST(XCheckBox, KeysAsATable) {
  struct Case {
    const char* what;
    double key;
    std::function<void(kpcXchk&, bool& valid)> setup;
    std::vector<Posted> posted;
    bool marked;  // the mark after the key (it starts off)
  };
  auto none = [](kpcXchk&, bool&) {};
  const Case cases[] = {
      {"Space toggles", key::kSpace, none, {}, true},
      {"a letter is swallowed", 'a', none, {}, false},
      {"Right is swallowed", key::kRight, none, {}, false},
      {"Esc, no validation", key::kEsc, [](kpcXchk&, bool& v) { v = false; }, {{27, false}}, false},
      {"Enter valid", key::kEnter, none, {{13, true}}, false},
      {"Enter invalid", key::kEnter, [](kpcXchk&, bool& v) { v = false; }, {}, false},
      {"Enter without lEnterOn", key::kEnter, [](kpcXchk& b, bool&) { b.lEnterOn = false; }, {}, false},
      {"Tab redirected", key::kTab, [](kpcXchk& b, bool&) { b.lRedirTab = true; }, {{9, true}}, false},
      {"Tab killed", key::kTab, [](kpcXchk& b, bool&) { b.lKillTab = true; }, {{kTabPseudoKey, true}}, false},
      {"Space as a hot key", key::kSpace,
       [](kpcXchk& b, bool&) { b.aHotKeys = rt::NewArray({rt::NewArray({32, rt::NewBlock([](rt::ValueList&) { return Value(); })})}); },
       {}, false},
  };
  RunScenario([&] {
    for (const Case& c : cases) {
      XForm form;
      bool valid = true;
      auto box = kpXchk({.nRow = 1, .nCol = 2, .cCaption = "Box", .oParent = Value(form.dlg->drawingArea),
                         .oDlg = Value(form.dlg), .bValid = Answer(valid)});
      // Gives the box a definite off state, since no data link is passed here; the marked column
      // counts from it.
      box->setData(false);
      form.focus(box);
      c.setup(*box, valid);
      form.press(*box, c.key);
      // Where marked is false the condition holds at once and waits for nothing. That is enough
      // because press() has already run the queue, so a wrong toggle would show.
      EXPECT_TRUE(PumpUntil([&] { return box->editBuffer() == Value(c.marked); })) << c.what;
      EXPECT_EQ(form.posted, c.posted) << c.what;
      EXPECT_TRUE(box->hasInputFocus()) << c.what;
    }
  });
}

TEST(XCheckBox, FocusAndClicks) {
  RunScenario([] {
    XForm form;
    bool valid = false;
    XgetArgs args = form.field(1, Value("one"));
    args.bValid = Answer(valid);
    auto field = kpXget(args);
    auto box = kpXchk({.nRow = 3, .nCol = 2, .cCaption = "Box", .oParent = Value(form.dlg->drawingArea),
                       .oDlg = Value(form.dlg)});
    box->setData(false);
    // Differs from the first box in lWhenOff = false, so a click on it must pass the focused
    // field's validation first.
    auto second = kpXchk({.nRow = 5, .nCol = 2, .cCaption = "Other", .oParent = Value(form.dlg->drawingArea),
                          .oDlg = Value(form.dlg), .lWhenOff = false});
    // Worked out from the width in pixels at 10 to a column: a box 80 pixels wide would give 80 /
    // 10 + 1 = 9.
    EXPECT_EQ(box->aRCC.array()->get(3), Value(box->currentSize().w / 10.0 + 1)) << "from the width it took";
    form.focus(field);

    box->handleEvent(rt::gui::event::kLbDown, rt::NewArray({4, 4}), {});
    box->handleEvent(rt::gui::event::kLbUp, rt::NewArray({4, 4}), {});
    EXPECT_TRUE(PumpUntil([&] { return box->editBuffer() == Value(true); }))
        << "lWhenOff: the click goes to the box though the field is invalid";

    form.focus(field);
    second->handleEvent(rt::gui::event::kLbDown, rt::NewArray({4, 4}), {});
    PumpPending();
    EXPECT_TRUE(field->hasInputFocus()) << "without lWhenOff the invalid field takes the focus back";
    valid = true;
    second->handleEvent(rt::gui::event::kLbDown, rt::NewArray({4, 4}), {});
    EXPECT_TRUE(PumpUntil([&] { return second->hasInputFocus(); }));
    EXPECT_EQ(second->editBuffer(), Value(false)) << "the click only moved the focus";

    form.focus(field);
    // Returns the state before the call, hence true while switching it off. The next two calls
    // return false: one is given a string and ignores it, the other only asks.
    EXPECT_TRUE(box->editable(Value(false)));
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(box->editable(Value("yes"))) << "anything but a logical changes nothing";
    EXPECT_FALSE(box->editable());
    EXPECT_TRUE(box->ReceiveFocus(0)) << "a box that is not editable answers true";
    box->keyboard(Value(key::kSpace));
    PumpPending();
    EXPECT_TRUE(field->hasInputFocus()) << "its keys give the focus back to the focused X control";
  });
}

TEST(XControls, ComeAndGoWithNothingLeftOver) {
  RunScenario([] {
    XForm form;
    // Weak pointers watch the windows without keeping them alive. The inner block drops the test's
    // own shared pointers, so anything not expired afterwards is held by the form, its dialog or
    // the event queue.
    std::vector<std::weak_ptr<rt::gui::Window>> made;
    {
      auto field = kpXget(WithList(form, Value("x")));
      auto box = kpXchk({.nRow = 3, .nCol = 2, .oParent = Value(form.dlg->drawingArea), .oDlg = Value(form.dlg)});
      form.focus(field);
      // Moves the focus on to the box, so it is destroyed while it is the focused X control and
      // the window's quit has a reference to let go of.
      form.focus(box);
      made = {field, box, field->oListBox.as<rt::gui::Window>(), field->oBttn.as<rt::gui::Window>()};
      field->destroy();
      box->destroy();
    }
    PumpPending();
    for (auto& w : made) EXPECT_TRUE(w.expired());
    EXPECT_TRUE(form.dlg->quit.isNil()) << "the window forgets its focused X control";
    EXPECT_EQ(form.dlg->drawingArea->children().array()->size(), 0u);
  });
}

}  // namespace

namespace {

TEST(XControls, SampleWindowPicture) {
  RunScenario([] {
    XForm form;
    const Value p(form.dlg->drawingArea);
    kpXget(form.field(1, Value("Free-standing")));
    XgetArgs masked = form.field(2.5, Value("secret      "));
    auto password = kpXget(masked);
    password->unreadable = true;
    password->configure();
    password->setData();
    XgetArgs listed = WithList(form, Value("apricot     "));
    // WithList places its field in row 1, which the first field already takes.
    listed.nRow = 6;
    auto chooser = kpXget(listed);
    auto box = kpXchk({.nRow = 4, .nCol = 2, .cCaption = "Check box", .oParent = p, .oDlg = Value(form.dlg)});
    box->setData(true);
    kpListBox({.nRow = 1, .nCol = 20, .aArray = rt::NewArray({"Apple", "apricot", "Banana", "Cherry"}),
               .oParent = p, .lWrap = true})
        ->setData(Value(2), true);
    kpITbttn({.nRow = 8, .nCol = 20, .oParent = p, .nRowHt = 2, .nColWd = 8,
              .bAction = rt::NewBlock([](rt::ValueList&) { return Value(); }), .cCaption = "Raised",
              .aMenuBtn = rt::NewArray({rt::NewArray()})});
    auto flat = kpITbttn({.nRow = 8, .nCol = 31, .oParent = p, .nRowHt = 2, .nColWd = 8,
                          .bAction = rt::NewBlock([](rt::ValueList&) { return Value(); }), .cCaption = "F1",
                          .lFlat = true});
    flat->Switch({5, 5});  // the pointer rests on it
    form.focus(chooser);
    // The field holds text, so focusing it does not open the list as it would for an empty one;
    // the key has to ask for it.
    chooser->keyboard(Value(327720));  // Alt+Down: the list drops down
    PumpPending();
    const QString png = QDir::current().absoluteFilePath("library_free_standing_controls.png");
    // Qt widgets may be touched only on the GUI thread, so the grab runs there. The test checks
    // that the picture was written, not what it shows.
    EXPECT_TRUE(rt::gui::CallOnQt([&] { return form.dlg->widget()->grab().save(png); }));
    flat->flatten();
  });
}

}  // namespace
