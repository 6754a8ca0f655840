// The print preview: recording pages, the window's keys and zoom on recorded
// pages, printing all, a range and copies from it onto the PDF printer, and
// what the user is told when printing fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QThread>
#include <thread>
#include <QTemporaryDir>

#include "library/print/kpcprv3.h"
#include "library/print/printprompts.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/print/printers.h"
#include "tests/runtime/graphics/emfwriter.h"
#include "tests/runtime/gui/harness.h"
#include "tests/runtime/print/pdfprobe.h"
#include "tests/support/await.h"

namespace {

using rt::Value;
using rt::gui::event::kKeyboard;

constexpr int kEsc = 27, kPgUp = 65569, kPgDn = 65570, kCtrlComma = 590012;

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  // The bar goes in only when something is there already, so lines {a, b} give a|b, but an empty
  // first line leaves no bar behind.
  for (const auto& l : lines) all += (all.empty() ? "" : "|") + l;
  return all;
}

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::print::SetPdfFolder(folder_.path().toStdString());
    // The three ways of telling share one list, so these tests see what was told and in which
    // order, but not by which kind of box.
    auto tell = [this](const std::vector<std::string>& lines, const Value&) { told_.push_back(Joined(lines)); };
    old_ = print::SetPrompts({.message = tell,
                              .inform = tell,
                              .note = tell,
                              .confirm =
                                  [this](const std::vector<std::string>& lines, const Value&) {
                                    // Questions are noted and answered with yes, so a print job
                                    // goes on without a user.
                                    asked_.push_back(Joined(lines));
                                    return true;
                                  },
                              .askPage =
                                  [this](int nLen, const Value&) {
                                    asked_.push_back("page of " + std::to_string(nLen));
                                    return page_;
                                  }});
  }
  void TearDown() override {
    // The prompts and the PDF folder outlive the test, and the lambdas hold this fixture's
    // address, so both must be put back before the fixture goes.
    print::SetPrompts(old_);
    rt::print::SetPdfFolder("");
  }
  // A preview of `pages` pages, each naming its number.
  std::shared_ptr<kpcPrv3> Recorded(int pages, const Value& jobName = {}) {
    auto p = std::make_shared<kpcPrv3>(Value("PDF"));
    p->create();
    p->startDoc(jobName);
    for (int i = 1; i <= pages; ++i) {
      // startDoc has already begun the first page, so newPage is called only from the second on;
      // otherwise the preview would start with an empty page.
      if (i > 1) p->newPage();
      p->PrLn(2, 3, "Page" + std::to_string(i));
    }
    p->endDoc();
    return p;
  }
  QStringList PrintedPages(const std::shared_ptr<kpcPrv3>& p) {
    QStringList words;
    // Each recorded page holds a single word without blanks, so the list of words is also the list
    // of pages in print order.
    for (const auto& w : rt::test::PdfWords(QString::fromStdString(p->lastPdfFile()))) words << w.text;
    return words;
  }

  QTemporaryDir folder_;
  print::Prompts old_;
  // The page number askPage answers with; 0 stands for a cancel.
  int page_ = 0;
  std::vector<std::string> told_;
  std::vector<std::string> asked_;
};

// A window of the thread whose keys go to the preview's key handler: keys
// posted to it are handled by the preview window's own loop, in order.
std::shared_ptr<rt::GuiDialog> Driver(const std::shared_ptr<kpcPrv3>& p) {
  auto driver = rt::gui::testing::MakeDialog({50, 50});
  // The block holds the shared pointer, so the preview lives at least as long as the handler that
  // uses it.
  driver->onKeyboard = rt::NewBlock([p](rt::ValueList& a) {
    p->pWinKeys(rt::gui::WholeKey(a[0]));
    return Value();
  });
  return driver;
}

void PostKeys(const std::shared_ptr<rt::gui::Window>& to, std::initializer_list<int> keys) {
  // The keys are queued before openPwin is called and wait there until its loop takes them. The
  // last key queued must be one that closes the window, or openPwin would not return.
  for (int key : keys) to->post(kKeyboard, Value(key));
}

TEST_F(PreviewTest, RecordingKeepsOneSegmentAPageAndOrientStartsOneOnlyOnASwitch) {
  rt::gui::testing::RunScenario([&] {
    auto p = Recorded(3);
    EXPECT_EQ(p->aSegments.size(), 3u);
    EXPECT_EQ(p->nPage, 3);
    EXPECT_EQ(p->cOrient, "P");
    p->startDoc();  // a further run of pages is appended
    p->orient(Value("PORT"));  // already portrait: no page
    p->orient(Value("landscape"));  // not a flag
    // Three pages, and one more from the second startDoc. Neither orient call above adds a
    // segment; land does, in small letters too, and a repeat does not.
    EXPECT_EQ(p->aSegments.size(), 4u);
    p->orient(Value("land"));
    EXPECT_EQ(p->aSegments.size(), 5u);
    p->orient(Value("LAND"));
    EXPECT_EQ(p->aSegments.size(), 5u);
    p->endDoc();
    p->destroy();
  });
}

TEST_F(PreviewTest, APreviewWithoutAPrinterRecordsAndShowsNothing) {
  rt::gui::testing::RunScenario([&] {
    auto p = std::make_shared<kpcPrv3>(Value("No Such Printer"));
    p->create();
    EXPECT_TRUE(p->lInitErr);
    EXPECT_FALSE(p->startDoc());
    p->PrLn(1, 1, "nothing");
    EXPECT_FALSE(p->newPage());
    EXPECT_TRUE(p->aSegments.empty());
    EXPECT_EQ(p->openPwin(), 0);
    EXPECT_EQ(p->calcVP(), rt::gfx::ViewPort{});
    EXPECT_FALSE(p->printSeg("all"));
    p->destroy();
  });
  // One message for the whole run: the calls after the failed opening return false, 0 or an empty
  // value and tell nothing more.
  EXPECT_EQ(told_, std::vector<std::string>{"Printer Not Initialized|Notify System Administrator"});
}

TEST_F(PreviewTest, KeysPageAndZoomTheRecordedPagesAndEscCloses) {
  rt::gui::testing::RunScenario([&] {
    auto p = Recorded(3);
    auto driver = Driver(p);
    PostKeys(driver, {'-', ',', kCtrlComma, '.', '.', '.', '=', kEsc});
    // The loop works through the queued keys and returns 0 after Esc. The window stays open, so
    // the parts below go on from the page and zoom reached here.
    EXPECT_EQ(p->openPwin(), 0);
    EXPECT_EQ(p->nLevel, 4);  // four initial steps, one out, one in
    EXPECT_EQ(p->nCurPage, 3);  // last, first, then on to the last; no wrap
    EXPECT_TRUE(p->oPwin->isVisible());  // left open until destroy

    // C closes outside page mode; Q and R do nothing there.
    PostKeys(p->oKeySay, {'Q', 'r', ',', 'C'});
    EXPECT_EQ(p->openPwin(), 0);
    EXPECT_EQ(p->nCurPage, 2);

    // In page mode C continues, R runs, Q quits.
    PostKeys(p->oKeySay, {'c'});
    // With true as first argument the window works in page mode, and the answer tells the caller
    // how to go on: 1 for continue, 2 for run, 0 for quit.
    EXPECT_EQ(p->openPwin(Value(true)), 1);
    PostKeys(p->oKeySay, {327762});
    EXPECT_EQ(p->openPwin(Value(true)), 2);
    PostKeys(p->oKeySay, {'q'});
    EXPECT_EQ(p->openPwin(Value(true)), 0);

    // Zoom stays within 0 to 8.
    for (int i = 0; i < 6; ++i) p->zoom(1);
    // Six steps in from level 4 would give 10; the level stops at 8, and a further step leaves the
    // page size alone as well.
    EXPECT_EQ(p->nLevel, 8);
    const rt::gui::Size big = p->oPage->currentSize();
    p->zoom(1);
    EXPECT_EQ(p->oPage->currentSize(), big);
    p->zoom(0);
    EXPECT_EQ(p->nLevel, 8);

    const QString png = QDir::current().absoluteFilePath("library_print_preview.png");
    PostKeys(p->oKeySay, {kCtrlComma, '-', '-', '-', '-', kEsc});
    p->openPwin();
    rt::gui::testing::PumpPending();
    EXPECT_TRUE(rt::gui::CallOnQt([&] { return p->oPwin->widget()->grab().save(png); }));
    p->destroy();
    driver->destroy();
  });
}

TEST_F(PreviewTest, PageUpAndPageDownMoveTheSameAmountAndAtLeastOneStep) {
  rt::gui::testing::RunScenario([&] {
    auto p = Recorded(1);
    PostKeys(Driver(p), {kEsc});
    // Esc is waiting already, so this call only opens the window and returns. Because the window
    // stays open, the keys can be given to pWinKeys directly and each effect measured.
    p->openPwin(Value(), Value(false), Value(), Value(8));
    const double start = p->oArea->nVTrakker;
    p->pWinKeys(kPgDn);
    const double down = p->oArea->nVTrakker - start;
    p->pWinKeys(kPgUp);
    EXPECT_GT(down, 0);
    EXPECT_EQ(p->oArea->nVTrakker, start);
    // An area under 50 pixels high still moves one step down, never up.
    p->oArea->setSize({p->oArea->currentSize().w, 30});
    const double before = p->oArea->nVTrakker;
    p->pWinKeys(kPgDn);
    EXPECT_EQ(p->oArea->nVTrakker, before + 1);
    p->destroy();
  });
}

TEST_F(PreviewTest, TwoCopiesAreOneJobWhoseFileHoldsThePagesTwice) {
  rt::gui::testing::RunScenario([&] {
    auto p = Recorded(3);
    p->setNumCopies(Value(3));  // the device's own count does not multiply
    p->nNumCopies = 2;
    EXPECT_TRUE(p->printSeg("all"));
    EXPECT_EQ(asked_, std::vector<std::string>{"Print 2 Copies|of|All Pages?"});
    const QString file = QString::fromStdString(p->lastPdfFile());
    EXPECT_EQ(QDir(folder_.path()).entryList({"*.pdf"}).size(), 1);
    // Three pages times the preview's 2 copies make 6. If the device's count of 3 came in as well,
    // there would be 18.
    EXPECT_EQ(rt::test::PdfPageCount(file), 6);
    EXPECT_EQ(PrintedPages(p), (QStringList{"Page1", "Page2", "Page3", "Page1", "Page2", "Page3"}));
    EXPECT_TRUE(p->lPrinted);
    // Called without a value it only reads here, and shows that printing left the device's count
    // at 3.
    EXPECT_EQ(p->setNumCopies().intOr(0), 3);
    p->destroy();
  });
}

TEST_F(PreviewTest, ARangeFromTheWindowPrintsThosePagesAndBadRangesAreTold) {
  rt::gui::testing::RunScenario([&] {
    auto p = Recorded(4);
    PostKeys(Driver(p), {'e', kEsc});
    p->openPwin(Value(), Value(), Value(), Value(0), Value(false));
    rt::gui::testing::PumpPending();
    EXPECT_EQ(p->cPrintWhat, "range");
    struct Case {
      const char* from;
      const char* to;
      const char* told;
    };
    const Case cases[] = {{"3", "2", "First page # must be|less than second page #"},
                          {"0", "4", "One or more Range values is empty"},
                          {"2", "99", "A page # is out of Range"},
                          {"", "3", "One or more Range values is empty"}};
    for (const Case& c : cases) {
      told_.clear();
      p->oPget->setData(Value(c.from));
      p->oTget->setData(Value(c.to));
      p->pWinKeys('P');
      // Comparing the whole list also shows that nothing was printed, because a finished print
      // adds a message of its own. A 0 counts as empty, and 99 lies past the 4 recorded pages.
      EXPECT_EQ(told_, std::vector<std::string>{c.told}) << c.from << "-" << c.to;
    }
    p->oPget->setData(Value("2"));
    p->oTget->setData(Value("3"));
    told_.clear();
    p->pWinKeys('p');
    EXPECT_EQ(told_, std::vector<std::string>{"Printed to the file|" + p->lastPdfFile()});
    EXPECT_EQ(PrintedPages(p), (QStringList{"Page2", "Page3"}));
    p->destroy();
  });
}

TEST_F(PreviewTest, PrintingNamesTheFileAfterTheDocumentAndTellsWhereItWent) {
  rt::gui::testing::RunScenario([&] {
    auto p = Recorded(1, Value("Stock/ACE Report"));
    p->lPrnPrompt = false;
    ASSERT_TRUE(p->printSeg("all"));
    // The slash of the job name becomes an underscore, since in a file name it would mean a
    // folder.
    const std::string file = folder_.filePath("Stock_ACE Report.pdf").toStdString();
    EXPECT_EQ(p->lastPdfFile(), file);
    EXPECT_EQ(told_, std::vector<std::string>{"Printed to the file|" + file});
    p->destroy();
  });
}

TEST_F(PreviewTest, PrintingThatFailsIsToldAndNotCountedAsPrinted) {
  rt::gui::testing::RunScenario([&] {
    auto p = Recorded(2);
    p->lPrnPrompt = false;
    // No folder can be made under /proc, so the file cannot be written, whatever rights the test
    // runs with.
    p->setPrintFile(Value("/proc/no-such-folder/report.pdf"));
    EXPECT_FALSE(p->printSeg("curr"));
    EXPECT_FALSE(p->lPrinted);
    EXPECT_EQ(told_, std::vector<std::string>{"Printing failed|on PDF"});
    p->destroy();
  });
}

TEST_F(PreviewTest, GoToPageAsksOnlyForMoreThanOnePageAndACancelStays) {
  rt::gui::testing::RunScenario([&] {
    auto p = Recorded(3);
    PostKeys(Driver(p), {kEsc});
    p->openPwin();
    page_ = 2;
    p->pWinKeys('n');
    EXPECT_EQ(p->nCurPage, 2);
    page_ = 0;
    p->pWinKeys(327758);  // Alt+N, cancelled
    EXPECT_EQ(p->nCurPage, 2);
    EXPECT_EQ(asked_, (std::vector<std::string>{"page of 3", "page of 3"}));
    p->destroy();

    asked_.clear();
    auto single = Recorded(1);
    PostKeys(Driver(single), {kEsc});
    single->openPwin();
    single->pWinKeys('N');
    EXPECT_TRUE(asked_.empty());
    single->destroy();
  });
}

// Waits for the visible window titled `title`, saves its picture and closes
// it with `key`, as the user would, from outside the scenario.
std::thread CloseWindowWith(const QString& title, Qt::Key key, const QString& png) {
  // Runs on a thread of its own because the call that opens the window does not return until it is
  // closed. The values are captured by copy, as the thread outlives this function's arguments.
  return std::thread([title, key, png] {
    QWidget* modal = nullptr;
    rt::testing::AwaitTrue([&] {
      // Widgets may be touched only on Qt's thread, so each look at the window list goes there.
      modal = rt::gui::CallOnQt([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          if (w->isVisible() && w->windowTitle() == title) return w;
        }
        return static_cast<QWidget*>(nullptr);
      });
      return modal != nullptr;
    });
    // On a time-out this leaves the thread's function, so the null pointer is not used below.
    ASSERT_NE(modal, nullptr);
    QThread::msleep(100);
    rt::gui::CallOnQt([&] {
      modal->grab().save(png);
      QTest::keyClick(modal, key);
    });
  });
}

TEST_F(PreviewTest, TheHelpPageListsTheKeysAndClosesOnEnter) {
  const std::string text = PreviewHelpText();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 36);
  // The first line is checked with its padding: the text about the key starts at offset 19, and
  // blanks fill it up to 52 characters.
  EXPECT_EQ(text.substr(0, 52), "Up/Down Arrow      Scroll up/down 10 pixels         ");
  rt::gui::testing::RunScenario([&] {
    auto p = Recorded(1);
    PostKeys(Driver(p), {kEsc});
    p->openPwin();
    std::thread closer = CloseWindowWith("    Print Preview Help", Qt::Key_Return,
                                         QDir::current().absoluteFilePath("library_print_help.png"));
    p->pWinKeys('h');
    // The closer must be joined before it goes out of scope; a thread still joinable there would
    // end the program.
    closer.join();
    EXPECT_TRUE(p->oPwin->isVisible());
    p->destroy();
  });
}

TEST_F(PreviewTest, DeveloperModeMovesTheReferenceRowAndColumnWithShiftArrows) {
  rt::gui::testing::RunScenario([&] {
    auto p = std::make_shared<kpcPrv3>(Value("PDF"), Value(), Value(), Value(true));
    p->create();
    p->startDoc();
    p->PrLn(10, 5, "Reference");
    p->endDoc();
    // Shift+Down moves the row down the page, Shift+Up back; Shift+Right
    // moves the column right.
    auto driver = Driver(p);
    for (int i = 0; i < 10; ++i) PostKeys(driver, {196648});
    PostKeys(driver, {196646});
    for (int i = 0; i < 5; ++i) PostKeys(driver, {196647});
    PostKeys(driver, {kEsc});
    p->openPwin(Value(), Value(false), Value(), Value(2));
    ASSERT_NE(p->oSpinC, nullptr);
    // Both start at 0: ten steps down and one up give row 9, five to the right give column 5.
    EXPECT_EQ(p->nRefLine, 9);
    EXPECT_EQ(p->nOldRefL, 9);
    EXPECT_EQ(p->nRefCol, 5);
    const QString png = QDir::current().absoluteFilePath("library_print_reference.png");
    rt::gui::testing::PumpPending();
    EXPECT_TRUE(rt::gui::CallOnQt([&] { return p->oPwin->widget()->grab().save(png); }));
    p->destroy();
  });
}

TEST_F(PreviewTest, AMetafilePictureShowsOnThePreviewPage) {
  const std::string emf = folder_.filePath("logo.emf").toStdString();
  rt::test::EmfWriter::Save(emf, rt::test::HalfBluePicture());
  rt::gui::testing::RunScenario([&] {
    auto p = std::make_shared<kpcPrv3>(Value("PDF"));
    p->create();
    p->startDoc();
    p->PrImage(1, 1, emf, 20, 40);
    p->endDoc();
    PostKeys(Driver(p), {kEsc});
    p->openPwin(Value(), Value(false), Value(), Value(2));
    rt::gui::testing::PumpPending();
    QImage page;
    EXPECT_TRUE(rt::gui::CallOnQt([&] {
      // The grab is a pixmap and has to be made on Qt's thread; the image made from it can be read
      // here.
      page = p->oPage->widget()->grab().toImage();
      return !page.isNull();
    }));
    page.save(QDir::current().absoluteFilePath("library_print_preview_metafile.png"));
    int red = 0, blue = 0;
    for (int y = 0; y < page.height(); ++y) {
      for (int x = 0; x < page.width(); ++x) {
        // Only exact red and blue count, so pixels blended at an edge are left out.
        red += page.pixel(x, y) == qRgb(255, 0, 0);
        blue += page.pixel(x, y) == qRgb(0, 0, 255);
      }
    }
    // The lower limit keeps the comparison below from passing with no picture at all, where both
    // counts would be 0.
    EXPECT_GT(red, 1000);
    EXPECT_NEAR(blue, red, red / 10) << "two halves of one picture";
    p->destroy();
  });
}

}  // namespace
