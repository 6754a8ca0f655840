// The library's defaults: what each get/set function keeps and returns, and
// which of them a change in one thread reaches in another.

#include "library/controls/librarydefaults.h"

#include <gtest/gtest.h>

#include <thread>

#include "runtime/core/array.h"
#include "runtime/core/locale.h"
#include "runtime/core/procedures.h"
#include "runtime/os/programinfo.h"

namespace {

// Runs `body` in a new thread and waits for it.
void InOtherThread(const std::function<void()>& body) { std::thread(body).join(); }

TEST(LibraryDefaults, FontChangesOnlyWithNonEmptyText) {
  EXPECT_EQ(kpSetFont(), rt::Value("10.Tessel Crt"));
  EXPECT_EQ(kpSetFont(""), rt::Value("10.Tessel Crt"));
  // A setter returns the value that held before the call, so the new font appears only in the next
  // answer. Empty text changes nothing and simply reads the current font.
  EXPECT_EQ(kpSetFont("9.Arial"), rt::Value("10.Tessel Crt"));
  rt::Value seen;
  InOtherThread([&] { seen = kpSetFont(); });
  EXPECT_EQ(seen, rt::Value("9.Arial")) << "a font set in one thread holds for every thread";
  // The font is shared by the whole process, so it has to be put back for later tests.
  EXPECT_EQ(kpSetFont("10.Tessel Crt"), rt::Value("9.Arial"));
}

TEST(LibraryDefaults, ColourPairStartsAsDefaultForegroundOnWindowBackground) {
  rt::Value start = kpSetColor();
  ASSERT_TRUE(start.isArray());
  EXPECT_EQ(start.array()->get(1), rt::Value(16777216));
  EXPECT_EQ(start.array()->get(2), rt::Value(-2));
  rt::Value pair = rt::NewArray({0, 0});
  EXPECT_EQ(kpSetColor(pair), start);
  EXPECT_EQ(kpSetColor(), pair);
  // Puts the starting pair back, as the colours outlast this test.
  kpSetColor(start);
}

TEST(LibraryDefaults, ParentStaysUntilANonEmptyValue) {
  EXPECT_TRUE(kpSetParent().isNil());
  EXPECT_TRUE(kpSetParent(rt::Value()).isNil());
}

TEST(LibraryDefaults, CoordinateModeIsLowerCasedAndKeptPerThread) {
  EXPECT_EQ(kpSetCoords("LLPX"), rt::Value("rc"));
  EXPECT_EQ(kpSetCoords(), rt::Value("llpx"));
  rt::Value seen;
  // The new thread starts from "rc", not from the "llpx" set here. Its own change to "PX" does not
  // come back either: the last call still finds "llpx".
  InOtherThread([&] { seen = kpSetCoords("PX"); });
  EXPECT_EQ(seen, rt::Value("rc")) << "another thread's controls keep their own mode";
  EXPECT_EQ(kpSetCoords("rc"), rt::Value("llpx"));
}

TEST(LibraryDefaults, BrowseEditKillTakesOnlyText) {
  EXPECT_EQ(kpSetBrowEditKill("SAVE"), rt::Value("cancel"));
  // A number is ignored but still gets the current setting as its answer, "save" in lower case.
  // The next line proves that the 1 was not kept.
  EXPECT_EQ(kpSetBrowEditKill(1), rt::Value("save"));
  EXPECT_EQ(kpSetBrowEditKill("cancel"), rt::Value("save"));
}

TEST(LibraryDefaults, DecimalSeparatorKeepsTheLocalesApart) {
  // The expected value is read from the machine's locale, so the test does not depend on where it
  // runs.
  const std::string os = rt::LocaleItem(rt::localeitem::kDecimalSeparator);
  EXPECT_EQ(kpDecSep("S"), os);
  EXPECT_EQ(kpDecSep(), os);
  EXPECT_EQ(kpDecSep(","), os);
  EXPECT_EQ(kpDecSep(), ",");
  // "OS" reports the system's separator while the comma set above stays in force, as the return
  // value of the next call shows. That call also restores the start.
  EXPECT_EQ(kpDecSep("OS"), os);
  EXPECT_EQ(kpDecSep(os), ",");
}

TEST(LibraryDefaults, RuntimeVersionIsTheNumberEndingItsVersionText) {
  const std::string text = rt::os::RuntimeVersionText();
  // Takes the last four characters as the number: a text ending in "2.00" gives 2.
  EXPECT_DOUBLE_EQ(kpHldVer(), std::stod(text.substr(text.size() - 4)));
}

// Stands in for a tooltip window and counts how often it is stopped and destroyed.
class FakeToolTip : public kpcToolTip {
 public:
  void showtip(const rt::Value&, const rt::Value&) override {}
  void killtip() override { ++kills; }
  void destroy() override { ++destroys; }
  int kills = 0, destroys = 0;
};

TEST(LibraryDefaults, ToolTipComesFromItsThreadAndGoesWithKillAndDestroy) {
  EXPECT_TRUE(kpSetToolTip(false).isNil()) << "no tooltip: nothing to stop";
  // Must come before the registration below: with no launching procedure there is nothing to make
  // the object, and the result is nil.
  EXPECT_TRUE(kpSetToolTip(true).isNil()) << "no procedure makes a tooltip";

  auto made = std::make_shared<FakeToolTip>();
  rt::Value arguments;
  // kpSetToolTip finds its maker by this name. The procedure does not return the tooltip, it
  // passes it back through kpTTHandOff, and without that call the starter would have no object to
  // answer with.
  rt::RegisterProcedure("kpTTlaunch", [&](rt::ValueList& args) {
    arguments = rt::NewArray(args);
    kpTTHandOff(made);
    return rt::Value();
  });
  rt::Value tooltip = kpSetToolTip(true, 300, 50, 200);
  EXPECT_EQ(tooltip.as<FakeToolTip>(), made);
  EXPECT_EQ(arguments.array()->get(1), rt::Value(300));
  EXPECT_EQ(arguments.array()->size(), 4u);
  EXPECT_EQ(kpSetToolTip(true), tooltip) << "a second start keeps the object";
  EXPECT_EQ(kpSetToolTip(), tooltip);

  // Stopping calls killtip and destroy once each and forgets the object, so the answer is nil
  // again.
  EXPECT_TRUE(kpSetToolTip(false).isNil());
  EXPECT_EQ(made->kills, 1);
  EXPECT_EQ(made->destroys, 1);
}

}  // namespace
