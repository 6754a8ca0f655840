// The image button on a real window, offscreen: where its parts lie, a click
// by real mouse events that leaves the queued events alone, the looks by
// pointer motion (flat and raised, dragging off), disabling with a second
// image, its captions, the drop button and menu, and its going.

#include "library/controls/imagebutton.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/guibitmap.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::Value;
using rt::gui::Point;
using rt::gui::Size;
using namespace rt::gui::testing;

// The pair is passed in this order: the first image is shown while the button is enabled, the
// second while it is disabled.
constexpr int kNormalImage = 9101, kGreyImage = 9102;

// Two 16 x 16 bitmap resources: a red square and a grey one.
class Resources {
 public:
  // The files live only as long as this object, since QTemporaryDir removes its folder when
  // destroyed. Tests therefore declare it before RunScenario, so that it outlasts the buttons that
  // load from it.
  Resources() {
    Make(kNormalImage, Qt::red, "normal.png");
    Make(kGreyImage, Qt::gray, "grey.png");
  }

 private:
  void Make(int id, Qt::GlobalColor colour, const char* name) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    const QString file = dir_.filePath(name);
    image.save(file);
    rt::gui::RegisterResource(id, file.toStdString());
  }
  QTemporaryDir dir_;
};

// A parent 400 x 300 pixels inside a dialog.
rt::GuiStaticPtr MakeParent(const rt::GuiDialogPtr& dialog) {
  // Its height of 300 enters the expected y positions, which count up from the parent's bottom.
  auto parent = std::make_shared<rt::GuiStatic>(Value(dialog->drawingArea), Value(), Point{0, 0}, Size{400, 300});
  EXPECT_TRUE(parent->create());
  return parent;
}

// A block counting its runs and answering `answer`.
Value Counter(int& runs, Value answer = {}) {
  // The block holds `runs` by reference, so the counter must outlive every use of the block.
  // `answer` is copied into it.
  return rt::NewBlock([&runs, answer](rt::ValueList&) { return ++runs, answer; });
}

// On the 300-pixel parent this is 80 x 60 pixels at x = (3 - 1) * 10 = 20 and y = 300 - 20 - 60 =
// 220. The pixel numbers and pointer positions in the tests below depend on these arguments.
ITbttnArgs Button(const rt::GuiStaticPtr& parent, const Value& action) {
  return {.nRow = 2, .nCol = 3, .oParent = Value(parent), .nRowHt = 3, .nColWd = 8, .bAction = action,
          .cCaption = "Help", .xImage = rt::NewArray({kNormalImage, kGreyImage}), .nImgWdPx = 16,
          .nImgHtPx = 16};
}

TEST(ImageButton, PartsLieInsideTheFrameAndMoveOnePixelWhenPressed) {
  Resources resources;
  RunScenario([] {
    auto dialog = MakeDialog({440, 360});
    auto parent = MakeParent(dialog);
    int runs = 0;
    auto button = kpITbttn(Button(parent, Counter(runs)));
    EXPECT_EQ(button->currentPos(), (Point{20, 300 - 20 - 60}));
    EXPECT_EQ(button->currentSize(), (Size{80, 60}));
    EXPECT_EQ(button->type, rt::GuiStatic::kRaisedRect);
    EXPECT_EQ(button->nState, kpcITbttn::kRaised);
    ASSERT_TRUE(button->oBstat && button->oIstat && button->oTstat);
    // 80 - 3.5 = 76.5 and 60 - 3.1 = 56.9, so the fractions are rounded to the nearest pixel, not
    // cut off, which would give 76 x 56.
    EXPECT_EQ(button->oBstat->currentSize(), (Size{77, 57})) << "W - 3.5, H - 3.1";
    EXPECT_EQ(button->oIstat->currentSize(), (Size{16, 16}));
    // Horizontally (80 - 16) / 2 = 32. The y of 39 is the image's lower edge, measured up from the
    // button's bottom.
    EXPECT_EQ(button->oIstat->currentPos(), (Point{32, 60 - 5 - 16})) << "centred, 5 px below the top";
    EXPECT_EQ(button->oTstat->currentSize(), (Size{74, 12}));
    EXPECT_EQ(button->oTstat->caption, Value("Help"));
    EXPECT_EQ(button->oTstat->presParam(rt::gui::pp::kDisabledBackground), Value(-2))
        << "the caption keeps the face's background while disabled";

    // Taken before the press, as the parts move with it. Since y grows upwards, x + 1 and y - 1
    // mean one pixel right and one pixel down.
    const Point image = button->oIstat->currentPos(), caption = button->oTstat->currentPos();
    button->lbDown({});
    EXPECT_EQ(button->type, rt::GuiStatic::kRecessedRect);
    EXPECT_EQ(button->oIstat->currentPos(), (Point{image.x + 1, image.y - 1}));
    EXPECT_EQ(button->oTstat->currentPos(), (Point{caption.x + 1, caption.y - 1}));
    // The handlers are called directly, without the event queue. The action runs inside lbUp, so
    // the count can be read at once without pumping.
    button->lbUp({});
    EXPECT_EQ(button->oIstat->currentPos(), image);
    EXPECT_EQ(button->oTstat->currentPos(), caption);
    EXPECT_EQ(runs, 1);

    auto plain = kpITbttn({.nRow = 6, .nCol = 3, .oParent = Value(parent), .nRowHt = 1, .nColWd = 8,
                           .bAction = Counter(runs)});
    EXPECT_FALSE(plain->oIstat) << "no image";
    EXPECT_FALSE(plain->oTstat) << "the default caption is a blank";
    dialog->destroy();
  });
}

// Presses and releases the left button over `part` as a user would.
void ClickOn(const rt::GuiStaticPtr& part) {
  // Qt widgets may be touched only in the GUI thread, so press and release are handed over there.
  // They go in one call, which leaves no room for another event to be queued between them from
  // this scenario.
  rt::gui::CallOnQt([&] {
    QWidget* w = part->widget();
    QTest::mousePress(w, Qt::LeftButton, {}, w->rect().center());
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
  });
}

TEST(ImageButton, AClickRunsTheActionOnceAndLeavesQueuedEventsQueued) {
  RunScenario([] {
    auto dialog = MakeDialog({440, 360});
    auto parent = MakeParent(dialog);
    // Each pass makes its own button in the same place and destroys it at the end, before the
    // locals its block refers to go out of scope.
    for (bool flat : {false, true}) {
      // Starting at -1 tells an action that never ran apart from one that ran and saw no handled
      // keys, which gives 0.
      int runs = 0, seenInAction = -1;
      std::vector<int> handled;
      ITbttnArgs args = Button(parent, {});
      args.xImage = Value(), args.lFlat = flat;
      auto button = kpITbttn(args);
      button->bAction = rt::NewBlock([&](rt::ValueList&) {
        ++runs;
        seenInAction = static_cast<int>(handled.size());
        return Value();
      });
      dialog->onKeyboard = Recorder(handled);
      // Events left over from creating the dialog and the button are worked off first, so that
      // they do not mix with the click.
      PumpPending();
      ClickOn(button->oTstat);
      // Posted after the click but before anything is pumped, so the keys are already waiting when
      // the action runs. An action or handler that emptied the queue would show up as a count
      // above 0 in `seenInAction`.
      for (int key : {101, 102, 103}) rt::PostAppEvent(rt::gui::event::kKeyboard, key, {}, Value(dialog));
      // Waits for both the action and all three keys, since the order checks below mean nothing
      // while some are still queued.
      EXPECT_TRUE(PumpUntil([&] { return runs == 1 && handled.size() == 3; }));
      EXPECT_EQ(seenInAction, 0) << "no queued event ran inside the click";
      EXPECT_EQ(handled, (std::vector<int>{101, 102, 103})) << "each in its turn, once";
      EXPECT_EQ(button->nState, flat ? kpcITbttn::kFlatAtRest : kpcITbttn::kRaised);
      EXPECT_EQ(button->type, flat ? rt::GuiStatic::kText : rt::GuiStatic::kRaisedRect);
      button->destroy();
    }
    dialog->destroy();
  });
}

TEST(ImageButton, AReleaseInsideItsOwnRunningActionRunsNothing) {
  RunScenario([] {
    auto dialog = MakeDialog({440, 360});
    auto parent = MakeParent(dialog);
    int runs = 0;
    auto button = kpITbttn(Button(parent, {}));
    // The button holds the block, so a strong pointer captured in it would form a cycle and keep
    // the button alive for good.
    std::weak_ptr<kpcITbttn> weak = button;
    button->bAction = rt::NewBlock([&](rt::ValueList&) {
      ++runs;
      auto b = weak.lock();
      b->lbDown({});  // a second click reaches it from a loop inside the action
      // This release comes while the outer lbUp is still running the action. Without a guard it
      // would start the action again, and each run would press once more without end.
      b->lbUp({});
      return Value();
    });
    button->lbDown({});
    button->lbUp({});
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(button->nState, kpcITbttn::kRaised);
    dialog->destroy();
  });
}

TEST(ImageButton, PointerMotionRaisesFlattensAndCancelsPresses) {
  RunScenario([] {
    auto dialog = MakeDialog({440, 360});
    auto parent = MakeParent(dialog);
    int runs = 0;
    ITbttnArgs flatArgs = Button(parent, Counter(runs));
    flatArgs.lFlat = true;
    auto flat = kpITbttn(flatArgs);
    // Column 20 starts at x = 190, clear of the first button, which ends at 100. Both share one
    // parent and one counter.
    flatArgs.nCol = 20;
    auto other = kpITbttn(flatArgs);
    ASSERT_EQ(flat->type, rt::GuiStatic::kText);

    flat->Switch({10, 10});
    EXPECT_EQ(flat->nState, kpcITbttn::kRaised);
    // The flag is shared by all the buttons, not kept in each. While it is set by a raised flat
    // button, another flat one stays at rest when the pointer reaches it.
    EXPECT_TRUE(kpcITbttn::lFlag);
    other->Switch({10, 10});
    EXPECT_EQ(other->nState, kpcITbttn::kFlatAtRest) << "one flat button raised at a time";
    // Positions are relative to the button, and both ends of the 80 x 60 area count as inside: (0,
    // 0) and (80, 60) keep it raised, while 81 is the first x outside.
    flat->Switch({0, 0});
    flat->Switch({80, 60});
    EXPECT_EQ(flat->nState, kpcITbttn::kRaised) << "the edges are inside";
    flat->Switch({81, 10});
    EXPECT_EQ(flat->nState, kpcITbttn::kFlatAtRest);
    EXPECT_FALSE(kpcITbttn::lFlag);

    // The flat button is raised again first, as a user's pointer would do before pressing.
    flat->Switch({10, 10});
    flat->lbDown({});
    flat->Switch({-1, 10});
    EXPECT_EQ(flat->nState, kpcITbttn::kFlatAtRest) << "dragging off flattens at once";
    // The press ended when the pointer left, so the release finds nothing to complete, although it
    // does arrive.
    flat->lbUp({});
    EXPECT_EQ(runs, 0) << "the press was cancelled";

    auto raised = kpITbttn(Button(parent, Counter(runs)));
    raised->lbDown({});
    // Motion inside a pressed button must not undo the press. Only leaving does, here with y = 61
    // on a height of 60, and a button that is not flat then goes back to raised instead of
    // flattening.
    raised->Switch({40, 30});
    EXPECT_EQ(raised->nState, kpcITbttn::kPressed);
    raised->Switch({40, 61});
    EXPECT_EQ(raised->nState, kpcITbttn::kRaised);
    EXPECT_EQ(raised->type, rt::GuiStatic::kRaisedRect);
    raised->lbUp({});
    EXPECT_EQ(runs, 0);

    // Motion reaches the button through its parts' callbacks.
    other->oBstat->handleEvent(rt::gui::event::kMotion, rt::NewArray({5, 5}), {});
    // This works only because `flat` came to rest above and gave up the shared flag. The ordinary
    // raised button does not hold it.
    EXPECT_EQ(other->nState, kpcITbttn::kRaised);
    dialog->destroy();
  });
}

TEST(ImageButton, AnActionAnsweringXxLeavesAFlatButtonRaised) {
  RunScenario([] {
    auto dialog = MakeDialog({440, 360});
    auto parent = MakeParent(dialog);
    struct Case {
      Value answer;
      int state;
    };
    // The answer is compared as it stands, letter case included: "XX" counts as little as no
    // answer at all, and the button flattens after the click.
    for (const Case& c : {Case{"xx", kpcITbttn::kRaised}, Case{"XX", kpcITbttn::kFlatAtRest},
                          Case{Value(), kpcITbttn::kFlatAtRest}}) {
      int runs = 0;
      ITbttnArgs args = Button(parent, Counter(runs, c.answer));
      args.lFlat = true;
      auto button = kpITbttn(args);
      // Brings the flat button up before the press, so that its state after the release shows what
      // the answer did.
      button->Switch({5, 5});
      button->lbDown({});
      button->lbUp({});
      EXPECT_EQ(runs, 1);
      EXPECT_EQ(button->nState, c.state) << c.answer.textOr("NIL");
      // Read before the button is destroyed: a button left raised still holds the shared flag, and
      // one that flattened has released it.
      EXPECT_EQ(kpcITbttn::lFlag.load(), c.state == kpcITbttn::kRaised);
      button->destroy();
    }
    dialog->destroy();
  });
}

TEST(ImageButton, DisablingShowsTheSecondImageAndIgnoresPresses) {
  Resources resources;
  RunScenario([] {
    auto dialog = MakeDialog({440, 360});
    auto parent = MakeParent(dialog);
    int runs = 0;
    auto button = kpITbttn(Button(parent, Counter(runs)));
    // Array positions count from 1, so 2 is the image for the disabled state.
    const Value normal = button->oIstat->caption, grey = button->aImages.array()->get(2);
    // By now the resource id has been replaced by a bitmap object. Had loading failed, the
    // comparisons below could pass on two empty values.
    ASSERT_TRUE(grey.as<rt::GuiBitmap>());
    button->disable();
    EXPECT_EQ(button->oIstat->caption, grey);
    EXPECT_FALSE(button->oTstat->isEnabled());
    EXPECT_TRUE(button->lDisabled);
    // Disabling takes the press callback off the face, so a real click no longer gets through. The
    // direct calls that follow show that the button refuses a press by itself as well.
    EXPECT_TRUE(button->oBstat->onLbDown.isNil());
    button->lbDown({});
    button->lbUp({});
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(button->nState, kpcITbttn::kRaised) << "the state stays";
    button->enable();
    EXPECT_EQ(button->oIstat->caption, normal);
    EXPECT_TRUE(button->oTstat->isEnabled());

    ITbttnArgs single = Button(parent, Counter(runs));
    // A single id in place of a pair, so there is nothing to change to on disabling.
    single.xImage = kNormalImage;
    auto one = kpITbttn(single);
    const Value shown = one->oIstat->caption;
    one->disable();
    EXPECT_EQ(one->oIstat->caption, shown) << "no second image: the image stays";
    dialog->destroy();
  });
}

TEST(ImageButton, SetCaptionByTheKindOfValue) {
  Resources resources;
  RunScenario([] {
    auto dialog = MakeDialog({440, 360});
    auto parent = MakeParent(dialog);
    int runs = 0;
    auto button = kpITbttn(Button(parent, Counter(runs)));
    button->setCaption("Other");
    EXPECT_EQ(button->oTstat->caption, Value("Other"));
    const Value shown = button->oIstat->caption;
    // The pair is in reverse order on purpose: after disabling, the image shown must be the new
    // second one. Until then the array is replaced but the picture is not.
    button->setCaption(rt::NewArray({kGreyImage, kNormalImage}));
    EXPECT_EQ(button->oIstat->caption, shown) << "a pair waits for disable or enable";
    button->disable();
    EXPECT_EQ(button->oIstat->caption, button->aImages.array()->get(2));
    // A single id, unlike a pair, shows at once, even though the button is still disabled here. It
    // becomes the first image and the second is cleared to 0.
    button->setCaption(kGreyImage);
    EXPECT_EQ(button->oIstat->caption, button->aImages.array()->get(1));
    EXPECT_EQ(button->aImages.array()->get(2), Value(0));

    auto plain = kpITbttn({.nRow = 8, .nCol = 3, .oParent = Value(parent), .nRowHt = 1, .nColWd = 8,
                           .bAction = Counter(runs), .xImage = kNormalImage, .nImgWdPx = 16,
                           .nImgHtPx = 16});
    plain->setCaption("Text");
    // The button was made without a caption, so no static exists to take the text, and setCaption
    // does not create one later.
    EXPECT_FALSE(plain->oTstat);
    EXPECT_EQ(plain->aImages.array()->items, (std::vector<Value>{0, 0}))
        << "a text without a caption static resets the images";
    dialog->destroy();
  });
}

TEST(ImageButton, DropButtonCompletesItsArrayAndPopsTheMenu) {
  RunScenario([] {
    auto dialog = MakeDialog({440, 360});
    auto parent = MakeParent(dialog);
    int chosen = 0;
    // A menu is a list of items, each a text with its block. This one has a single item of two
    // elements, which matters for the size checked further down.
    rt::ArrayPtr items = rt::NewArray({rt::NewArray({"~First", rt::NewBlock([&](rt::ValueList&) {
                                                       return ++chosen, Value();
                                                     })})});
    rt::ArrayPtr menuBtn = rt::NewArray({items});
    ITbttnArgs args = Button(parent, {});
    args.xImage = Value(), args.aMenuBtn = menuBtn;
    auto button = kpITbttn(args);
    // The caller's own array is completed in place: it went in with the menu alone and comes back
    // with five elements. Code that shares one array between buttons therefore sees the filled-in
    // values.
    ASSERT_EQ(menuBtn->size(), 5u);
    EXPECT_EQ(menuBtn->get(2), Value(12));
    EXPECT_EQ(menuBtn->get(5), Value(2));
    auto drop = button->oDropBtn;
    ASSERT_TRUE(drop);
    // The width is the 12 filled in as element 2 and the height is the button's own. Its x is the
    // button's right edge, 20 + 80 = 100.
    EXPECT_EQ(drop->currentSize(), (Size{12, 60}));
    EXPECT_EQ(drop->currentPos(), (Point{100, button->currentPos().y})) << "right after the button";
    // In the Marlett symbol font the letter u draws a small arrow pointing down.
    EXPECT_EQ(drop->oTstat->caption, Value("u"));
    EXPECT_EQ(drop->oTstat->presParam(rt::gui::pp::kFont), Value("10.Marlett"));

    drop->lbDown({});
    drop->lbUp({});
    EXPECT_EQ(items->get(1).array()->size(), 4u) << "the menu pads the item in place";
    button->disable();
    EXPECT_TRUE(drop->lDisabled) << "the drop button follows the button";
    std::weak_ptr<kpcITbttn> weakDrop = drop;
    // Gives up the test's own strong pointer. Otherwise the weak one could not expire, whatever
    // the button does.
    drop.reset();
    button->destroy();
    PumpPending();
    EXPECT_TRUE(weakDrop.expired()) << "the drop button goes with the button";
    dialog->destroy();
  });
}

TEST(ImageButton, ComesAndGoesWithNothingLeftOver) {
  Resources resources;
  RunScenario([] {
    auto dialog = MakeDialog({440, 360});
    auto parent = MakeParent(dialog);
    std::weak_ptr<kpcITbttn> weak;
    std::weak_ptr<rt::GuiStatic> face;
    {
      int runs = 0;
      ITbttnArgs args = Button(parent, Counter(runs));
      // An empty menu is enough to get a drop button, so that its release is covered too.
      args.aMenuBtn = rt::NewArray({rt::NewArray()});
      auto button = kpITbttn(args);
      weak = button;
      face = button->oBstat;
      button->hide();
      button->show();
      button->destroy();
    }
    // The strong pointers of the block above are gone here. Pumping lets work still queued for the
    // button finish, since a queued event may hold a reference to its target.
    PumpPending();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(face.expired());
    EXPECT_EQ(parent->children().array()->size(), 0u);
    dialog->destroy();
  });
}

}  // namespace
