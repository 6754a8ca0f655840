// The factories and basic controls on real windows, offscreen: where each
// control lands, how the push button acts on queued events, the tooltip
// protocol, and a sample window holding every control.

#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

#include "library/controls/bitmapfunctions.h"
#include "library/controls/comboboxfactory.h"
#include "library/controls/compositedecorations.h"
#include "library/controls/picturestatics.h"
#include "library/controls/decorationstatics.h"
#include "library/controls/multilineedit.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/spinbutton.h"
#include "library/controls/scrollarea.h"
#include "library/controls/statusbar.h"
#include "library/controls/tabpages.h"
#include "library/controls/textstatics.h"
#include "library/controls/toggleboxes.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/controls/guitabpage.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::gui::Point;
using rt::gui::Size;

// Title and border are set before create(), so the window is made with them. A failed create() is
// reported but does not stop the helper, and the dialog is returned regardless. The caller ends
// its scenario with destroy() on the result.
rt::GuiDialogPtr MakeDialog(Size size) {
  auto dialog = std::make_shared<rt::GuiDialog>(rt::AppDesktop(), rt::Value(), Point{40, 40}, size);
  dialog->border = rt::GuiDialog::kBorderDialog;
  dialog->title = "Controls";
  EXPECT_TRUE(dialog->create());
  return dialog;
}

// A parent of exactly `size` pixels inside a dialog, so that worked examples
// of a given parent height can be checked.
rt::GuiStaticPtr MakeParent(const rt::GuiDialogPtr& dialog, Size size) {
  // The drawing area serves as the parent, so the dialog must already be created. The static sits
  // at the area's origin with the asked size, which makes the heights in the tests plain numbers:
  // in a 400-pixel parent, row 3 starts 40 pixels below the top, whatever size the dialog itself
  // has.
  auto parent = std::make_shared<rt::GuiStatic>(rt::Value(dialog->drawingArea), rt::Value(),
                                                Point{0, 0}, size);
  EXPECT_TRUE(parent->create());
  return parent;
}

// Restores the running thread's coordinate mode when the test ends.
class CoordsMode {
 public:
  // kpSetCoords hands back the mode it replaces, and that value is kept for the destructor.
  // Because the restore runs at scope end, an early return from the scope cannot leave pixel mode
  // on for the tests that follow. Scopes that nest must unwind in reverse order, which block
  // scoping gives.
  explicit CoordsMode(const char* mode) : previous_(kpSetCoords(mode)) {}
  ~CoordsMode() { kpSetCoords(previous_); }

 private:
  rt::Value previous_;
};

// One expected placement. `what` labels a failure, and the shared pointer keeps the control alive
// until the checks are over. `pos` is the lower-left corner counted from the parent's lower-left
// corner, so a larger y lies higher up.
struct Placed {
  const char* what;
  std::shared_ptr<rt::gui::Window> control;
  Point pos;
  Size size;
};

// The caller's list is built in full before the loop starts, so the controls it makes all exist
// when the first one is checked. A null control would crash the getters below, hence the ASSERT:
// it leaves this function, skipping the remaining cases, while the calling test carries on.
void ExpectPlaced(const std::vector<Placed>& cases) {
  for (const Placed& c : cases) {
    ASSERT_TRUE(c.control) << c.what;
    EXPECT_EQ(c.control->status(), rt::gui::kCreated) << c.what;
    EXPECT_EQ(c.control->currentPos(), c.pos) << c.what;
    EXPECT_EQ(c.control->currentSize(), c.size) << c.what;
  }
}

TEST(BasicControls, FactoriesPlaceOnTheGrid) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({520, 460});
    auto p400 = MakeParent(dialog, {400, 400});
    rt::Value h400(p400);
    PshBtnArgs tall{.nRow = 3, .nCol = 2, .nColWd = 10, .oParent = h400, .xCap = "OK",
                    .nBtnHt = 34};
    // A column is 10 pixels wide and a row 20 high, both counted from 1 at the top left, while y
    // runs up from the bottom. Row 3, column 5 in 400 pixels gives x = (5 - 1) x 10 = 40 and y =
    // 400 - 3 x 20 = 340. The text block at row 5 with 2 rows ends at 400 - (4 + 2) x 20 = 280.
    // The line hangs just under the top of its row: 400 - 40 - 2 = 358. The button does likewise
    // with its own height: 400 - 40 - 34 = 326.
    ExpectPlaced({
        {"label 12 columns", kpSay(3, 5, "Name", h400, 12), {40, 340}, {120, 20}},
        {"recessed line", kpLine(3, 1, 20, h400), {0, 358}, {200, 2}},
        {"group box", kpGbox(2, 2, 5, 30, h400, "Group"), {10, 280}, {300, 105}},
        {"raised box", kpStat(2, 3, 4, 10, h400, "raised"), {20, 300}, {100, 80}},
        {"text block", kpMSay(5, 1, 2, 20, "Two rows of text", h400), {0, 280}, {200, 40}},
        {"button 34 px high", kpPshBtn(tall), {10, 326}, {100, 34}},
    });
    auto p200 = MakeParent(dialog, {400, 200});
    rt::Value h200(p200);
    // Without aSize the box is placed 3 pixels above the bottom of its row: 200 - 2 x 20 = 160,
    // then 163. With aSize it stands on the row's bottom at 160 and keeps the given size.
    auto autosized = kpRadChk({.nRow = 2, .nCol = 3, .cStyle = "cb", .cCaption = "Top", .oParent = h200});
    auto sized = kpRadChk({.nRow = 2, .nCol = 3, .cStyle = "rb", .oParent = h200,
                           .aSize = rt::NewArray({80, 16})});
    EXPECT_EQ(autosized.as<rt::gui::Window>()->currentPos(), (Point{20, 163}));
    EXPECT_EQ(sized.as<rt::gui::Window>()->currentPos(), (Point{20, 160}));
    EXPECT_EQ(sized.as<rt::gui::Window>()->currentSize(), (Size{80, 16}));
    // kpRadChk returns the box placed but not yet created, so its position can be read here
    // although it has no window. A caller that forgets create() gets a box that never shows.
    EXPECT_EQ(autosized.as<rt::gui::Window>()->status(), rt::gui::kNotCreated)
        << "the caller realises the box";
    auto p140 = MakeParent(dialog, {200, 140});
    // Fractional rows are accepted. Row 1.35 begins 0.35 x 20 = 7 pixels below the top, and 140 -
    // 7 - 32 = 101 is the expected lower edge.
    EXPECT_EQ(kpSysIcon(1.35, 3, 1, rt::Value(p140))->currentPos(), (Point{20, 101}));
    dialog->destroy();
  });
}

TEST(BasicControls, PixelModesPlaceByPixels) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({520, 460});
    rt::Value parent(MakeParent(dialog, {400, 400}));
    {
      CoordsMode px("PX");
      ExpectPlaced({
          {"px: top-left 60 below the top", kpSay(40, 60, "x", parent, 50), {40, 320}, {50, 20}},
          {"px, lOvdPx: row 4, column 6", kpSay(4, 6, "x", parent, 5, {}, {}, {}, {}, {}, true),
           {50, 320}, {50, 20}},
          {"px line", kpLine(40, 60, 100, parent), {40, 338}, {100, 2}},
      });
    }
    {
      // Here the second number is y itself, counted up from the parent's bottom, so a control's
      // height has no part in its position: the 20, 30 and 34 pixel high controls share the corner
      // 40, 60.
      CoordsMode llpx("llpx");
      PshBtnArgs button{.nRow = 40, .nCol = 60, .nColWd = 80, .oParent = parent, .xCap = "B",
                        .nBtnHt = 34};
      ExpectPlaced({
          {"llpx: lower-left at 40, 60", kpSay(40, 60, "x", parent, 50), {40, 60}, {50, 20}},
          {"llpx box", kpStat(40, 60, 30, 100, parent), {40, 60}, {100, 30}},
          {"llpx button", kpPshBtn(button), {40, 60}, {80, 34}},
      });
    }
    dialog->destroy();
  });
}

TEST(BasicControls, TextAlignment) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({300, 200});
    rt::Value parent(dialog->drawingArea);
    const int v = rt::GuiStatic::kVCenter, w = rt::GuiStatic::kWordBreak;
    struct Case {
      rt::Value just;
      int say, msay;
    };
    // The same word can end differently in the two factories, because their fallbacks differ. Nil,
    // an empty string and an unknown word such as "xyz" give 2 for kpSay but 1 for kpMSay. Words
    // are matched without regard to case, as "Right" shows. The vertical or word-break flag is
    // added on top whatever the word.
    const Case cases[] = {{rt::Value(), 2 + v, 1 + w}, {"center", 1 + v, 1 + w},
                          {"left", 0 + v, 0 + w},      {"", 2 + v, 1 + w},
                          {"Right", 2 + v, 2 + w},     {"xyz", 2 + v, 1 + w}};
    for (const Case& c : cases) {
      EXPECT_EQ(kpSay(1, 1, "a", parent, 3, c.just)->options, c.say) << c.just.textOr("NIL");
      EXPECT_EQ(kpMSay(1, 1, 1, 3, "a", parent, c.just)->options, c.msay) << c.just.textOr("NIL");
    }
    auto label = kpSay(1, 1, "Width", parent);
    // The text width can be fractional, so the 2 pixels are added first and the sum is rounded
    // once. Rounding the width before adding could not be told apart here, but the measuring font
    // must be the one named, or the widths disagree.
    EXPECT_EQ(label->currentSize().w, std::lround(kpTxtWd("Width", "10.Tessel Crt") + 2))
        << "a label without a width is 2 pixels wider than its text";
    dialog->destroy();
  });
}

TEST(BasicControls, BoxTypeWords) {
  // Case does not matter, but a longer word is not cut down to a known one: RAISEDRECT gives 14
  // while RAISEDRECTANGLE falls back to 12, as do blanks, XRAISED and HALFTONE. RECESSEDLINE still
  // yields 13, the same code as recessedbox.
  const std::pair<const char*, int> cases[] = {
      {" ", 12},          {"", 12},           {"raised", 12},        {"recessedbox", 13},
      {"RAISEDRECT", 14}, {"recessedrect", 15}, {"RAISEDRECTANGLE", 12}, {"XRAISED", 12},
      {"RAISEDLINE", 12}, {"RECESSEDLINE", 13}, {"FGNDRECT", 6},     {"bgndframe", 9},
      {"HALFTONE", 12},   {"halftoneframe", 11}, {"BGNDRECT", 7},    {"FGNDFRAME", 8}};
  for (auto [word, code] : cases) EXPECT_EQ(BoxTypeCode(word), code) << word;
}

TEST(BasicControls, LineAndBoxKinds) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({300, 200});
    rt::Value parent(dialog->drawingArea);
    // Unlike the box words, the line's word is case-sensitive: "raised" is the one spelling here
    // that gives a raised line, and "RAISED" ends up recessed like a line with no word.
    EXPECT_EQ(kpLine(1, 1, 5, parent, "raised")->type, rt::GuiStatic::kRaisedLine);
    EXPECT_EQ(kpLine(1, 1, 5, parent, "RAISED")->type, rt::GuiStatic::kRecessedLine);
    EXPECT_EQ(kpLine(1, 1, 5, parent)->type, rt::GuiStatic::kRecessedLine);
    EXPECT_FALSE(kpLine(1, 1, 5, parent, {}, {}, false)->isVisible());
    EXPECT_TRUE(kpGbox(1, 1, 2, 5, parent)->caption.isNil());
    // An unknown or empty style yields nil instead of some default box, so a caller must test the
    // result before using it. Known styles are matched without regard to case: "3s" gives the
    // three-state box.
    EXPECT_TRUE(kpRadChk({.nRow = 1, .nCol = 1, .cStyle = "X", .oParent = parent}).isNil());
    EXPECT_TRUE(kpRadChk({.nRow = 1, .nCol = 1, .cStyle = "", .oParent = parent}).isNil());
    EXPECT_TRUE(kpRadChk({.nRow = 1, .nCol = 1, .cStyle = "3s", .oParent = parent}).as<kpc3State>());
    dialog->destroy();
  });
}

TEST(BasicControls, MultiLineCaptions) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({300, 200});
    rt::Value parent(dialog->drawingArea);
    auto make = [&](const rt::Value& caption) {
      return kpPshBtn({.nRow = 1, .nCol = 1, .nColWd = 10, .oParent = parent, .xCap = caption});
    };
    // Blanks before a line: enough to centre it in the 96 pixels inside the border.
    auto padding = [](const std::string& line) {
      const double spaceWd = kpTxtWd(" ", "8.MS Sans Serif") + 0.15;
      return std::string(std::max(0, int((96 - kpTxtWd(line, "8.MS Sans Serif")) / 2 / spaceWd)), ' ');
    };
    // The semicolon separates the lines. The resulting caption holds no line-break character: each
    // piece is padded on both sides with blanks and the pieces are joined, and then blanks at the
    // very end are trimmed. Changing the padding formula in the control therefore changes the text
    // compared here.
    auto two = make("Print;all");
    EXPECT_TRUE(two->lMultiCap);
    EXPECT_TRUE(two->multiLine);
    EXPECT_EQ(two->caption, rt::Value(padding("Print") + "Print" + padding("Print") + padding("all") + "all"))
        << "the last line's trailing blanks are trimmed";
    auto marked = make("~Print;all");
    // The blanks before the mark number the same as for "Print" without it, so the ~ must be left
    // out when the line is measured. Counting it would shift the text to the left.
    EXPECT_EQ(marked->caption.text().find('~'), padding("Print").size()) << "a ~ takes no room";
    // One trailing semicolon is enough to choose the multi-line form, even though nothing follows
    // it. The empty second piece adds nothing to the caption once the end is trimmed.
    auto oneWord = make("Close;");
    EXPECT_TRUE(oneWord->multiLine);
    EXPECT_EQ(oneWord->caption, rt::Value(padding("Close") + "Close"));
    auto wide = make("A caption far wider than the button;x");
    // With a start position of 0, rfind can match at index 0 alone, which makes this a "begins
    // with" check: no blank may come before the text.
    EXPECT_EQ(wide->caption.text().rfind("A caption", 0), 0u) << "no blanks around a piece too wide";
    EXPECT_TRUE(wide->lMultiCap);
    auto plain = make("~Print");
    EXPECT_FALSE(plain->lMultiCap);
    EXPECT_EQ(plain->caption, rt::Value("~Print"));
    // A nil caption is replaced by one blank, whereas a number is kept as a number and not turned
    // into text.
    EXPECT_EQ(make({})->caption, rt::Value(" "));
    EXPECT_EQ(make(7)->caption, rt::Value(7));
    dialog->destroy();
  });
}

// Counts the events waiting in the running thread's queue by kind, leaving them fetched.
struct Waiting {
  int keys = 0, user = 0;
};
Waiting DrainQueue() {
  Waiting seen;
  rt::Value mp1, mp2, target;
  // A zero event ends the loop. Events are taken off the queue and counted but not handed to their
  // targets, so a second call straight afterwards starts from an emptied queue. Kinds other than
  // keyboard and user are swallowed uncounted.
  while (int event = rt::AppEvent(mp1, mp2, target, 0)) {
    if (event == rt::gui::event::kKeyboard) ++seen.keys;
    if (event == rt::gui::event::kUser) ++seen.user;
  }
  return seen;
}

TEST(BasicControls, ActivationDropsOnlyTheWaitingInput) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({300, 200});
    int acted = 0;
    rt::Value actedWith;
    // The block's third argument, index 2, is the button that was pressed. The counters are
    // captured by reference, so they must live for as long as the button can still run its block.
    auto button = kpPshBtn({.nRow = 1, .nCol = 1, .nColWd = 10,
                            .oParent = rt::Value(dialog->drawingArea), .xCap = "Go",
                            .bAct = rt::NewBlock([&](rt::ValueList& args) {
                              ++acted;
                              actedWith = args.at(2);
                              return rt::Value();
                            })});
    // Whatever setting up the window has left pending is pumped first, so the counts further down
    // come from the four events queued next.
    rt::gui::testing::PumpPending();
    rt::gui::testing::Type(button, Qt::Key_A);  // type-ahead: the user's input
    rt::gui::testing::Type(button, Qt::Key_B);
    rt::PostAppEvent(rt::gui::event::kKeyboard, 27, {}, rt::Value(dialog));  // a key the program posted
    rt::PostAppEvent(rt::gui::event::kUser, 1, {}, rt::Value(dialog));

    // Passed straight to the handler, this Enter does not go through the queue. Running the action
    // discards the waiting typed keys A and B, so a double press cannot leak into what the action
    // opens, while the posted key 27 and the user event must survive because the program itself
    // sent them.
    button->handleEvent(rt::gui::event::kKeyboard, 13, {});
    EXPECT_EQ(acted, 1) << "Enter runs the action once";
    EXPECT_EQ(actedWith.as<kpcPshBtn>(), button);
    Waiting left = DrainQueue();
    EXPECT_EQ(left.keys, 1) << "only the posted key is left";
    EXPECT_EQ(left.user, 1);

    // kActivate is the second way into the same action and takes the count from 1 to 2. With the
    // block set to nil the event is still handled without error, and the count stays at 2.
    button->handleEvent(rt::gui::event::kActivate, {}, {});
    EXPECT_EQ(acted, 2);
    button->onActivate = rt::Value();
    button->handleEvent(rt::gui::event::kActivate, {}, {});
    EXPECT_EQ(acted, 2) << "no block: nothing runs";
    dialog->destroy();
  });
}

TEST(BasicControls, TcButtonTakesSpaceAndHandsOtherKeysToItsBlock) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({300, 200});
    int acted = 0;
    std::vector<int> keys;
    auto button = kpPshBtnTC({.nRow = 1, .nCol = 1, .nColWd = 10,
                              .oParent = rt::Value(dialog->drawingArea),
                              .bAct = rt::NewBlock([&](rt::ValueList&) { return ++acted, rt::Value(); })});
    // With no onKeyboard block set, the three keys give two actions: space and Enter press the
    // button, and the tab key, 9, is left without effect.
    for (int key : {32, 13, 9}) button->handleEvent(rt::gui::event::kKeyboard, key, {});
    EXPECT_EQ(acted, 2);
    button->onKeyboard = rt::NewBlock([&](rt::ValueList& args) {
      keys.push_back(args.at(0).intOr(0));
      return rt::Value();
    });
    // The same key 9 now reaches the block, with the key code as its first argument. Comparing the
    // whole vector also proves that it is delivered once.
    button->handleEvent(rt::gui::event::kKeyboard, 9, {});
    EXPECT_EQ(keys, std::vector<int>{9});
    dialog->destroy();
  });
}

TEST(BasicControls, TooltipProtocolTakesAndReleasesTheCapture) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({300, 200});
    rt::Value parent(dialog->drawingArea);
    auto button = kpPshBtn({.nRow = 1, .nCol = 1, .nColWd = 10, .oParent = parent});
    // The button is 10 columns by one row, 100 x 20 pixels. Its tip area includes both edges, so
    // 0, 0 and 100, 20 are inside and 101, 5 is outside. A motion inside takes the capture, a
    // motion outside gives it back, and without a tip text nothing is taken.
    button->motion({5, 5});
    EXPECT_FALSE(button->lHasMse) << "no tip text: no capture";
    button->cTip = "Tip";
    button->motion({0, 0});
    EXPECT_TRUE(button->lHasMse) << "the edges are inside a button's tip area";
    button->motion({101, 5});
    EXPECT_FALSE(button->lHasMse);
    button->motion({100, 20});
    EXPECT_FALSE(button->lHasMse) << "re-entry within a second of the last capture";
    // Moving the stored time back by 2 seconds stands in for waiting: the motion refused a moment
    // ago at the same point is now accepted, since more than a second seems to have passed since
    // the last capture.
    button->nLastTip -= 2;
    button->motion({100, 20});
    EXPECT_TRUE(button->lHasMse);
    // Releasing the mouse button lets the capture go even though the pointer is still inside the
    // tip area. Without that, the mouse would stay tied to this button.
    button->lbUp({100, 20});
    EXPECT_FALSE(button->lHasMse);

    auto box = kpRadChk({.nRow = 2, .nCol = 1, .cStyle = "CB", .oParent = parent,
                         .aSize = rt::NewArray({80, 16})})
                   .as<kpcChkBox>();
    box->create();
    box->cTip = "Tip";
    // For an 80 x 16 box the area runs from 1 to 79 across and from 1 to 15 up, so 79, 15 is the
    // last point inside and 80, 15 the first outside. The recapture follows the release at once,
    // with no change to a time stamp.
    box->motion({0, 0});
    EXPECT_FALSE(box->lHasMse) << "a box's tip area starts 1 pixel in";
    box->motion({1, 1});
    EXPECT_TRUE(box->lHasMse);
    box->lbUp({1, 1});
    EXPECT_FALSE(box->lHasMse);
    box->motion({79, 15});
    EXPECT_TRUE(box->lHasMse) << "no one-second rule for boxes";
    box->motion({80, 15});
    EXPECT_FALSE(box->lHasMse);
    box->hide();
    box->motion({5, 5});
    EXPECT_FALSE(box->lHasMse) << "a hidden box takes no capture";
    dialog->destroy();
  });
}

TEST(BasicControls, RadioButtonSelectsItself) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({300, 200});
    auto radio = kpRadChk({.nRow = 1, .nCol = 1, .cStyle = "RB", .cCaption = "All",
                           .oParent = rt::Value(dialog->drawingArea)})
                     .as<kpcRadBtn>();
    radio->create();
    // Starting from false makes the check mean something: a block that did nothing would leave
    // false in the buffer. The block is evaluated directly, without a click, and is given the new
    // state first and the button third.
    radio->setData(false);
    rt::Eval(radio->onSelected, true, rt::Value(), rt::Value(radio));
    EXPECT_EQ(radio->editBuffer(), rt::Value(true));
    dialog->destroy();
  });
}

TEST(BasicControls, StatusBarHoldsItsTextInsideARecessedBox) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({520, 460});
    rt::Value parent(MakeParent(dialog, {400, 400}));
    auto bar = kpStatBar(1, 1, parent, 30);
    // The text is inset by 2 pixels left and right, 1 below and 2 above: from a 300 x 20 bar, 296
    // x 17 at 2, 1. Its position is relative to the bar and not to the parent.
    ExpectPlaced({{"bar", bar, {0, 380}, {300, 20}}, {"its text", bar->oTxt, {2, 1}, {296, 17}}});
    EXPECT_EQ(bar->type, rt::GuiStatic::kRecessedBox);
    EXPECT_EQ(bar->oTxt->options, rt::GuiStatic::kVCenter) << "left-aligned, vertically centred";
    EXPECT_EQ(bar->oTxt->presParam(rt::gui::pp::kFont), rt::Value("9.MS Sans Serif"));
    EXPECT_EQ(bar->oTxt->presParam(rt::gui::pp::kForeground), rt::Value(16777216));
    EXPECT_EQ(kpStatBar(2, 1, parent, 30, {}, {}, "c", 0)->currentSize().h, 20) << "0 rows: one row";

    // The bar passes its caption on to the inner text. The tip follows the caption on both
    // windows, so text too long for the panel can still be read in full, and a caption of blanks
    // clears the tip.
    bar->setCaption(" Status Bar");
    EXPECT_EQ(bar->oTxt->caption, rt::Value(" Status Bar"));
    const std::string help = "Enter Sender Indentification Number (7 Digit) if not FIN - otherwise leave blank";
    bar->setCaption(rt::Value(help));
    EXPECT_EQ(bar->oTxt->tipText(), help) << "the whole text, which the panel cuts";
    EXPECT_EQ(bar->tipText(), help);
    bar->setCaption(rt::Value(" "));
    EXPECT_EQ(bar->oTxt->tipText(), "") << "a blank panel has no tip";
    bar->setColorBG(25165824);
    EXPECT_EQ(bar->oTxt->presParam(rt::gui::pp::kBackground), rt::Value(25165824));
    EXPECT_EQ(bar->presParam(rt::gui::pp::kBackground), rt::Value(-2)) << "the box keeps its colour";
    // The handler gets the old and the new size and refits the text with the same margins: 200 - 4
    // = 196 and 24 - 3 = 21. The lower-left offset of 2, 1 does not depend on the size.
    bar->resize({300, 20}, {200, 24});
    EXPECT_EQ(bar->oTxt->currentSize(), (Size{196, 21}));
    EXPECT_EQ(bar->oTxt->currentPos(), (Point{2, 1}));
    {
      CoordsMode px("px");
      // In pixel mode y = 400 - 30 - 20 = 350. With lOvdPx the second bar is back on the grid, at
      // row 2: 400 - 40 = 360.
      ExpectPlaced({{"pixel bar", kpStatBar(10, 30, parent, 120), {10, 350}, {120, 20}},
                    {"lOvdPx bar", kpStatBar(2, 2, parent, 10, {}, {}, {}, {}, {}, {}, true),
                     {10, 360}, {100, 20}}});
    }
    bar->destroy();
    // Destroying the bar also drops its reference to the inner text, so code that runs afterwards
    // must not go through oTxt without a check.
    EXPECT_FALSE(bar->oTxt);
    dialog->destroy();
  });
}

TEST(BasicControls, TabOffsets) {
  struct Case {
    int page;
    double width, tab, pre, post;
  };
  // Offsets are percentages of the page width: what lies before this page's tab, and what is left
  // after it less 0.1. Page 2 of 600 with 200-pixel tabs has 200 / 600 = 33.33 before it and 100 -
  // 66.67 - 0.1 = 33.23 after it. When the tabs fill the whole width the last one ends at -0.1, a
  // negative value that is not clamped to 0.
  const Case cases[] = {{1, 600, 200, 0, 66.5666667},      {2, 600, 200, 33.3333333, 33.2333333},
                        {3, 600, 200, 66.6666667, -0.1},   {1, 400, 100, 0, 74.9},
                        {2, 400, 100, 25, 49.9}};
  for (const Case& c : cases) {
    TabOffsets o = CalcOffset(c.page, c.width, c.tab);
    EXPECT_NEAR(o.nPre, c.pre, 1e-6) << c.page << " of " << c.width;
    EXPECT_NEAR(o.nPost, c.post, 1e-6) << c.page << " of " << c.width;
  }
}

rt::Value Pages(int count) {
  // Each entry is a pair, the caption and then a colour. `items` is the plain zero-based vector,
  // while at() as used by the tests counts from 1, which is why the names start at "Page 1".
  rt::ArrayPtr pages = rt::NewArray();
  for (int i = 1; i <= count; ++i)
    pages->items.push_back(rt::NewArray({"Page " + std::to_string(i), 16777216 + 0xF0F0F0}));
  return pages;
}

TEST(BasicControls, TabSetSharesOneRectangle) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({660, 460});
    rt::Value parent(MakeParent(dialog, {620, 400}));
    // The pages lie on top of one another: y = 400 - (1 + 10) x 20 = 180 for each of the three.
    // What sets them apart is the group number, which is the page's place in the set, the tab
    // offsets, and `minimized`, which is false for the page in front. With no tab width given,
    // three tabs share the 600 pixels, 200 each.
    rt::ArrayPtr set = kpTabSet(2, 1, 10, 60, Pages(3), parent);
    ASSERT_EQ(set->size(), 3u);
    for (std::size_t i = 1; i <= 3; ++i) {
      auto page = set->at(i).as<rt::GuiTabPage>();
      EXPECT_EQ(page->currentPos(), (Point{0, 180}));
      EXPECT_EQ(page->currentSize(), (Size{600, 200}));
      EXPECT_EQ(page->group, int(i));
      EXPECT_EQ(page->minimized, i != 1) << i;
      EXPECT_EQ(page->type, rt::GuiTabPage::kTabTop);
      EXPECT_EQ(page->tabHeight, 20);
      EXPECT_EQ(page->caption, "Page " + std::to_string(i));
    }
    EXPECT_NEAR(set->at(3).as<rt::GuiTabPage>()->postOffset, -0.1, 1e-9);

    struct Case {
      rt::Value type;
      int tabType;
    };
    for (const Case& c : {Case{"b", rt::GuiTabPage::kTabBottom}, Case{"bottom", rt::GuiTabPage::kTabBottom},
                          Case{"top", rt::GuiTabPage::kTabTop}, Case{"", rt::GuiTabPage::kTabTop}})
      EXPECT_EQ(kpTabSet(2, 1, 10, 60, Pages(1), parent, {}, {}, {}, c.type)->at(1).as<rt::GuiTabPage>()->type,
                c.tabType) << c.type.textOr("NIL");
    EXPECT_EQ(kpTabSet(2, 1, 10, 60, Pages(1), parent)->at(1).as<rt::GuiTabPage>()->group, 1);
    // Asking for page 5 of 2 is not corrected to a valid page, so the set opens with no page in
    // front. A caller must pass a number within the set to show one.
    rt::ArrayPtr behind = kpTabSet(2, 1, 10, 60, Pages(2), parent, 5);
    for (const rt::Value& page : behind->items)
      EXPECT_TRUE(page.as<rt::GuiTabPage>()->minimized) << "no page matches: all behind";
    // Tab sizes are in grid units here: 12 columns make 120 pixels, 20 percent of the 600-pixel
    // page, and 1.2 rows make 24 pixels. The px block asks for the same tab as 120 by 24 and must
    // reach the same offset, with the page at y = 400 - 40 - 200 = 160.
    auto grid = kpTabSet(2, 1, 10, 60, Pages(2), parent, 2, 12, 1.2)->at(2).as<rt::GuiTabPage>();
    EXPECT_FALSE(grid->minimized);
    EXPECT_EQ(grid->tabHeight, 24);
    EXPECT_NEAR(grid->preOffset, 20, 1e-9) << "a 120-pixel tab after the first";
    {
      CoordsMode px("px");
      auto pixels = kpTabSet(20, 40, 200, 600, Pages(2), parent, {}, 120, 24)->at(2).as<rt::GuiTabPage>();
      EXPECT_EQ(pixels->tabHeight, 24);
      EXPECT_NEAR(pixels->preOffset, 20, 1e-9);
      EXPECT_EQ(pixels->currentPos(), (Point{20, 160}));
    }
    dialog->destroy();
  });
}

// The statics made on `parent` since `before` children, in creation order.
std::vector<rt::GuiStaticPtr> MadeSince(const rt::Value& parent, std::size_t before) {
  std::vector<rt::GuiStaticPtr> made;
  const rt::ArrayPtr children = parent.as<rt::gui::Window>()->children().array();
  // at() counts from 1, so the first child made after `before` others is number before + 1. This
  // holds as long as none of the earlier children is removed in between, since that would shift
  // the new ones down.
  for (std::size_t i = before + 1; i <= children->size(); ++i)
    made.push_back(children->at(i).as<rt::GuiStatic>());
  return made;
}

TEST(BasicControls, CompositeDecorations) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({520, 460});
    rt::Value parent(MakeParent(dialog, {400, 400}));
    EXPECT_EQ(kpVLine(2, 2, 5, parent, "raised")->type, rt::GuiStatic::kRaisedBox);
    // A box 2 pixels wide plays the part of the vertical line. As with kpLine, the lower-case
    // "raised" alone is recognised; other spellings and nil fall through to the recessed box
    // without a complaint.
    for (const rt::Value& word : {rt::Value("RAISED"), rt::Value("Raised"), rt::Value()})
      EXPECT_EQ(kpVLine(2, 2, 5, parent, word)->type, rt::GuiStatic::kRecessedBox);
    {
      CoordsMode px("px");
      EXPECT_EQ(kpVLine(10, 20, 50, parent)->currentSize(), (Size{2, 50}));
    }
    ExpectPlaced({{"vertical line", kpVLine(2, 2, 5, parent), {10, 280}, {2, 100}}});

    // The count is taken immediately before the frame is made, because the lines created above are
    // children of the same parent and would otherwise be picked up as parts of the frame.
    const std::size_t before = parent.as<rt::gui::Window>()->children().array()->size();
    kpPframe(2, 2, 5, 30, parent);
    std::vector<rt::GuiStaticPtr> frame = MadeSince(parent, before);
    ASSERT_EQ(frame.size(), 4u) << "no caption";
    // The sides form a 300 x 100 area from 10, 280 up to y = 380. The vertical sides start at 282
    // and 281 rather than 280, so they do not paint over the bottom line, and the right side
    // stands at 310, outside the 300 pixels, which is why the horizontals are 302 long.
    ExpectPlaced({{"left", frame[0], {10, 282}, {2, 98}},
                  {"top", frame[1], {10, 378}, {302, 2}},
                  {"bottom", frame[2], {10, 280}, {302, 2}},
                  {"right", frame[3], {310, 281}, {2, 99}}});
    kpPframe(2, 2, 5, 30, parent, "Totals", {}, {}, rt::NewArray({16777216, 255}));
    // The first frame's four parts are still children of the parent, so they are skipped too. With
    // the colour pair passed, the bottom is created before the left side, and code that picks
    // parts by index has to allow for that order. The caption comes last and is centred on the top
    // line: 369 + 10 = 379.
    frame = MadeSince(parent, before + 4);
    ASSERT_EQ(frame.size(), 5u);
    EXPECT_EQ(frame[0]->type, rt::GuiStatic::kRecessedLine) << "bottom first on another background";
    EXPECT_EQ(frame[1]->type, rt::GuiStatic::kRecessedBox);
    ExpectPlaced({{"caption", frame[4], {19, 369}, {39, 20}}});
    EXPECT_EQ(frame[4]->caption, rt::Value("Totals"));

    auto widget = kpWidget(5, 1, parent, 20);
    EXPECT_EQ(widget->currentSize(), (Size{200, 9}));
    // A lambda, not a stored array, because the parts are replaced when the widget is resized;
    // each call reads the list as it stands then. Its three entries are the left line, the knob
    // and the right line.
    auto parts = [&] { return widget->quit.array(); };
    ASSERT_EQ(parts()->size(), 3u);
    ExpectPlaced({{"left line", parts()->at(1).as<rt::GuiStatic>(), {0, 3}, {89, 2}},
                  {"knob", parts()->at(2).as<rt::GuiStatic>(), {97, 0}, {9, 9}},
                  {"right line", parts()->at(3).as<rt::GuiStatic>(), {113, 3}, {89, 2}}});
    EXPECT_EQ(parts()->at(1).as<rt::GuiStatic>()->type, rt::GuiStatic::kRaisedLine);
    // Holding the old knob keeps the object alive, so a new part cannot reuse its address and look
    // unchanged, and its status can still be read after it is destroyed. The new parts arrive
    // through the event queue, hence the pumping before the checks.
    auto oldKnob = parts()->at(2).as<rt::GuiStatic>();
    widget->setSize({300, 9});
    EXPECT_TRUE(rt::gui::testing::PumpUntil([&] { return parts()->at(2).as<rt::GuiStatic>() != oldKnob; }));
    EXPECT_EQ(oldKnob->status(), rt::gui::kNotCreated) << "the old parts are destroyed";
    // A line takes half the widget's columns less 1.15: 30 / 2 - 1.15 = 13.85 columns, 138.5
    // pixels, rounded to 139. The same sum gave 89 at 20 columns.
    EXPECT_EQ(parts()->at(3).as<rt::GuiStatic>()->currentSize().w, 139) << "13.85 columns";

    auto centred = kpSayCenter(3, "Centred text", parent);
    const Size s = centred->currentSize();
    // The width depends on the font, so x is worked out from the measured size, with one pixel
    // allowed for rounding.
    EXPECT_NEAR(centred->currentPos().x, (400 - s.w) / 2.0, 1);
    EXPECT_EQ(centred->currentPos().y, 340);
    EXPECT_EQ(centred->options, rt::GuiStatic::kCenter + rt::GuiStatic::kVCenter);
    {
      CoordsMode px("px");
      EXPECT_EQ(kpSayCenter(60, "Centred text", parent)->currentPos().y, 320) << "60 pixels below the top";
    }
    dialog->destroy();
  });
}

TEST(BasicControls, SpinButtonOnTheGrid) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({520, 460});
    rt::Value parent(MakeParent(dialog, {400, 400}));
    // No width is given: it follows from the digits of the upper limit plus 2 columns. 12 has 2
    // digits, so 4 columns or 40 pixels; 9999 has 4, so 60 pixels. Pixel mode keeps the same 10
    // pixels a column.
    auto spin = kpSpin({.nRow = 2, .nCol = 5, .aLimits = rt::NewArray({1, 12}), .oParent = parent});
    ExpectPlaced({{"1 to 12", spin, {40, 360}, {40, 20}},
                  {"1582 to 9999", kpSpin({.nRow = 3, .nCol = 1, .aLimits = rt::NewArray({1582, 9999}),
                                           .oParent = parent}),
                   {0, 340}, {60, 20}}});
    EXPECT_TRUE(spin->editable);
    EXPECT_TRUE(spin->tabStop);
    EXPECT_EQ(spin->presParam(rt::gui::pp::kFont), kpSetFont());
    EXPECT_EQ(spin->nMin, 1);
    EXPECT_EQ(spin->nMax, 12);
    {
      CoordsMode px("px");
      EXPECT_EQ(kpSpin({.nRow = 10, .nCol = 20, .aLimits = rt::NewArray({0, 99}), .oParent = parent})
                    ->currentSize(),
                (Size{40, 20})) << "(2 + 2) x 10 pixels";
    }
    // setNumLimits returns the limits it replaces as a pair, which lets a caller put them back
    // later. The new ones are kept in nMin and nMax, which stay readable after the window is gone.
    EXPECT_EQ(rt::gui::ToPoint(spin->setNumLimits(5, 50)), (Point{1, 12}));
    EXPECT_EQ(spin->nMin, 5);
    spin->destroy();
    EXPECT_EQ(spin->nMax, 50) << "the limits outlive destroy";
    dialog->destroy();
  });
}

TEST(BasicControls, SpinButtonRefusesToWrapWhenAsked) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({300, 200});
    auto spin = kpSpin({.nRow = 1, .nCol = 1, .aLimits = rt::NewArray({1, 12}),
                        .oParent = rt::Value(dialog->drawingArea)});
    int notified = 0;
    // One counter serves both directions, so the loop can wait for a notification without knowing
    // which of the two keys was sent.
    spin->onUp = rt::NewBlock([&](rt::ValueList&) { return ++notified, rt::Value(); });
    spin->onDown = spin->onUp;
    struct Case {
      bool wrap;
      int from, key, after;
    };
    // At a limit without wrapping the value stays put: 12 stays 12 on up, and 1 stays 1 on down.
    // With wrapping 12 goes to 1 and 1 to 12. The middle case, 5 to 6, shows that refusing to wrap
    // does not block ordinary steps.
    const Case cases[] = {{false, 12, 65575 /* up */, 12}, {false, 1, 65576, 1}, {false, 5, 65575, 6},
                          {true, 12, 65575, 1}, {true, 1, 65576, 12}};
    for (const Case& c : cases) {
      spin->lWrap = c.wrap;
      spin->setData(c.from);
      // Setting the value may leave events waiting, so they are pumped before the flag is cleared
      // and the count is read. After that, a change in either one belongs to the key typed below.
      rt::gui::testing::PumpPending();
      spin->lReady = false;
      const int before = notified;
      rt::gui::testing::Type(spin, c.key == 65575 ? Qt::Key_Up : Qt::Key_Down);
      // The notification is expected in the refused cases as well, so a program's onUp or onDown
      // block cannot take being called as proof that the value changed. lReady must have gone back
      // to true by then.
      EXPECT_TRUE(rt::gui::testing::PumpUntil([&] { return notified == before + 1; }));
      EXPECT_EQ(spin->editBuffer(), rt::Value(c.after)) << c.from << (c.wrap ? " wrapping" : "");
      EXPECT_TRUE(spin->lReady);
    }
    dialog->destroy();
  });
}

TEST(BasicControls, EachControlComesAndGoesWithNothingLeftOver) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({400, 300});
    rt::Value parent(dialog->drawingArea);
    // Weak pointers watch the controls without keeping them alive. The strong ones, in `controls`
    // and in the `pages` array, sit in the inner scope and are gone when it closes, so anything
    // still alive later is held by the library or the parent.
    std::vector<std::weak_ptr<rt::gui::Window>> made;
    {
      std::vector<std::shared_ptr<rt::gui::Window>> controls = {
          kpSay(1, 1, "Label", parent),
          kpMSay(2, 1, 2, 20, "Block", parent),
          kpLine(4, 1, 20, parent),
          kpGbox(5, 1, 3, 20, parent, "Box"),
          kpStat(9, 1, 2, 10, parent, "recessed"),
          kpSysIcon(1, 30, 1, parent),
          kpPshBtn({.nRow = 11, .nCol = 1, .nColWd = 10, .oParent = parent, .xCap = "OK"}),
          kpStatBar(13, 1, parent, 20),
          kpVLine(1, 35, 4, parent),
          kpWidget(14, 1, parent, 20),
          kpSayCenter(15, "Centred", parent),
          kpMle({.nRow = 1, .nCol = 1, .nRowHt = 3, .nColWd = 20, .oParent = parent}),
          kpSpin({.nRow = 2, .nCol = 1, .aLimits = rt::NewArray({1, 99}), .oParent = parent}),
      };
      rt::ArrayPtr pages = kpTabSet(1, 1, 5, 20, Pages(2), parent);
      for (const rt::Value& page : pages->items) controls.push_back(page.as<rt::gui::Window>());
      for (const char* style : {"CB", "RB", "3S"}) {
        auto box = kpRadChk({.nRow = 12, .nCol = 1, .cStyle = style, .oParent = parent})
                       .as<rt::gui::Window>();
        // The toggle boxes come back from their factory uncreated, so they are created here before
        // joining the others; the show and destroy steps below expect a window.
        box->create();
        controls.push_back(box);
      }
      for (auto& c : controls) {
        c->hide();
        c->show();
        // The one-pixel move exercises repositioning on a live control. destroy() comes after the
        // weak pointer is stored, and the object itself lives on until the vector lets go of it.
        c->setPos({c->currentPos().x + 1, c->currentPos().y});
        EXPECT_TRUE(c->isVisible()) << c->className();
        made.push_back(c);
        c->destroy();
        EXPECT_EQ(c->status(), rt::gui::kNotCreated) << c->className();
      }
    }
    // Pumping lets clean-up that was left in the queue finish before the checks. The dialog is
    // still open on purpose: its drawing area must have no children of its own accord, not because
    // the dialog took them down.
    rt::gui::testing::PumpPending();
    EXPECT_EQ(dialog->drawingArea->children().array()->size(), 0u);
    for (auto& w : made) EXPECT_TRUE(w.expired()) << "a destroyed control is not kept";
    dialog->destroy();
  });
}

TEST(BasicControls, SampleWindowPicture) {
  rt::gui::testing::RunScenario([] {
    auto dialog = MakeDialog({640, 520});
    rt::Value p(dialog->drawingArea);
    kpSay(1, 2, "Name:", p, 8, "L");
    kpSay(1, 11, "Right-aligned label", p, 20);
    kpMSay(2, 2, 2.5, 40, "A block of text that wraps at word boundaries within its width, "
                          "centred by default.", p);
    kpLine(5, 2, 40, p, "raised");
    kpGbox(6, 2, 4, 20, p, "Options");
    // Rows such as 6.6 are fractions of the 20-pixel grid, used to fit the boxes inside the group
    // box. Unlike the two others, the three-state box takes a number as its value. The style is
    // compared as a std::string because two char pointers would be compared by address.
    for (auto [row, style, caption] : {std::tuple{6.6, "CB", "Stay on top"},
                                       std::tuple{7.6, "RB", "All pages"},
                                       std::tuple{8.6, "3S", "Three states"}}) {
      auto box = kpRadChk({.nRow = row, .nCol = 3, .cStyle = style, .cCaption = caption,
                           .oParent = p}).as<rt::gui::ToggleButton>();
      box->create();
      box->setData(style == std::string("3S") ? rt::Value(2) : rt::Value(true));
    }
    kpStat(6, 24, 4, 8, p, "raised");
    kpStat(6, 33, 4, 8, p, "recessedbox");
    kpSysIcon(11, 2, 1, p);
    kpPframe(11.5, 46, 4, 14, p, "Frame");
    kpMle({.nRow = 12.2, .nCol = 47, .nRowHt = 3.2, .nColWd = 12, .oParent = p})
        ->setData("A multi-line edit\r\nwith two lines");
    kpWidget(17, 46, p, 14);
    kpSayCenter(18, "Centred across the window", p);
    kpComboBox(14, 32, rt::NewArray({"January", "February", "March"}), 9, p, 1, 10, {}, {}, {}, {}, "ddl")
        ->setData("March");
    kpBmap3d(19.5, 48, {}, {}, p, kpTextBmp(rt::NewArray({"Picture"}), 80, 30, {}, 25165824), "recessed");
    rt::ArrayPtr pages = kpTabSet(20, 2, 4, 40, rt::NewArray({rt::NewArray({"~First", -2}),
                                                             rt::NewArray({"~Second", -2})}), p);
    // The first page itself is the parent, so row 2, column 2 count from the page's corner and the
    // label hides and shows with that page. pages->at(1) is the first page, as at() counts from 1.
    kpSay(2, 2, "On the first page", pages->at(1), 20, "L");
    kpLine(11, 8, 34, p);
    kpPshBtn({.nRow = 12, .nCol = 8, .nColWd = 10, .oParent = p, .xCap = "~OK"});
    kpPshBtn({.nRow = 12, .nCol = 20, .nColWd = 10, .oParent = p, .xCap = "Print;all", .nBtnHt = 34});
    kpPshBtnTC({.nRow = 12, .nCol = 32, .nColWd = 10, .oParent = p, .xCap = "Esc=Close"});
    kpSpin({.nRow = 14, .nCol = 2, .aLimits = rt::NewArray({1582, 9999}), .oParent = p})->setData(2026);
    kpSpin({.nRow = 14, .nCol = 10, .aLimits = rt::NewArray({1, 99}), .oParent = p, .lPad = true})->setData(7);
    kpPshBtn({.nRow = 14, .nCol = 20, .nColWd = 10, .oParent = p,
              .xCap = rt::NewArray({"Text;bitmap", 25165824, 14}), .nBtnHt = 34});
    auto area = kpScrArea(1, 44, 8, 16, p, 12, 24, {}, {}, 16777215 + 16777216);
    // The label goes on the area's canvas and not on the area, so its row and column count within
    // the 12 by 24 surface given above, which is larger than the visible 8 by 16.
    kpSay(2, 2, "On the canvas", rt::Value(area->oCanvas), 14, "L");
    area->bump(1);
    kpStatBar(16, 1, p, 15, rt::NewArray({25165824, -2}))->setCaption(" Status Bar");
    // Column 16.5 puts this bar at x = 155, 5 pixels to the right of the first, which ends at 150.
    kpStatBar(16, 16.5, p, 28, {}, {}, "c")->setCaption("Help text of the field");
    // Pending events are run before the grab, so that late work such as layout and painting is in
    // the picture.
    rt::gui::testing::PumpPending();
    QString png = QDir::current().absoluteFilePath("library_basic_controls.png");
    // Widgets may be touched on Qt's own thread alone, so the grab and the save are run there, and
    // the result is waited for. The test checks that the file was written, not what it looks like:
    // that is left to a person, and a new run overwrites the picture in the current directory.
    EXPECT_TRUE(rt::gui::CallOnQt([&] { return dialog->widget()->grab().save(png); }));
    dialog->destroy();
  });
}

}  // namespace
