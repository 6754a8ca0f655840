// Starting procedures by name, and the one way the program ends: open edits
// asked about, VHC.QVF written and read back at the next start.

#include "client/launcher.h"

#include <gtest/gtest.h>

#include <future>

#include "client/mainwindow.h"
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
  struct Run {
    int thread = 0;
    rt::ValueList args;
  };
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
    kpGetMMO(kpMMgr(Value(dialog), Value(help)));
    help->setCaption(Value(" Setup Details"));

    kpLaunchpad("launchedwindow", {Value("ACECC")});
    EXPECT_EQ(help->caption, Value(" ")) << "the menu's help text goes first";
    Run run = ran.get_future().get();
    EXPECT_NE(run.thread, rt::ThreadId());
    ASSERT_EQ(run.args.size(), 25u);
    EXPECT_EQ(run.args[0], Value("ACECC"));
    for (size_t k = 1; k < 25; ++k) EXPECT_TRUE(run.args[k].isNil()) << k;

    kpLaunchpad("NoSuchWindow");
    EXPECT_EQ(firstLines(),
              (std::vector<std::string>{"\"NoSuchWindow\" is not available in this version of the program."}));
    EXPECT_TRUE(RunByName("NoSuchAction").isNil());
    EXPECT_EQ(boxes.size(), 2u);
    dialog->destroy();
  });
}

class ProgramEnding : public testing::DataFolder {
 protected:
  void TearDown() override {
    rt::ClearQuitRequest();
    DataFolder::TearDown();
  }
  // Runs Enditall in a program of its own; true when it ended the program.
  bool endProgram() {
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
  rt::MemvarPut("aSetupTrans", Value(rt::NewArray()));
  ASSERT_TRUE(rt::RestoreMemvars("VHC.QVF"));
  Value restored = rt::MemvarGet("aSetupTrans");
  ASSERT_TRUE(restored.isArray());
  EXPECT_EQ(restored.array()->get(1), Value("kept"));
}

TEST_F(ProgramEnding, AsksAboutEveryOpenEditAndLetsItsWindowSaveOrStay) {
  struct Case {
    int answer;
    bool ends;
    std::vector<bool> finished;  // what each window was told: true save, false cancel
  };
  for (Case c : {Case{1, true, {true}}, Case{2, true, {false}}, Case{3, false, {}}}) {
    std::vector<bool> finished;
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
    window::UnregisterOpenEdit(id);
    std::filesystem::remove(path("VHC.QVF"));
  }
}

}  // namespace
}  // namespace client
