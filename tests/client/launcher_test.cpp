// Starting procedures by name, and the one way the program ends: open edits
// asked about, VHC.QVF written and read back at the next start.

#include "client/launcher.h"

#include <gtest/gtest.h>

#include <future>

#include "client/mainwindow.h"
#include "library/popups/notify.h"
#include "library/window/menumanager.h"
#include "library/window/openedits.h"
#include "runtime/core/array.h"
#include "runtime/core/memvar.h"
#include "runtime/core/procedures.h"
#include "runtime/core/thread.h"
#include "runtime/gui/controls/guistatic.h"
#include "tests/client/datafolder.h"
#include "tests/runtime/gui/harness.h"

namespace client {
namespace {

using rt::Value;
using rt::gui::testing::MakeDialog;
using rt::gui::testing::RunScenario;

class Launcher : public testing::DataFolder {};

TEST_F(Launcher, StartsTheNamedProcedureInANewThreadWith25Arguments) {
  // What the procedure saw in its own thread, carried back for the test to check.
  struct Run {
    int thread = 0;
    rt::ValueList args;
  };
  // The promise hands the result across threads: get() below waits until the procedure has run, so
  // its arguments are not read too early. It can be set only once, so the procedure may be
  // launched only once.
  std::promise<Run> ran;
  rt::RegisterProcedure("LaunchedWindow", [&ran](rt::ValueList& args) {
    ran.set_value({rt::ThreadId(), args});
    return Value();
  });
  RunScenario([&] {
    auto dialog = MakeDialog();
    auto help = std::make_shared<rt::GuiStatic>(Value(dialog->drawingArea), Value(), rt::gui::Point{0, 0},
                                                rt::gui::Size{200, 20});
    ASSERT_TRUE(help->create());
    // Makes the menu manager known to the launcher, with `help` as the place for its help text;
    // that is how kpLaunchpad reaches the caption checked below.
    kpGetMMO(kpMMgr(Value(dialog), Value(help)));
    help->setCaption(Value(" Setup Details"));

    // The procedure was registered as "LaunchedWindow": names are matched without regard to case.
    kpLaunchpad("launchedwindow", {Value("ACECC")});
    EXPECT_EQ(help->caption, Value(" ")) << "the menu's help text goes first";
    Run run = ran.get_future().get();
    EXPECT_NE(run.thread, rt::ThreadId());
    // One argument was given, so the other 24 are filled with NIL. The size is asserted first
    // because the checks after it index the list.
    ASSERT_EQ(run.args.size(), 25u);
    EXPECT_EQ(run.args[0], Value("ACECC"));
    for (size_t k = 1; k < 25; ++k) EXPECT_TRUE(run.args[k].isNil()) << k;

    kpLaunchpad("NoSuchWindow");
    EXPECT_EQ(firstLines(),
              (std::vector<std::string>{"\"NoSuchWindow\" is not available in this version of the program."}));
    // An unknown name run directly gives NIL and a box of its own, the second after kpLaunchpad's.
    EXPECT_TRUE(RunByName("NoSuchAction").isNil());
    EXPECT_EQ(boxes.size(), 2u);
    dialog->destroy();
  });
}

class ProgramEnding : public testing::DataFolder {
 protected:
  // Enditall can leave a quit request behind, which must not reach the next test.
  void TearDown() override {
    rt::ClearQuitRequest();
    DataFolder::TearDown();
  }
  // Runs Enditall in a program of its own; true when it ended the program.
  bool endProgram() {
    // Enditall does not return when it ends the program, so the line after it runs only when the
    // user stays. That is why `ended` starts as true.
    bool ended = true;
    RunScenario([&] {
      client::Enditall();
      ended = false;
    });
    return ended;
  }
};

TEST_F(ProgramEnding, SavesTheSetupVariablesForTheNextStart) {
  rt::DeclarePublic("aSetupTrans");
  rt::MemvarPut("aSetupTrans", Value(rt::NewArray({"kept"})));
  EXPECT_TRUE(endProgram());
  ASSERT_TRUE(exists("VHC.QVF"));
  // The variable is emptied in memory, so "kept" can only come back from the file. Arrays count
  // from 1, hence get(1) below.
  rt::MemvarPut("aSetupTrans", Value(rt::NewArray()));
  ASSERT_TRUE(rt::RestoreMemvars("VHC.QVF"));
  Value restored = rt::MemvarGet("aSetupTrans");
  ASSERT_TRUE(restored.isArray());
  EXPECT_EQ(restored.array()->get(1), Value("kept"));
}

// Answer 1 saves and ends, answer 2 cancels the changes and ends, and answer 3 stays, in which
// case the window's callback is not called at all.
TEST_F(ProgramEnding, AsksAboutEveryOpenEditAndLetsItsWindowSaveOrStay) {
  struct Case {
    int answer;
    bool ends;
    std::vector<bool> finished;  // what each window was told: true save, false cancel
  };
  for (Case c : {Case{1, true, {true}}, Case{2, true, {false}}, Case{3, false, {}}}) {
    std::vector<bool> finished;
    // Declared before the registration because the callback needs the id that the registration
    // returns. It is captured by reference and read only when the callback runs.
    int id = 0;
    id = window::RegisterOpenEdit({"Setup FIN", [&](bool save) {
                                     finished.push_back(save);
                                     window::UnregisterOpenEdit(id);
                                   }});
    boxes.clear();
    answer = c.answer;
    EXPECT_EQ(endProgram(), c.ends) << c.answer;
    rt::ClearQuitRequest();
    EXPECT_EQ(finished, c.finished) << c.answer;
    EXPECT_EQ(firstLines(), (std::vector<std::string>{"Changes in Setup FIN are not saved yet."}));
    EXPECT_EQ(exists("VHC.QVF"), c.ends) << "staying writes nothing";
    // After answer 3 the edit is still registered and would be asked about in the next test.
    // VHC.QVF is removed as well, or the file from answer 2 would make staying look as if it had
    // written one.
    window::UnregisterOpenEdit(id);
    std::filesystem::remove(path("VHC.QVF"));
  }
}

// Each answer to the question has a hot key of its own, its text as it
// stands: a key pressed to stay never saves and ends the program.
TEST_F(ProgramEnding, EachAnswerToTheQuestionHasAHotKeyOfItsOwn) {
  int id = 0;
  id = window::RegisterOpenEdit({"Setup FIN", [&](bool) { window::UnregisterOpenEdit(id); }});
  answer = 3;  // "Stay in the program"
  EXPECT_FALSE(endProgram());
  window::UnregisterOpenEdit(id);
  ASSERT_EQ(options.size(), 1u);
  // The marks are made from the options the question really offered, so a reworded answer is
  // tested as well.
  const std::vector<std::string> marked = popups::MarkOptions(options.front());
  std::vector<std::string> shown;
  for (std::string caption : marked) {
    // Taking the marks out must give back the plain wording, which shows that marking only adds
    // signs and changes no text.
    std::erase(caption, '~');
    if (caption.starts_with("&")) caption.erase(0, 1);
    shown.push_back(caption);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Save", "Cancel the changes", "Stay in the program"}));
  for (const std::string& caption : marked) {
    std::string keys;
    // Tries every letter on every caption. "Save" and "Stay in the program" both begin with S, so
    // at least one of them has to take another letter.
    for (int key = 'A'; key <= 'Z'; ++key) {
      if (!popups::HotKeyMatches(caption, key)) continue;
      keys += static_cast<char>(key);
      for (const std::string& other : marked)
        EXPECT_TRUE(other == caption || !popups::HotKeyMatches(other, key))
            << caption << " and " << other << " share the hot key " << static_cast<char>(key);
    }
    // Exactly one letter for each answer: none would leave it without a key, and two would take a
    // letter more than it needs.
    EXPECT_EQ(keys.size(), 1u) << caption;
  }
}

}  // namespace
}  // namespace client
