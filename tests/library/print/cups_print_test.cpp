// The print engine and the preview printing through a real CUPS queue that
// the test starts itself (cupsqueue.h): what arrives, and the copies a
// preview job asks for.
#include <gtest/gtest.h>

#include <QFile>

#include "library/print/kpcprv3.h"
#include "tests/runtime/gui/harness.h"
#include "tests/runtime/print/cupsqueue.h"
#include "tests/runtime/print/pdfprobe.h"

namespace {

using rt::Value;
using rt::test::CupsEnvironment;
using rt::test::kQueue;
using rt::test::WaitFor;

class CupsPrintTest : public rt::test::CupsTest {
 protected:
  void SetUp() override {
    // The base set-up runs first. Both files are shared by the tests here, so an output left by
    // the previous test must go, or Arrived would read it at once in place of the new job.
    rt::test::CupsTest::SetUp();
    QFile::remove(CupsEnvironment::output_);
    QFile::remove(CupsEnvironment::output_ + ".copies");
  }
  QString Arrived() {
    QString text;
    // The queue works on its own after endDoc, so the file is waited for. When it does not come
    // the text stays empty and the comparison fails, instead of a missing file being opened.
    if (!WaitFor([] { return QFile::exists(CupsEnvironment::output_); }, 30000)) return text;
    for (const auto& word : rt::test::PdfWords(CupsEnvironment::output_)) text += word.text + " ";
    return text.trimmed();
  }
};

TEST_F(CupsPrintTest, TheEnginePrintsItsPagesOnTheQueue) {
  rt::gui::testing::RunScenario([&] {
    auto p = std::make_shared<kpcPrn3>(Value(kQueue));
    ASSERT_FALSE(p->lInitErr);
    p->create();
    EXPECT_GT(p->nPgWd, 0);
    ASSERT_TRUE(p->startDoc(Value("engine job")));
    p->PrCenter(2, "Engine");
    p->newPage();
    p->PrLn(3, 1, "Second");
    EXPECT_TRUE(p->endDoc());
    p->destroy();
  });
  EXPECT_EQ(Arrived(), "Engine Second");
  EXPECT_EQ(rt::test::PdfPageCount(CupsEnvironment::output_), 2);
}

TEST_F(CupsPrintTest, APreviewPrintsOneJobThatAsksForItsCopies) {
  rt::gui::testing::RunScenario([&] {
    auto p = std::make_shared<kpcPrv3>(Value(kQueue));
    p->create();
    p->startDoc();
    p->PrLn(2, 1, "One");
    p->newPage();
    p->PrLn(2, 1, "Two");
    p->endDoc();
    p->lPrnPrompt = false;
    p->nNumCopies = 2;
    EXPECT_TRUE(p->printSeg("all"));
    p->destroy();
  });
  // The file holds each page once, and the number 2 stands in the .copies file: the copies are
  // left to the queue, unlike on the PDF printer, which writes the pages twice.
  EXPECT_EQ(Arrived(), "One Two");
  QFile copies(CupsEnvironment::output_ + ".copies");
  ASSERT_TRUE(copies.open(QIODevice::ReadOnly));
  EXPECT_EQ(copies.readAll().trimmed(), "2");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new CupsEnvironment);
  // The environment has to be registered before this call; googletest owns it and deletes it.
  return RUN_ALL_TESTS();
}
