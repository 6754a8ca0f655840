// The text-mode boxes, separators and underline, drawn to the printer file.
// Each test runs in a process of its own, so the flag starts unset in each.

#include "library/popups/textmodeboxes.h"

#include <gtest/gtest.h>

#include "runtime/core/sets.h"
#include "runtime/os/console.h"
#include "tests/library/testfolder.h"

namespace popups {
namespace {

using rt::Value;

// The text MyBox writes with SET DEVICE TO PRINTER into a print file.
class PrintedBox : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::InstallConsoleOutput();
    rt::Set(rt::set::kConsole, false);
    rt::Set(rt::set::kPrinter, true);
    rt::Set(rt::set::kDevice, "PRINTER");
    rt::Set(rt::set::kPrintFile, (folder_ / "box.prn").string(), false);
  }
  std::string printed() {
    rt::Set(rt::set::kPrintFile, "", false);
    return libtest::ReadAll(folder_ / "box.prn");
  }
  libtest::TempFolder folder_{"popups-textbox"};
};

TEST_F(PrintedBox, PlainIsTheFirstUseAndADoubleWordInAnyCaseDrawsDouble) {
  MyBox(1, 1, 3, 5, "Double");
  EXPECT_EQ(printed(), "\r\n +===+\r\n |   |\r\n +===+");
}

TEST_F(PrintedBox, AWordThatOnlyBeginsWithDoubleDrawsSingle) {
  MyBox(0, 0, 2, 3, "DOUBLES");
  EXPECT_EQ(printed(), "+--+\r\n|  |\r\n+--+");
}

TEST_F(PrintedBox, LineDrawingAfterTheSettingAndClearAddsAFill) {
  EXPECT_EQ(MySetGraphics(true), Value(""));
  MyBox(0, 0, 2, 3, {}, "clearing");
  EXPECT_EQ(printed(), "\xDA\xC4\xC4\xBF\r\n\xB3  \xB3\r\n\xC0\xC4\xC4\xD9");
  EXPECT_EQ(MySetGraphics(false), Value(false)) << "the flag in its own sense: false is line drawing";
}

TEST(TextModeBoxes, BoxStringsFollowModeWeightFillAndTheCallersString) {
  EXPECT_EQ(BoxString(true, false, false, {}), "+-+|+-+| ");
  EXPECT_EQ(BoxString(true, true, false, "ignored"), "+=+|+=+| ");
  EXPECT_EQ(BoxString(false, true, false, {}), "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA");
  EXPECT_EQ(BoxString(false, false, true, "12345678"), "12345678 ");
}

TEST(TextModeBoxes, SeparatorsAndUnderlineInPlainMode) {
  EXPECT_EQ(MySeps("\xCD\xBA"), "=|=");
  EXPECT_EQ(MySeps("\xC4\xC5"), "-+-");
  EXPECT_EQ(underline(), std::string(77, '-'));
  MySetGraphics(true);
  EXPECT_EQ(MySeps("\xCD\xBA"), "\xCD\xBA");
  EXPECT_EQ(underline(), std::string(77, '\xC4'));
  EXPECT_EQ(MySetGraphics("text"), Value(false));
  EXPECT_EQ(underline(), std::string(77, '-')) << "a text in the flag means plain";
}

}  // namespace
}  // namespace popups
