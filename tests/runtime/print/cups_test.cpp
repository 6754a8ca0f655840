// A job printed through a real CUPS queue that the test starts itself
// (cupsqueue.h).
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/core/array.h"
#include "runtime/graphics/guipresspace.h"
#include "runtime/print/guiprinter.h"
#include "tests/runtime/graphics/guiapp.h"
#include "tests/runtime/print/cupsqueue.h"
#include "tests/runtime/print/pdfprobe.h"

namespace rt {
namespace {

using test::CupsEnvironment;
using test::CupsTest;
using test::kQueue;
using test::WaitFor;

// Prints one line through the test's own queue and waits for the PDF that its backend keeps.
// CupsTest's set-up runs first, so without a running scheduler the body is not reached.
TEST_F(CupsTest, AJobThroughTheQueueArrivesAsAPdfWithItsText) {
  GuiPrinter printer;
  const auto names = printer.list();
  ASSERT_NE(std::find(names.begin(), names.end(), kQueue), names.end());
  ASSERT_TRUE(printer.create(kQueue));
  EXPECT_EQ(printer.devName().text(), kQueue);

  const Value size = printer.paperSize();
  ASSERT_TRUE(size.isArray());
  const auto& paper = size.array()->items;
  EXPECT_GT(paper[0].num(), 0);
  // The array holds paper width and height, then the left, bottom, right and top edges of the
  // printable area, so the right edge cannot pass the width.
  EXPECT_LE(paper[4].num(), paper[0].num());
  EXPECT_LE(paper[5].num(), paper[1].num());

  GuiPresSpace ps;
  ps.create(printer.device(), paper[4].num() - paper[2].num(), paper[5].num() - paper[3].num());
  ASSERT_TRUE(printer.startDoc("cups job"));
  ps.stringAt(200, 2000, "Queued through the scheduler");
  ASSERT_TRUE(printer.endDoc());

  const QString output = CupsEnvironment::output_;
  // The job ends before the scheduler has delivered it. PdfPageCount gives 0 while the file is
  // missing, so the poll goes on until the backend renames its finished part file.
  ASSERT_TRUE(WaitFor([&] { return test::PdfPageCount(output) == 1; }, 30000)) << "no PDF arrived";
  QString text;
  for (const auto& word : test::PdfWords(output)) text += word.text + " ";
  EXPECT_EQ(text.trimmed(), "Queued through the scheduler");
}

}  // namespace
}  // namespace rt

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rt::test::EnsureGuiApp();
  ::testing::AddGlobalTestEnvironment(new rt::test::CupsEnvironment);
  // The environment's SetUp runs in here, before the first test, and GoogleTest deletes the
  // environment.
  return RUN_ALL_TESTS();
}
