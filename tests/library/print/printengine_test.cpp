// The print engine on the PDF printer: the page grid read back from the
// printed file, the setters, fonts and pitches, console-style output, text
// placement, and an engine whose printer did not open.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QTemporaryDir>

#include "library/print/kpcprn3.h"
#include "library/print/printerdialog.h"
#include "library/print/kpcprv3.h"
#include "library/print/printprompts.h"
#include "runtime/print/guiprintdialog.h"
#include "runtime/core/array.h"
#include "runtime/print/printers.h"
#include "tests/runtime/graphics/emfwriter.h"
#include "tests/runtime/graphics/guiapp.h"
#include "tests/runtime/print/pdfprobe.h"

namespace {

using rt::Value;

class EngineTest : public ::testing::Test {
 protected:
  // The Qt application must exist before any font or page is used, and one serves the whole suite.
  static void SetUpTestSuite() { rt::test::EnsureGuiApp(); }
  void SetUp() override {
    rt::print::SetPdfFolder(folder_.path().toStdString());
    // Only the first line of each message is kept, and faults and news go to separate lists, so a
    // test can tell which icon the user would see.
    old_ = print::SetPrompts({.message = [this](const std::vector<std::string>& lines,
                                                const Value&) { told_.push_back(lines.front()); },
                              .inform = [this](const std::vector<std::string>& lines,
                                               const Value&) { informed_.push_back(lines.front()); }});
  }
  void TearDown() override {
    print::SetPrompts(old_);
    rt::print::SetPdfFolder("");
  }
  std::shared_ptr<kpcPrn3> Engine() {
    auto p = std::make_shared<kpcPrn3>(Value("PDF"));
    p->create();
    return p;
  }

  QTemporaryDir folder_;
  print::Prompts old_;
  std::vector<std::string> told_;      // faults, under the error icon
  std::vector<std::string> informed_;  // news, under the information icon
};

// The result points into the caller's vector, so that vector must outlive it. It is null when no
// word matches, and the first match wins.
const rt::test::PdfWord* Find(const std::vector<rt::test::PdfWord>& words, const QString& text) {
  for (const auto& w : words) {
    if (w.text == text) return &w;
  }
  return nullptr;
}

TEST_F(EngineTest, CreateTakesThePrintableAreaAndTheDefaults) {
  auto p = Engine();
  ASSERT_FALSE(p->lInitErr);
  // aSize holds the printable area as left, bottom, right and top at 2 to 5, and the paper's
  // height at 1.
  EXPECT_EQ(p->nPgWd, p->aSize[4] - p->aSize[2]);
  EXPECT_EQ(p->nPgHt, p->aSize[5] - p->aSize[3]);
  EXPECT_EQ(p->nRowHt, 43);
  EXPECT_DOUBLE_EQ(p->nPt, 20.32);
  EXPECT_DOUBLE_EQ(p->nQpt, 25.41);
  EXPECT_EQ(p->oFont->compoundName(), "12.Courier New");
  // Heights count up from the bottom of the printable area, and row 2 lies two rows of 43 below
  // its top, hence the 86.
  EXPECT_DOUBLE_EQ(p->Y(2), p->nPgHt - 86);

  auto auto_pt = std::make_shared<kpcPrn3>(Value("PDF"));
  // Has to be set before create, which then takes the column width from the font, 25.41, in place
  // of the fixed 20.32.
  auto_pt->lAutoPt = Value(true);
  auto_pt->create();
  EXPECT_DOUBLE_EQ(auto_pt->nPt, 25.41);
}

TEST_F(EngineTest, APrinterThatDidNotOpenIsToldOnceAndEveryCallDoesNothing) {
  auto p = std::make_shared<kpcPrn3>(Value("No Such Printer"));
  EXPECT_TRUE(p->lInitErr);
  ASSERT_EQ(told_, std::vector<std::string>{"Printer Not Initialized"});
  p->create();  // the report calls create before it tests lInitErr
  EXPECT_FALSE(p->ready());
  EXPECT_FALSE(p->startDoc(Value("x")));
  p->PrLn(1, 1, "text");
  p->PrCenter(2, "title");
  p->newFont(Value("10.Arial"));
  p->setCond(Value("on"));
  p->PrBox(1, 1, 2, 2);
  p->orient(Value("LAND"));
  EXPECT_FALSE(p->newPage());
  EXPECT_FALSE(p->endDoc());
  p->destroy();

  auto quiet = std::make_shared<kpcPrn3>(Value("No Such Printer"), Value(false));
  EXPECT_TRUE(quiet->lInitErr);
  // The count is still 1: neither the calls on the first engine nor the second one, made with
  // false, told anything.
  EXPECT_EQ(told_.size(), 1u);
}

TEST_F(EngineTest, SettersReturnTheOldValueAndKeepOrResetAsTheyShould) {
  auto p = Engine();
  EXPECT_EQ(p->setLeftMar(Value("10")), 0);
  EXPECT_EQ(p->nLeftMar, 0);
  EXPECT_EQ(p->setRowHt(Value(60)), 43);
  // Without a value the setter returns the height in force and goes back to the default of 43.
  // setPt does the same with 20.32.
  EXPECT_EQ(p->setRowHt(), 60);
  EXPECT_EQ(p->nRowHt, 43);
  EXPECT_DOUBLE_EQ(p->setPt(Value(25.41)), 20.32);
  EXPECT_DOUBLE_EQ(p->setPt(), 25.41);
  EXPECT_DOUBLE_EQ(p->nPt, 20.32);
  p->lAscii = true;
  EXPECT_EQ(p->setRowHt(Value(60)), 43);
  EXPECT_EQ(p->nRowHt, 43);
}

TEST_F(EngineTest, FontsSwitchStylesAndCourierSizesSetThePitches) {
  auto p = Engine();
  // newFont returns the full name of the font it replaces, styles included, so that a caller can
  // hand it back later and restore the font, as is done below with old.
  const std::string first = p->newFont(Value("10.Arial Bold"));
  EXPECT_EQ(first, "12.Courier New");
  EXPECT_TRUE(p->oFont->bold());
  EXPECT_EQ(p->oFont->familyName(), "Arial");
  EXPECT_DOUBLE_EQ(p->nQpt, 25.41);
  p->setItal(Value(true));
  EXPECT_TRUE(p->oFont->italic());
  EXPECT_EQ(p->cItal, "on");
  p->setCond(Value("On please"));
  EXPECT_EQ(p->oFont->familyName(), "Courier New");
  // Condensed switches from Arial to Courier New at 7 points; bold and italic carry over.
  EXPECT_EQ(p->oFont->nominalPointSize(), 7);
  EXPECT_TRUE(p->oFont->bold() && p->oFont->italic());
  EXPECT_DOUBLE_EQ(p->nLpt, 15.25);
  EXPECT_DOUBLE_EQ(p->nPt, 20.32);  // lAutoPt is off
  p->setElite(Value("of"));
  EXPECT_EQ(p->oFont->nominalPointSize(), 12);
  EXPECT_DOUBLE_EQ(p->nQpt, 25.41);
  const std::string old = p->newFont(Value("15.Times New Roman Italic"));
  p->newFont(Value(old));
  EXPECT_EQ(p->oFont->compoundName(), "12.Courier New Bold Italic");
  p->newFont(Value("12.Arial bold"));  // style words are case-sensitive
  EXPECT_FALSE(p->oFont->bold());
  EXPECT_EQ(p->setCodePage(Value(0)), Value(1));
  EXPECT_EQ(p->setCodePage(Value(2)), Value(1));
  EXPECT_EQ(p->nCodePage, Value(2));
}

TEST_F(EngineTest, ConsoleOutputJoinsValuesAndMovesThePosition) {
  auto p = Engine();
  p->Q({Value("Total"), Value(12), Value(true)});
  EXPECT_EQ(p->qRow, 1);
  // Ten columns of 25.41: the three values come out with a blank between them, and the logical
  // takes one column, 5 + 1 + 2 + 1 + 1.
  EXPECT_DOUBLE_EQ(p->nPtPos, 254.1);
  p->QQ({Value("a"), Value(), Value("b")});
  // QQ goes on in the same row. The nil prints as nothing but keeps the blanks on both sides, so a
  // and b take four columns.
  EXPECT_DOUBLE_EQ(p->nPtPos, 254.1 + 4 * 25.41);
  p->setQprc(Value(5), Value(11));
  EXPECT_EQ(p->QRow(), 5);
  EXPECT_DOUBLE_EQ(p->QCol(), 11);
  p->setQprc(Value(), Value(1));
  EXPECT_EQ(p->qRow, 5);
  EXPECT_EQ(p->QCol(), 1);
  p->newPage();
  p->QQ({Value("x")});
  EXPECT_EQ(p->qRow, 1);
}

TEST_F(EngineTest, TextPlacementLeavesTheConsolePosition) {
  auto p = Engine();
  p->PrLn(2, 3, "abc");
  EXPECT_EQ(p->qRow, 2);
  // Column 3 begins after two columns of 25.41, at 50.82, and the position ends behind the three
  // characters.
  EXPECT_DOUBLE_EQ(p->nPtPos, 50.82 + 3 * 25.41);
  p->PrPt(1, 10, "x", Value(90));
  // Text turned by 90 degrees leaves the position at its start, while level text moves it on by
  // its width.
  EXPECT_DOUBLE_EQ(p->nPtPos, p->X(10));
  p->PrPt(1, 10, "x");
  EXPECT_DOUBLE_EQ(p->nPtPos, p->X(10) + 25.41);
  p->PrPtRjust(1, 30, "anything");
  EXPECT_DOUBLE_EQ(p->nPtPos, p->X(30));
  p->PrPtNum(1, 20, "   -1.50");
  EXPECT_DOUBLE_EQ(p->nPtPos, p->X(20) + 8 * 25.41);

  EXPECT_EQ(kpcPrn3::GetAnglePts(Value(45)), (std::array<double, 2>{50, 50}));
  EXPECT_EQ(kpcPrn3::GetAnglePts(Value(15.0)), (std::array<double, 2>{15, 50}));
  EXPECT_EQ(kpcPrn3::GetAnglePts(Value(360)), (std::array<double, 2>{50, 0}));
  EXPECT_EQ(kpcPrn3::GetAnglePts(Value(-90)), (std::array<double, 2>{50, 0}));
}

TEST_F(EngineTest, PrPtFitShortensAndStopsWhenTheRightColumnLiesLeft) {
  auto p = Engine();
  p->PrPtFit(3, 1, 5, "abcdefghij");  // 4 columns of 20.32 hold 3 Courier characters
  // The room is 4 * 20.32 = 81.28. Three characters need 76.23 and fit, a fourth would need
  // 101.64.
  EXPECT_DOUBLE_EQ(p->nPtPos, p->X(1) + 3 * 25.41);
  p->PrPtFit(3, 4, 4, "abc");
  // No room at all still moves the position to the column given; a right column further left does
  // not even do that, so the 7 below stays.
  EXPECT_DOUBLE_EQ(p->nPtPos, p->X(4));
  p->nPtPos = 7;
  p->PrPtFit(3, 9, 2, "abc");  // ends, draws nothing
  EXPECT_EQ(p->nPtPos, 7);
}

TEST_F(EngineTest, ThePrintedPageHoldsTheTextOnTheGrid) {
  auto p = Engine();
  ASSERT_TRUE(p->startDoc(Value("grid")));
  // Makes PrPt's columns as wide as those of PrLn, so column 11 starts at 254.1.
  p->setPt(Value(25.41));
  p->PrLn(2, 3, "Row2Col3");
  p->PrCenter(10, "Centred");
  p->PrPt(20, 11, "Box", Value(), Value(true), Value("dot"));
  p->prHline(21, 1, 10);
  p->PrBox(22, 1, 2, 10, Value("OUTLINEFILL"), Value(200));
  ASSERT_TRUE(p->endDoc());
  const QString file = QString::fromStdString(p->lastPdfFile());
  EXPECT_EQ(file, folder_.filePath("grid.pdf")) << "named after the job";
  EXPECT_EQ(informed_, std::vector<std::string>{"Printed to the file"}) << "news, not a fault";
  EXPECT_TRUE(told_.empty());
  ASSERT_EQ(rt::test::PdfPageCount(file), 1);
  const auto words = rt::test::PdfWords(file);
  // PDF words are measured from the top of the paper, but aSize counts from the bottom, so the
  // strip above the printable area is worked out here.
  const double top = p->aSize[1] - p->aSize[5];  // printable top from the paper's top
  const double left = p->aSize[2];
  const auto* w = Find(words, "Row2Col3");
  ASSERT_NE(w, nullptr);
  EXPECT_NEAR(w->left, left + 50.82, 2);
  // The baseline lies 86 units below the printable top; the box's bottom is
  // a little below it (the descent).
  EXPECT_NEAR(w->bottom, top + 86, 15);
  EXPECT_LT(w->top, top + 86);
  const auto* c = Find(words, "Centred");
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR((c->left + c->right) / 2, left + p->nPgWd / 2, 3);
  ASSERT_NE(Find(words, "Box"), nullptr);
  EXPECT_NEAR(Find(words, "Box")->left, left + 254.1, 2);
  p->destroy();
}

// A file has no printable area of its own: it keeps a quarter inch free on
// every side, so that a report printed from it loses nothing at the edges.
TEST_F(EngineTest, APdfFileKeepsAQuarterInchFreeOnEverySideOfA4AndLetter) {
  const struct {
    int form;
    QSize paper;  // 0.1 mm
  } cases[] = {{9, {2100, 2970}}, {1, {2159, 2794}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    auto p = std::make_shared<kpcPrn3>(Value("PDF"));
    // Must come before create, which measures the printable area of the form then set.
    p->setFormSize(Value(c.form));
    p->create();
    ASSERT_TRUE(p->startDoc(Value("margins")));
    p->oPS->box(0, 0, p->nPgWd, p->nPgHt, 1);  // the whole printable area, filled
    ASSERT_TRUE(p->endDoc());
    const QImage page = rt::test::PdfPageImage(QString::fromStdString(p->lastPdfFile()));
    ASSERT_NEAR(page.width(), c.paper.width(), 1);
    // Grows by each dark pixel into the outline of the box. Looking at every third pixel loses up
    // to 2 at an edge, within the 4 allowed.
    QRect ink;
    for (int y = 0; y < page.height(); y += 3)
      for (int x = 0; x < page.width(); x += 3)
        if (page.pixelColor(x, y).lightness() < 100) ink |= QRect(x, y, 1, 1);
    // A quarter inch is 6.35 mm, or 63.5 of the page's pixels of 0.1 mm.
    EXPECT_NEAR(ink.left(), 63.5, 4);
    EXPECT_NEAR(ink.top(), 63.5, 4);
    EXPECT_NEAR(page.width() - 1 - ink.right(), 63.5, 4);
    EXPECT_NEAR(page.height() - 1 - ink.bottom(), 63.5, 4);
    p->destroy();
  }
}

TEST_F(EngineTest, AMetafilePictureIsStretchedOverItsRowsAndColumns) {
  const std::string emf = folder_.filePath("logo.Emf").toStdString();
  rt::test::EmfWriter::Save(emf, rt::test::HalfBluePicture());
  const std::string damaged = folder_.filePath("cut.emf").toStdString();
  rt::test::EmfWriter::Save(damaged, rt::test::HalfBluePicture().substr(0, 150));

  auto p = Engine();
  ASSERT_TRUE(p->startDoc(Value("emf")));
  p->PrImage(1, 1, emf, 5, 10);
  p->PrImage(10, 1, damaged, 5, 10);
  ASSERT_TRUE(p->endDoc());
  const QImage page = rt::test::PdfPageImage(QString::fromStdString(p->lastPdfFile()));
  page.save(QDir::current().absoluteFilePath("library_print_metafile.png"));
  // One pixel is 0.1 mm from the paper's top-left corner; the picture spans
  // (0, nPgHt - 222) to (203.2, nPgHt - 7) of the printable area.
  const int left = static_cast<int>(p->aSize[2]);
  const int top = static_cast<int>(p->aSize[1] - p->aSize[5]);
  // Takes a point measured from the printable area's top-left corner and reads the pixel of the
  // paper there.
  auto at = [&](double x, double y) { return page.pixelColor(left + static_cast<int>(x), top + static_cast<int>(y)); };
  // The picture is 203.2 wide and changes from blue to red at about 101.6. The pairs that follow
  // look just inside and just outside its top, bottom and right edges.
  EXPECT_EQ(at(50, 100), QColor(Qt::blue));
  EXPECT_EQ(at(150, 100), QColor(Qt::red));
  EXPECT_EQ(at(150, 12), QColor(Qt::red));
  EXPECT_EQ(at(150, 3), QColor(Qt::white)) << "above the picture";
  EXPECT_EQ(at(150, 217), QColor(Qt::red));
  EXPECT_EQ(at(150, 227), QColor(Qt::white)) << "below the picture";
  EXPECT_EQ(at(198, 100), QColor(Qt::red));
  EXPECT_EQ(at(208, 100), QColor(Qt::white)) << "right of the picture";
  // Nine rows of 43 below the first picture, the damaged one would fill about 394 to 609, which
  // the scan covers; it draws nothing.
  for (int y = 400; y < 700; y += 10) EXPECT_EQ(at(100, y), QColor(Qt::white)) << "the damaged picture, row " << y;
  p->destroy();
}

// The print dialog answered by the test.
class Answer : public rt::print::PrintDialogBackend {
 public:
  explicit Answer(std::optional<rt::print::PrintChoice> choice) : choice_(std::move(choice)) {}
  // The settings offered are ignored; an empty choice stands for a dialog the user cancelled.
  std::optional<rt::print::PrintChoice> ask(const rt::print::PrintChoice&) override { return choice_; }

 private:
  std::optional<rt::print::PrintChoice> choice_;
};

TEST_F(EngineTest, ThePrinterDialogGivesAnEngineWithTheChosenSettingsOrNothing) {
  rt::print::PrintChoice choice;
  choice.printer = "PDF";
  choice.copies = 2;
  choice.orientation = 2;
  rt::print::SetPrintDialogBackend(std::make_shared<Answer>(choice));
  auto engine = kpPdlg();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->className(), "kpcPrn3");
  EXPECT_EQ(engine->setNumCopies().intOr(0), 2);
  EXPECT_EQ(engine->setOrientation().intOr(0), 2);
  engine->create();  // measures the landscape printable area
  EXPECT_GT(engine->nPgWd, engine->nPgHt);
  // The first argument asks for a preview in place of the plain engine, and the fourth switches on
  // lDev.
  auto preview = kpPdlg(Value(true), Value(), Value(), Value(true));
  ASSERT_NE(std::dynamic_pointer_cast<kpcPrv3>(preview), nullptr);
  EXPECT_TRUE(preview->lDev);

  rt::print::SetPrintDialogBackend(std::make_shared<Answer>(std::nullopt));
  EXPECT_EQ(kpPdlg(), nullptr);
  // The backend is shared by later calls, so the test's own must not stay in place.
  rt::print::SetPrintDialogBackend(nullptr);
  EXPECT_TRUE(told_.empty());
}

}  // namespace
