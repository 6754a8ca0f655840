/*
 * Checks how GuiPrintDialog turns a user's answer into a printer, with a scripted backend in place
 * of a window. The dialog passes the current printer's settings to the backend's ask and builds a
 * new GuiPrinter from the choice it gets back. The backend is shared by the whole process, so each
 * test installs its own before calling display and TearDown removes it.
 */
#include "runtime/print/guiprintdialog.h"

#include <gtest/gtest.h>

#include "runtime/print/guiprinter.h"
#include "runtime/print/printers.h"
#include "tests/runtime/graphics/guiapp.h"

namespace rt {
namespace {

// Answers the dialog as a user would, remembering what it was shown.
class Answer : public print::PrintDialogBackend {
 public:
  explicit Answer(std::optional<print::PrintChoice> choice) : choice_(std::move(choice)) {}
  std::optional<print::PrintChoice> ask(const print::PrintChoice& proposal) override {
    shown = proposal;
    // The scripted choice is returned whatever was proposed, so a test can check the proposal and
    // the result separately.
    return choice_;
  }
  print::PrintChoice shown;

 private:
  std::optional<print::PrintChoice> choice_;
};

class PrintDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureGuiApp(); }
  void TearDown() override { print::SetPrintDialogBackend(nullptr); }
};

TEST_F(PrintDialogTest, ProposesThePrintersSettingsAndReturnsAConfiguredPrinter) {
  auto current = std::make_shared<GuiPrinter>();
  ASSERT_TRUE(current->create(print::kPdfPrinterName));
  current->setNumCopies(Value(2));
  print::PrintChoice choice;
  choice.printer = print::kPdfPrinterName;
  choice.copies = 4;
  choice.orientation = 2;
  choice.collate = true;
  choice.printFile = "/tmp/chosen.pdf";
  auto answer = std::make_shared<Answer>(choice);
  print::SetPrintDialogBackend(answer);

  const auto chosen = GuiPrintDialog().display(current);
  EXPECT_EQ(answer->shown.printer, print::kPdfPrinterName);
  EXPECT_EQ(answer->shown.copies, 2);
  ASSERT_NE(chosen, nullptr);
  // The answer goes into a printer of its own; the one passed in is not handed back.
  EXPECT_NE(chosen, current);
  EXPECT_EQ(chosen->devName().text(), print::kPdfPrinterName);
  EXPECT_EQ(chosen->numCopies(), 4);
  // Called without an argument, a setter only reads the setting.
  EXPECT_EQ(chosen->setOrientation().num(), 2);
  EXPECT_EQ(chosen->setCollationMode().num(), 1);
  EXPECT_EQ(chosen->setPrintFile().text(), "/tmp/chosen.pdf");
}

TEST_F(PrintDialogTest, CancelOrAPrinterThatCannotOpenGivesNothing) {
  print::SetPrintDialogBackend(std::make_shared<Answer>(std::nullopt));
  EXPECT_EQ(GuiPrintDialog().display(), nullptr);
  print::PrintChoice gone;
  // Stands for a printer that disappears between the listing and the answer: the choice is made,
  // but the printer cannot be opened, so the result is null just as after a cancel.
  gone.printer = "Removed Meanwhile";
  print::SetPrintDialogBackend(std::make_shared<Answer>(gone));
  EXPECT_EQ(GuiPrintDialog().display(), nullptr);
}

}  // namespace
}  // namespace rt
