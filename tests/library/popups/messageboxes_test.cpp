// The message boxes and Notify on real windows, offscreen: each box driven
// by keys typed through Qt while the scenario waits in the box's own loop.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "library/data/countdownlocks.h"
#include "library/popups/buttonboxes.h"
#include "library/popups/messagebox.h"
#include "library/popups/notify.h"
#include "library/popups/popupprompts.h"
#include "library/popups/popupsession.h"
#include "library/util/prompts.h"
#include "library/popups/yesnobox.h"
#include "runtime/core/array.h"
#include "runtime/core/thread.h"
#include "runtime/core/waitclock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "tests/library/popups/popupdriver.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/await.h"
#include "tests/support/seams.h"

namespace popups {
namespace {

using rt::Value;
using rt::gui::testing::RunScenario;
using testing::Driver;
using testing::Stroke;
using testing::TypeInto;

Value Texts(std::initializer_list<Value> items) { return Value(rt::NewArray(items)); }

// Times the body by the steady clock, which a change of the system time does not move.
double SecondsOf(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(MessageBox, EnterEscAndTheTimeOutAllEndItWithTrue) {
  RunScenario([] {
    // kpMsg has one answer, true, so both keys are expected to give the same result; what is
    // tested is that each of them ends the box.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
      Driver typist([key] { TypeInto("Note", {{key}}); });
      EXPECT_TRUE(kpMsg("Can't lock record", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "Note"));
    }
    // Not before its time; how late a loaded machine runs the timer that
    // closes it is no fault, so the bound is a test's patience.
    double took = SecondsOf([] { EXPECT_TRUE(kpMsg("Closes itself", {}, {}, {}, {}, {}, {}, {}, {}, {}, 1, "Note")); });
    // The lower bound sits a little under the 1 s asked for, to allow for the timer's rounding.
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, std::chrono::duration<double>(rt::testing::kPatience).count());
    EXPECT_FALSE(testing::IsShown("Note")) << "the window is gone when the call returns";
  });
}

TEST(MessageBox, TheTimedNoteShowsForItsTimeAndGoes) {
  RunScenario([] {
    std::atomic<bool> seen{false};
    {
      Driver watcher([&seen] { seen = testing::AwaitFocusIn("Files"); });
      // The time is given in hundredths of a second, so 60 is 0.6 s and the bound of 0.55 leaves
      // some slack. The watcher runs beside the call, because the window is gone once the call
      // returns.
      double took = SecondsOf([] { kpQmsg("Files made.", {}, 60, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "Files"); });
      EXPECT_GE(took, 0.55);
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(testing::IsShown("Files"));
    // Set up after the timed part, so the 0.6 s above is real time. With a time of 0 the clock
    // must read exactly the same before and after the call.
    rt::testing::SimulatedWaitClock simulated;
    const auto start = rt::waitclock::Now();
    kpQmsg("Gone at once", {}, 0);
    EXPECT_TRUE(rt::waitclock::Now() == start) << "the note waited";
  });
}

// The program's end closes the note at once, as it closes every box: the
// desktop's end request, and a close of the main window, which waits for its
// thread's main loop (the note's thread here) to ask its questions.
TEST(MessageBox, TheProgramsEndClosesTheTimedNoteAtOnce) {
  const struct {
    const char* what;
    std::function<void(rt::gui::EventQueue&)> end;
  } cases[] = {
      {"the end request", [](rt::gui::EventQueue& queue) { queue.post({rt::gui::event::kQuit}); }},
      {"a close that ends the program",
       [](rt::gui::EventQueue& queue) { queue.postEndingClose(Value("the main window")); }},
  };
  for (const auto& c : cases) {
    RunScenario([&c] {
      // Fetched here, on the thread that will show the note. The driver runs on another thread and
      // would get a different queue if it asked for its own.
      const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
      double took = 0;
      {
        Driver ending([&c, &queue] {
          // The end is posted once the note has the focus. Posted earlier, it could be handled
          // before the note opens, and the test would not show that an open note is closed.
          ASSERT_TRUE(testing::AwaitFocusIn("Sent"));
          c.end(*queue);
        });
        // For as long as a test waits for anything: cut short, or not at all.
        took = SecondsOf([] {
          kpQmsg("Please Check that files were sent!", {}, rt::testing::kPatience.count() * 100.0, {}, {}, {}, {}, {},
                 {}, {}, {}, {}, {}, "Sent");
        });
      }
      // The note was asked to stay as long as the test's patience, so a shorter time can come only
      // from the posted end.
      EXPECT_LT(took, std::chrono::duration<double>(rt::testing::kPatience).count())
          << c.what << " did not close the note";
      EXPECT_FALSE(testing::IsShown("Sent")) << c.what;
      // The end is the main loop's: taken there, it waits no more.
      const rt::gui::MainLoopFetch mainLoop;
      // Empties the queue while `mainLoop` is alive, so that the end event is taken here and not
      // left for whatever runs next on this thread. A time-out of 0 makes AppEvent return 0 as
      // soon as nothing is waiting.
      Value mp1, mp2, target;
      while (rt::AppEvent(mp1, mp2, target, Value(0)) != 0) {
      }
    });
  }
}

TEST(MessageBox, AKeyTypedAtTheTimedNoteGoesWithIt) {
  RunScenario([] {
    std::atomic<bool> typedWhileShown{false};
    {
      Driver typist([&typedWhileShown] {
        // The note is up for 1 s, and its state is noted right after the key. If the note had
        // already gone, the check below stops the test, which would otherwise pass without having
        // tried anything.
        TypeInto("Sent", {{Qt::Key_Return}});
        typedWhileShown = testing::IsShown("Sent");
      });
      kpQmsg("Please Check that files were sent!", {}, 100, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "Sent");
    }
    ASSERT_TRUE(typedWhileShown) << "the note went before the key was typed: the case is not reached";
    // What the note left in the queue would reach the window beneath it.
    Value mp1, mp2, target;
    // Takes what is left until AppEvent gives 0. Other events may remain from the note; a keyboard
    // event may not.
    for (int number; (number = rt::AppEvent(mp1, mp2, target, Value(0))) != 0;)
      EXPECT_NE(number, rt::gui::event::kKeyboard) << "a key typed at the note is still queued";
  });
}

// Enter follows the focus, which is on Yes when nSelect is left out and on No for 2 and also for
// 0. The letters answer wherever the focus is, Esc means No, and Q changes nothing, so the Enter
// after it still answers Yes.
TEST(YesNoBox, KeysAnswerAsTheFocusAndTheLettersSay) {
  RunScenario([] {
    struct Case {
      const char* what;
      Value nSelect;
      std::vector<Stroke> keys;
      bool answer;
    };
    const Case cases[] = {
        {"Enter on Yes", Value(), {{Qt::Key_Return}}, true},
        {"Enter on No (nSelect 2)", 2, {{Qt::Key_Return}}, false},
        {"Enter on No (nSelect 0)", 0, {{Qt::Key_Return}}, false},
        {"y while No has the focus", 2, {{Qt::Key_Y}}, true},
        {"n while Yes has the focus", 1, {{Qt::Key_N}}, false},
        {"Y in upper case", 2, {{Qt::Key_Y, Qt::ShiftModifier}}, true},
        {"Esc from Yes", 1, {{Qt::Key_Escape}}, false},
        {"other keys are ignored", 1, {{Qt::Key_Q}, {Qt::Key_Return}}, true},
    };
    for (const Case& c : cases) {
      Driver typist([&c] { TypeInto("Question", c.keys); });
      EXPECT_EQ(kpYesNo("Delete it?", c.nSelect, {}, {}, {}, {}, {}, {}, "Question"), c.answer) << c.what;
    }
    // No driver runs here and the focus is on Yes, so the false can come neither from a key nor
    // from the focused button.
    EXPECT_FALSE(kpYesNo("Nobody answers", 1, {}, {}, {}, {}, {}, {}, "Question", {}, {}, {}, {}, 1))
        << "the time-out answers No";
  });
}

TEST(YesNoBox, PictureOfTheQuestionWithItsIcon) {
  RunScenario([] {
    Driver shooter([] {
      EXPECT_TRUE(testing::SaveShot("Delete", "popups_yesno.png"));
      // N closes the box after the picture is taken; the call below waits until then.
      TypeInto("Delete", {{Qt::Key_N}});
    });
    EXPECT_FALSE(kpYesNo("ARE YOU SURE YOU WANT TO DELETE THIS RECORD?", 2, true, Texts({33554431, 16777471}), {}, {},
                         {}, {}, "Delete"));
  });
}

// P belongs to both Print and Preview. The focused one of the two wins, and with the focus on
// Cancel it is Preview, since the search goes from the last button to the first. An nSelect of 0
// puts the focus on the third button, as Enter then gives 3, while Esc gives 0 whatever has the
// focus.
TEST(ButtonBoxes, HotKeysPreferTheFocusedButtonAndEscGivesZero) {
  RunScenario([] {
    struct Case {
      Value nSelect;
      std::vector<Stroke> keys;
      int answer;
    };
    // The first two captions share their letter P.
    const Case cases[] = {
        {1, {{Qt::Key_P}}, 1}, {2, {{Qt::Key_P}}, 2}, {3, {{Qt::Key_P}}, 2}, {0, {{Qt::Key_C}}, 3},
        {2, {{Qt::Key_Return}}, 2}, {0, {{Qt::Key_Return}}, 3}, {1, {{Qt::Key_Escape}}, 0},
    };
    for (const Case& c : cases) {
      Driver typist([&c] { TypeInto("Three", c.keys); });
      EXPECT_EQ(kpP3box("Print the report?", {}, "Print", "Preview", "Cancel", c.nSelect, {}, {}, {}, {}, {}, {}, {},
                        {}, {}, {}, "Three"),
                c.answer)
          << "focus " << c.nSelect.intOr(0);
    }
    // This driver types one X, which the first box takes: it answers 1 by the x of "E~xit"
    // although the focus is on the second button. The second box has the same title but gets no
    // key and ends by its time-out.
    Driver typist([] { TypeInto("Two", {{Qt::Key_X}}); });
    EXPECT_EQ(kpP2box("Leave?", {}, "E~xit", "~Stay", 2, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "Two"), 1);
    EXPECT_EQ(kpP2box(Value(), {}, "~Go", "~Stop", {}, {}, {}, {}, {}, {}, {}, 1, {}, {}, {}, "Two"), 0)
        << "a text that is no text still shows, and the time-out gives 0";
  });
}

// The first click of the pair ends the box with 2 and the second may still be queued for a button
// that no longer exists. Handling the queue after each box brings that click out inside the test,
// and three rounds give it more than one chance to do harm.
TEST(ButtonBoxes, ASecondClickQueuedAfterTheBoxEndedRunsNothing) {
  RunScenario([] {
    for (int i = 0; i < 3; ++i) {
      Driver clicker([] { testing::DoubleClickButton("Twice", "Two"); });
      EXPECT_EQ(kpP2box("Click twice", {}, "~One", "~Two", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "Twice"), 2);
      rt::DispatchEventsUntil([](int) { return false; }, Value(20));  // the second click reaches the destroyed button
    }
  });
}

TEST(NotifyBox, OptionsHotKeysEscAndEnter) {
  RunScenario([] {
    struct Case {
      Value options;
      Value focus;
      std::vector<Stroke> keys;
      int answer;
    };
    // Without a given focus Enter takes the first option, and Down and Up both reach the second
    // because they wrap. With no options passed, R answers 1, as it is the second character of the
    // one default caption, "Press Enter to Continue". Esc gives 0 even for an empty list of
    // options.
    const Case cases[] = {
        {Texts({"No", "Yes"}), Value(), {{Qt::Key_Y}}, 2},
        {Texts({"No", "Yes"}), Value(), {{Qt::Key_N}}, 1},
        {Texts({"No", "Yes"}), Value(), {{Qt::Key_Return}}, 1},
        {Texts({"No", "Yes"}), 2, {{Qt::Key_Return}}, 2},
        {Texts({"No", "Yes"}), Value(), {{Qt::Key_Down}, {Qt::Key_Return}}, 2},
        {Texts({"No", "Yes"}), Value(), {{Qt::Key_Up}, {Qt::Key_Return}}, 2},
        {Texts({"No", "Yes"}), Value(), {{Qt::Key_Escape}}, 0},
        {Texts({" Retry ", " Quit "}), Value(), {{Qt::Key_Q}}, 2},
        {Value(), Value(), {{Qt::Key_R}}, 1},
        {Value(), Value(), {{Qt::Key_Escape}}, 0},
        {Texts({}), Value(), {{Qt::Key_Escape}}, 0},
    };
    for (const Case& c : cases) {
      // The window's title depends on the number of options, and the driver finds the window by
      // its title. A wrong choice here would leave Notify waiting for keys that never come.
      const QString title = c.options.isArray() && c.options.array()->size() > 1 ? "Choose Option" : "Message Alert";
      Driver typist([&c, title] { TypeInto(title, c.keys); });
      EXPECT_EQ(Notify("Which one?", c.options, c.focus), c.answer);
    }
  });
}

TEST(NotifyBox, AListOfAThousandNamedRowsShowsItsCountLineAtItsEnd) {
  // The picture folder is worked out once, before the scenario starts, and passed in as a full
  // path.
  const std::string pictures = std::filesystem::current_path().string();
  RunScenario([&pictures] {
    // The rows an import names as left out: a thousand, then the count of the rest.
    std::vector<Value> lines = {Value("Some items not updated for 1234567")};
    // Together with the heading and the count line this makes 1002 lines, far more than the box
    // can show at once.
    for (int record = 1; record <= 1000; ++record)
      lines.push_back(Value("LFRACE record " + std::to_string(record) + ": SNA1: Q_KILOS 1234567890123 does not fit"));
    const std::string count = "... and 250 more";
    lines.push_back(Value(count));
    QString shown;
    {
      Driver reader([&] {
        if (testing::AwaitFocusIn("Message Alert")) {
          testing::ScrollTextToEnd("Message Alert");
          // The predicate stores each reading in `shown`, so after a failed wait the check at the
          // end can still report the last line that was seen.
          rt::testing::AwaitTrue([&] { return (shown = testing::LastShownLine("Message Alert")).toStdString() == count; });
        }
        testing::SaveShot("Message Alert", QString::fromStdString(pictures + "/notify_list_scrolled_to_end.png"));
        // Enter stands outside the condition: it is typed even when the text never appeared,
        // because Notify returns only once it is answered.
        TypeInto("Message Alert", {{Qt::Key_Return}});
      });
      EXPECT_EQ(Notify(Value(rt::NewArray(lines))), 1);
    }
    EXPECT_EQ(shown.toStdString(), count) << "the last line of the list scrolled to its end";
  });
}

// A click in a long box's list of lines (to copy rows) leaves the focus
// there: Enter and Space still go on with the option that had the focus,
// and Tab reaches the buttons.
TEST(NotifyBox, AfterAClickInItsListEnterSpaceAndTabStillReachTheOptions) {
  // The 33 lines make the box long enough for a scrolling list. Each case clicks into that list
  // first, so its keys start from a focus that is on no button.
  RunScenario([] {
    std::vector<Value> lines = {Value("Rows not imported from /home/agent/report.csv")};
    for (int row = 8; row < 40; ++row) lines.push_back(Value("row " + std::to_string(row) + ": its stock cell is blank"));
    const Value list(rt::NewArray(lines));
    struct Case {
      const char* what;
      Value options;
      Value focus;
      std::vector<Stroke> keys;
      bool tabFirst;  // Tab, and the focus on a button, before the keys
      int answer;
    };
    // The choice case starts with the focus on option 2 and expects 2. This shows that the box
    // remembers which option was focused before the click and does not fall back to the first.
    const Case cases[] = {
        {"Enter", Value(), Value(), {{Qt::Key_Return}}, false, 1},
        {"Space", Value(), Value(), {{Qt::Key_Space}}, false, 1},
        {"Tab, then Enter", Value(), Value(), {{Qt::Key_Return}}, true, 1},
        {"Enter of a choice", Texts({"No", "Yes"}), 2, {{Qt::Key_Return}}, false, 2},
        {"Esc", Value(), Value(), {{Qt::Key_Escape}}, false, 0},
    };
    for (const Case& c : cases) {
      const QString title = c.options.isArray() ? "Choose Option" : "Message Alert";
      Driver user([&c, title] {
        testing::ClickText(title);
        // EXPECT and not ASSERT: a wrong focus is reported, but the keys below are still typed, so
        // the box closes and the next case can run.
        EXPECT_TRUE(testing::AwaitFocusOn(title, "QPlainTextEdit")) << c.what;
        if (c.tabFirst) {
          // Tab has to move the focus from the text to a button before Enter is typed; otherwise
          // the case would repeat the plain Enter case.
          TypeInto(title, {{Qt::Key_Tab}});
          EXPECT_TRUE(testing::AwaitFocusOn(title, "QPushButton")) << c.what;
        }
        TypeInto(title, c.keys);
      });
      EXPECT_EQ(Notify(list, c.options, c.focus), c.answer) << c.what;
    }
  });
}

// Five of the seven options fit on a page. With the focus on 7 the page is 3 to 7, and Down wraps
// to option 1. From option 1 the first Up lands on 7, on that last page, and the second on 6.
TEST(NotifyBox, PagingKeepsTheFocusedOptionAndHotKeysReachOptionsOffThePage) {
  RunScenario([] {
    Value clients = Texts({"1000001 : Alpha", "1000002 : Beta", "1000003 : Gamma", "1000004 : Delta",
                           "1000005 : Epsilon", "1000006 : Zeta", "2000007 : Eta"});
    {
      Driver typist([] { TypeInto("Choose Option", {{Qt::Key_Down}, {Qt::Key_Return}}); });
      EXPECT_EQ(Notify("Which FIN?", clients, 7), 1) << "Down on the last option wraps to the first";
    }
    {
      Driver typist([] { TypeInto("Choose Option", {{Qt::Key_Up}, {Qt::Key_Up}, {Qt::Key_Return}}); });
      EXPECT_EQ(Notify("Which FIN?", clients, 1), 6) << "Up wraps to the last page, then moves up one";
    }
    {
      // Only the seventh caption starts with 2, and the page shows 1 to 5, so the key must be
      // compared with the whole list and not just with the visible buttons.
      Driver typist([] { TypeInto("Choose Option", {{Qt::Key_2}}); });
      EXPECT_EQ(Notify("Which FIN?", clients, 1), 7) << "a hot key off the page";
    }
  });
}

TEST(NotifyBox, TheNarrowestChoiceBoxLeavesItsCaptionRoomForTheWholeTitle) {
  RunScenario([] {
    Driver measurer([] {
      // A column counts as 10 pixels, so the columns the title needs are multiplied by 10 before
      // they are compared with the width in pixels.
      EXPECT_GE(testing::ShownWidth("Choose Option"), TitleColumns("Choose Option") * 10)
          << "the caption would cut the title short";
      TypeInto("Choose Option", {{Qt::Key_Escape}});
    });
    EXPECT_EQ(Notify("Sure?", Texts({"No", "Yes"})), 0);
  });
}

TEST(NotifyBox, PictureOfAChoice) {
  RunScenario([] {
    Driver shooter([] {
      EXPECT_TRUE(testing::SaveShot("Choose Option", "popups_notify.png"));
      TypeInto("Choose Option", {{Qt::Key_Escape}});
    });
    // The focus is on "No" in the picture, and the Esc that follows it gives the 0.
    EXPECT_EQ(Notify(Texts({"Delete client 1000001?", "Its stock figures go too."}), Texts({"No", "Yes"})), 0);
  });
}

// The option Enter would take shows the focus from the box's start and after
// Up or Down, as a focused button does anywhere: its edge is drawn unlike an
// option's without the focus, and the mark goes where the focus goes.
TEST(NotifyBox, TheOptionEnterWouldTakeShowsTheFocus) {
  RunScenario([] {
    Driver user([] {
      const QString title = "Choose Option";
      ASSERT_TRUE(testing::AwaitFocusOnButton(title, "One only"));
      // The two edges are kept as samples with the focus on the first option. Later checks compare
      // against them in exchanged roles, so no fixed picture is needed and the look of the buttons
      // may change freely.
      const QImage marked = testing::ButtonEdge(title, "One only"), plain = testing::ButtonEdge(title, "All FINs");
      ASSERT_FALSE(marked.isNull());
      EXPECT_NE(marked, plain) << "the focused option looks as the other does";
      TypeInto(title, {{Qt::Key_Down}});
      // Waits until the focus has really moved; an edge taken straight after the key could still
      // be the old one.
      ASSERT_TRUE(testing::AwaitFocusOnButton(title, "All FINs"));
      EXPECT_EQ(testing::ButtonEdge(title, "All FINs"), marked) << "the mark did not go with the focus";
      EXPECT_EQ(testing::ButtonEdge(title, "One only"), plain) << "the mark stayed where the focus was";
      EXPECT_TRUE(testing::SaveShot(title, "popups_notify_focus.png"));
      TypeInto(title, {{Qt::Key_Return}});
    });
    EXPECT_EQ(Notify("What files to send", Texts({"One only", "All FINs"})), 2);
  });
}

// The older box runs on the scenario's thread, the newer one on a thread that the driver starts.
// Each call must return its own answer, 1 and 2, though both boxes offer the same letters.
TEST(Popups, TwoApplicationModalBoxesInTwoThreadsEachAnswerTheirOwnCaller) {
  RunScenario([] {
    // The -1 is no possible answer of the box, so a thread that never finished cannot be taken for
    // one that answered. Both variables are declared outside the driver so that they outlive it.
    std::atomic<int> newerAnswer{-1};
    std::unique_ptr<rt::Thread> newerThread;
    Driver typist([&] {
      ASSERT_TRUE(testing::AwaitFocusIn("Older"));
      newerThread = std::make_unique<rt::Thread>();
      newerThread->start([&newerAnswer] {
        newerAnswer = kpP2box("Newer?", {}, "~One", "~Two", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "Newer");
      });
      ASSERT_TRUE(testing::AwaitFocusIn("Newer"));
      // T sent to the older box while the newer one is up must be dropped. Were it accepted, the
      // older call would return 2 instead of the expected 1.
      testing::TypeIntoShown("Older", {{Qt::Key_T}});  // the older box takes no input meanwhile
      TypeInto("Newer", {{Qt::Key_T}});
      // The newer box has to be finished before the O is typed, because until then the older one
      // takes no input.
      ASSERT_TRUE(newerThread->wait(500)) << "the newer box did not answer its key";
      TypeInto("Older", {{Qt::Key_O}});
    });
    EXPECT_EQ(kpP2box("Older?", {}, "~One", "~Two", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "Older"), 1);
    EXPECT_EQ(newerAnswer, 2);
  });
}

}  // namespace
}  // namespace popups

namespace popups {
namespace {

TEST(PopupPrompts, TheUtilitiesQuestionsGoToThePopups) {
  RunScenario([] {
    // UsePopupPrompts replaces the prompts for the whole program, so the former ones are kept here
    // and put back at the end for the tests that follow.
    util::Prompts before = util::CurrentPrompts();
    UsePopupPrompts();
    {
      // The options reach the box as a plain list, and R matches " Retry " by the character after
      // its blank, which gives 1.
      Driver typist([] { TypeInto("Choose Option", {{Qt::Key_R}}); });
      EXPECT_EQ(util::Notify({"Cannot write the file."}, {" Retry ", " Quit ", " Other "}), 1);
    }
    {
      Driver typist([] {
        // These prompts carry a single blank as their title, so that is what the driver searches
        // for.
        testing::TypeTextInto(" ", "notes.txt");
        TypeInto(" ", {{Qt::Key_Return}});
      });
      EXPECT_EQ(util::CurrentPrompts().getName("Enter file name:"), "notes.txt");
    }
    {
      Driver typist([] { TypeInto(" ", {{Qt::Key_Escape}}); });
      // A cancelled prompt comes back as an empty name, so a caller of getName cannot tell Esc
      // from an empty answer.
      EXPECT_EQ(util::CurrentPrompts().getName("Enter file name:"), "");
    }
    {
      Driver typist([] { TypeInto(" ", {{Qt::Key_Y}}); });
      EXPECT_TRUE(util::CurrentPrompts().yesNo("The file exists. Replace it?"));
    }
    {
      Driver typist([] {
        testing::SaveShot(" ", "popups_yesno_with_look.png");
        TypeInto(" ", {{Qt::Key_Return}});
      });
      util::BoxLook look;
      look.colours = util::WhiteOnRed();
      look.icon = Value(true);
      // The focus counts from 1, so 2 is No. Enter then answers false, which proves that the look
      // was passed on, since Yes would be the default.
      look.focus = 2;
      look.widthAdj = Value(6);
      EXPECT_FALSE(util::YesNo({"ARE YOU SURE YOU WANT TO DELETE THIS RECORD?"}, look)) << "Enter on the focused No";
    }
    {
      Driver typist([] {
        // Waits for the first text, then looks for the second without waiting, as both belong to
        // the same box and show together.
        EXPECT_TRUE(testing::AwaitShownText(" ", "File opening error"));
        EXPECT_TRUE(testing::ShowsText(" ", "Notify System Administrator"));
        TypeInto(" ", {{Qt::Key_Return}});
      });
      util::Message({"File opening error", "Notify System Administrator"}, 0, util::BoxLook{});
    }
    util::SetPrompts(before);
  });
}

TEST(PopupPrompts, TheLockCountdownShowsABillboard) {
  RunScenario([] {
    const data::CountdownServices before = data::CurrentCountdownServices();
    UsePopupPrompts();
    // Taken after UsePopupPrompts; read before it, this copy would still hold the former services.
    const data::CountdownServices board = data::CurrentCountdownServices();
    board.openBoard({"   Locking Record...", 1, -2, Value(rt::NewArray({16777216, 33554431})), Value(), "9.Arial"});
    // openBoard returns while the board stays up, unlike the boxes above, so the scenario thread
    // can set a line and check the window itself without a driver.
    board.setLine(3, "4");
    EXPECT_TRUE(testing::AwaitShownText("   Locking Record...", "4"));
    EXPECT_TRUE(testing::SaveShot("   Locking Record...", "popups_countdown_board.png"));
    board.closeBoard();
    // Handles what closing the board left pending, so the check below sees the window in its final
    // state.
    rt::gui::testing::PumpPending();
    EXPECT_FALSE(testing::IsShown("   Locking Record..."));
    // Puts the former services back, for the same reason as the prompts in the test above.
    data::SetCountdownServices(before);
  });
}

}  // namespace
}  // namespace popups
