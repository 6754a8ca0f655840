// The ACE, catch and carry report printed to the PDF printer from fixture
// tables and read back: pages, texts, figures and where they stand.
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <QTemporaryDir>

#include "client/acereport.h"
#include "client/reportruns.h"
#include "library/print/kpcprv3.h"
#include "library/print/printprompts.h"
#include "library/util/keptnews.h"
#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/forcedend.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/graphics/displaylist.h"
#include "runtime/graphics/guipresspace.h"
#include "runtime/graphics/textmetrics.h"
#include "runtime/print/guiprinter.h"
#include "runtime/print/printers.h"
#include "runtime/table/tablefunctions.h"
#include "tests/client/onlypdf.h"
#include "tests/client/stocktablefile.h"
#include "tests/client/tableholder.h"
#include "tests/library/appendbyte.h"
#include "tests/runtime/gui/harness.h"
#include "tests/runtime/print/pdfprobe.h"
#include "tests/support/await.h"

namespace {

using rt::Value;

rt::Value Row(const char* name, const char* type, int width, int decimals = 0) {
  return Value(rt::NewArray({Value(name), Value(type), Value(width), Value(decimals)}));
}

// CLIENTS with one record a FIN, and for each FIN with a stock count an
// A<FIN>.dbf of that many stocks (no table for a negative count). The field
// named `renamed`, when given, is written as `renamedTo` in every table.
void MakeFixture(const std::vector<std::pair<std::string, int>>& clients, const std::string& renamed = "",
                 const std::string& renamedTo = "") {
  auto name = [&](const char* field) { return field == renamed ? renamedTo.c_str() : field; };
  ASSERT_TRUE(rt::DbCreate(
      "CLIENTS", Value(rt::NewArray({Row(name("F_FIN"), "C", 7), Row(name("LEGALNAME"), "C", 300)}))));
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "CLIENTS"));
  for (const auto& [fin, stocks] : clients) {
    rt::DbAppend();
    rt::FieldPut(1, Value(fin));
    rt::FieldPut(2, Value("Legal name of client " + fin + " that runs on past twenty-five"));
  }
  rt::DbCloseArea();
  for (const auto& [fin, stocks] : clients) {
    if (stocks < 0) continue;
    ASSERT_TRUE(rt::DbCreate("A" + fin, Value(rt::NewArray({Row(name("STOCK"), "C", 10), Row(name("ACE"), "N", 10),
                                                           Row(name("CATCH"), "N", 10), Row(name("CARRY"), "N", 10),
                                                           Row("TACACE", "N", 10)}))));
    ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "A" + fin));
    // Written in reverse: the report lists them in STOCK order.
    for (int i = stocks; i >= 1; --i) {
      rt::DbAppend();
      char name[16];
      std::snprintf(name, sizeof name, "STK%03d", i);
      rt::FieldPut(1, Value(name));
      rt::FieldPut(2, Value(1000 * i + 234));
      rt::FieldPut(3, Value(i));
      rt::FieldPut(4, Value(-5 * i));
    }
    rt::DbCloseArea();
  }
}

class AceReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = QDir::currentPath();
    QDir::setCurrent(data_.path());
    rt::print::SetPdfFolder(pdf_.path().toStdString());
    old_ = util::SetPrompts({[this](const std::vector<std::string>& lines, const std::vector<std::string>&) {
                               told_.push_back(lines.front());
                               return 1;
                             },
                             nullptr, nullptr});
    const auto tell = [this](const std::vector<std::string>& lines, const Value&) { told_.push_back(lines.front()); };
    oldPrint_ = print::SetPrompts({.message = tell, .inform = tell});
  }
  void TearDown() override {
    util::SetPrompts(old_);
    print::SetPrompts(oldPrint_);
    rt::print::SetPdfFolder("");
    QDir::setCurrent(oldDir_);
  }
  // Runs the report on the PDF printer; its file, or "" when none was written.
  QString Run(const std::vector<std::pair<std::string, int>>& clients, Value* result = nullptr) {
    Value made;
    rt::gui::testing::RunScenario([&] {
      MakeFixture(clients);
      made = VHrpt("PDF", {}, {}, {}, 1, false, {});
    });
    if (result) *result = made;
    const QStringList files = QDir(pdf_.path()).entryList({"*.pdf"});
    return files.isEmpty() ? QString() : QDir(pdf_.path()).filePath(files.first());
  }

  QTemporaryDir data_, pdf_;
  QString oldDir_;
  util::Prompts old_;
  print::Prompts oldPrint_;
  std::vector<std::string> told_;
};

// The words of page `page`, as pdftotext reads them from the file of all pages.
std::vector<rt::test::PdfWord> PageWords(const QString& file, int page) {
  QTemporaryDir dir;
  const QString one = dir.filePath("page.pdf");
  rt::test::RunTool("pdfseparate", {"-f", QString::number(page), "-l", QString::number(page), file, one});
  return rt::test::PdfWords(one);
}

QStringList Texts(const std::vector<rt::test::PdfWord>& words) {
  QStringList texts;
  for (const auto& w : words) texts << w.text;
  return texts;
}

const rt::test::PdfWord* Find(const std::vector<rt::test::PdfWord>& words, const QString& text) {
  for (const auto& w : words) {
    if (w.text == text) return &w;
  }
  return nullptr;
}

// The word `text` of `words` for its place; a missing word fails the test and
// gives a place that no comparison accepts.
const rt::test::PdfWord& At(const std::vector<rt::test::PdfWord>& words, const QString& text) {
  static const double kNowhere = std::numeric_limits<double>::quiet_NaN();
  static const rt::test::PdfWord kMissing{QString(), kNowhere, kNowhere, kNowhere, kNowhere};
  if (const rt::test::PdfWord* word = Find(words, text)) return *word;
  ADD_FAILURE() << "no word " << text.toStdString() << " on the page";
  return kMissing;
}

TEST_F(AceReportTest, WithoutClientsTheUserIsToldAndNothingIsPrinted) {
  Value made;
  EXPECT_TRUE(Run({}, &made).isEmpty());
  EXPECT_TRUE(made.isNil());
  EXPECT_EQ(told_, std::vector<std::string>{"You need to setup the FIN numbers first"});
}

// A table whose field was renamed is told by its name before any page is
// made, rather than printed with that column blank.
TEST_F(AceReportTest, ARenamedFieldIsToldAndNothingIsPrinted) {
  const struct {
    const char* field;
    const char* told;
  } cases[] = {{"LEGALNAME", "CLIENTS.DBF has no field LEGALNAME"},
               {"F_FIN", "CLIENTS.DBF has no field F_FIN"},
               {"STOCK", "A1000002.DBF has no field STOCK"},
               {"CATCH", "A1000002.DBF has no field CATCH"},
               {"CARRY", "A1000002.DBF has no field CARRY"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    QTemporaryDir data, pdf;
    QDir::setCurrent(data.path());
    rt::print::SetPdfFolder(pdf.path().toStdString());
    told_.clear();
    Value made;
    rt::gui::testing::RunScenario([&] {
      // The first client has no table: the second's is read all the same.
      MakeFixture({{"1000001", -1}, {"1000002", 2}}, c.field, "RENAMED");
      made = VHrpt("PDF", {}, {}, {}, 1, false, {});
    });
    EXPECT_EQ(made, Value(false));
    EXPECT_EQ(told_, std::vector<std::string>{c.told});
    EXPECT_TRUE(QDir(pdf.path()).entryList({"*.pdf"}).isEmpty());
  }
}

TEST_F(AceReportTest, AnUnknownPrinterIsToldAndTheReportEndsFalse) {
  Value made;
  rt::gui::testing::RunScenario([&] {
    MakeFixture({{"1000001", 2}});
    made = VHrpt("No Such Printer", {}, {}, {}, 1, false, {});
  });
  EXPECT_EQ(made, Value(false));
  EXPECT_EQ(told_, std::vector<std::string>{"Printer Not Initialized"});
}

TEST_F(AceReportTest, ThreeClientsOfTwoNoneAndNineStocksGiveAPageEach) {
  Value made;
  const QString file = Run({{"1000001", 2}, {"1000002", -1}, {"1000003", 9}}, &made);
  ASSERT_FALSE(file.isEmpty());
  EXPECT_EQ(made, Value(true));
  ASSERT_EQ(rt::test::PdfPageCount(file), 3);

  const auto first = PageWords(file, 1);
  const QStringList texts = Texts(first);
  for (const char* word : {"Stock/ACE/Catch/Carry", "Report", "Date:", "Printer:", "PDF", "Sort", "Order:", "For",
                           "FIN:", "1000001:", "Stock", "ACE", "Catch", "Carry", "STK001", "STK002", "1,234",
                           "2,234", "-10"}) {
    EXPECT_TRUE(texts.contains(word)) << word;
  }
  EXPECT_TRUE(texts.contains("Page") && texts.contains("1"));
  // The legal name is cut to 25 characters.
  EXPECT_TRUE(texts.contains("twenty-five") == false);

  const auto second = Texts(PageWords(file, 2));
  EXPECT_TRUE(second.contains("1000002:"));
  EXPECT_FALSE(second.contains("STK001"));

  const auto third = PageWords(file, 3);
  // Nine rows: two groups of four and one, a blank row after each group.
  const double row = 43;
  const double top1 = At(third, "STK001").bottom;
  EXPECT_NEAR(At(third, "STK004").bottom - top1, 3 * row, 2);
  EXPECT_NEAR(At(third, "STK005").bottom - top1, 5 * row, 2);
  EXPECT_NEAR(At(third, "STK009").bottom - top1, 10 * row, 2);
  // The first stock row lies on row 9.3; the title is centred on the page.
  const auto* title = Find(third, "Stock/ACE/Catch/Carry");
  ASSERT_NE(title, nullptr);
  // Figures are right-aligned in 12 characters from columns 15, 30 and 45,
  // counted from the printable area's left edge, 6.35 mm in on a PDF file.
  const double pitch = 25.41;
  const double left = 63.5;
  EXPECT_NEAR(At(third, "9,234").right, left + 14 * pitch + 12 * pitch, 3);
  EXPECT_NEAR(At(third, "1,234").right, At(third, "9,234").right, 1);
  EXPECT_NEAR(At(third, "-45").right, left + 44 * pitch + 12 * pitch, 3);
  EXPECT_NEAR(At(third, "STK001").left, left + 2 * pitch, 2);

  const QDir build(QString(VARNHOLT_BUILD_DIR));
  EXPECT_TRUE(rt::test::PdfPageImage(file, 1).save(build.filePath("client_acereport_page1.png")));
  EXPECT_TRUE(rt::test::PdfPageImage(file, 3).save(build.filePath("client_acereport_9stocks.png")));
}

// Where the ink of `page` reaches: its left, top, right and bottom pixel.
QRect Inked(const QImage& page) {
  QRect inked;
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      if (qGray(page.pixel(x, y)) < 128) inked |= QRect(x, y, 1, 1);
    }
  }
  return inked;
}

// Everything a printed page shows lies on the printable area, 6.35 mm in from
// each edge of the paper in a PDF file, however wide the fonts draw; the
// header's texts keep their rows, and the rule its start.
TEST_F(AceReportTest, ThePrintedPageStaysOnThePrintableArea) {
  const QString file = Run({{"1000001", 9}});
  ASSERT_FALSE(file.isEmpty());
  const QImage page = rt::test::PdfPageImage(file, 1);  // a pixel is 0.1 mm
  ASSERT_FALSE(page.isNull());
  const double margin = 63.5;
  const QRect inked = Inked(page);
  EXPECT_GE(inked.left(), margin - 1);
  EXPECT_GE(inked.top(), margin - 1);
  EXPECT_LE(inked.right(), page.width() - margin + 1) << "of a page " << page.width() << " wide";
  EXPECT_LE(inked.bottom(), page.height() - margin + 1);

  const auto words = PageWords(file, 1);
  const rt::test::PdfWord* rule = nullptr;
  for (const auto& w : words) {
    if (w.text.startsWith("____")) rule = &w;
  }
  ASSERT_NE(rule, nullptr) << "no rule under the column titles";
  EXPECT_NEAR(rule->left, margin, 2);
  EXPECT_LE(rule->right, page.width() - margin + 1);
  EXPECT_GT(rule->right, page.width() - margin - 40) << "the rule reaches across the page";
  const auto number = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "Page"; });
  ASSERT_TRUE(number != words.end() && number + 1 != words.end());
  EXPECT_NEAR(number->bottom, At(words, "Order:").bottom, 1) << "the page number keeps its row";
  EXPECT_EQ(number[1].text, "1");
  EXPECT_LE(number[1].right, page.width() - margin + 1);
  EXPECT_TRUE(page.save(QDir(QString(VARNHOLT_BUILD_DIR)).filePath("client_acereport_margins.png")));
}

// The texts of a recorded (preview) page, from the display list: each with
// the page units its drawing reaches to the right of the printable area's
// left edge.
struct RecordedText {
  rt::gfx::TextOp op;
  double right;
};
std::vector<RecordedText> RecordedTexts(const rt::gfx::DisplayList& page) {
  std::vector<RecordedText> texts;
  for (const auto& op : page.ops()) {
    if (const auto* text = std::get_if<rt::gfx::TextOp>(&op))
      texts.push_back({*text, text->x + rt::gfx::MeasureText(text->font, text->text).width});
  }
  return texts;
}

// A preview of the PDF printer, its document begun in the report's 25.41 pt.
std::shared_ptr<kpcPrv3> StartedPreview() {
  auto p = std::make_shared<kpcPrv3>(Value("PDF"));
  p->create();
  if (p->ready()) {
    p->startDoc();
    p->setPt(Value(25.41));
  }
  return p;
}

// The texts on the row of `stock`, as a page of `p` with the header and
// that one row records them; empty when the page or the row is missing.
std::vector<std::string> PreviewedStockRow(kpcPrv3& p, const ReportStock& stock) {
  double nLine = 1;
  VHHdr(p, nLine, 1, "1000001: Wide figures", 3, 15, 30, 45);
  VHStockRow(p, nLine, stock, 3, 15, 30, 45);
  p.endDoc();
  if (p.aSegments.size() != 1) return {};
  const auto page = p.oPS->segment(p.aSegments[0]);
  if (page == nullptr) return {};
  const std::vector<RecordedText> texts = RecordedTexts(*page);
  const auto first = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.op.text == stock.stock; });
  std::vector<std::string> row;
  for (const RecordedText& t : texts)
    if (first != texts.end() && t.op.y == first->op.y) row.push_back(t.op.text);
  return row;
}

// In the preview the page header stays on the printable area too: the page
// number at its column where it fits there, else ending on the area's edge;
// the rule from the first column up to the edge.
TEST_F(AceReportTest, ThePreviewedHeaderStaysOnThePrintableArea) {
  rt::gui::testing::RunScenario([&] {
    auto p = StartedPreview();
    ASSERT_TRUE(p->ready());
    double nLine = 1;
    VHHdr(*p, nLine, 1, "1000001: Legal name of client 1000", 3, 15, 30, 45);
    EXPECT_EQ(nLine, 9.3);
    p->endDoc();
    ASSERT_EQ(p->aSegments.size(), 1u);
    const auto page = p->oPS->segment(p->aSegments[0]);
    ASSERT_NE(page, nullptr);
    const std::vector<RecordedText> texts = RecordedTexts(*page);
    ASSERT_FALSE(texts.empty());
    const RecordedText* number = nullptr;
    const RecordedText* order = nullptr;
    int rules = 0;
    for (const RecordedText& t : texts) {
      EXPECT_LE(t.right, p->nPgWd + 0.01) << t.op.text << " runs past the printable area";
      EXPECT_GE(t.op.x, 0) << t.op.text;
      if (t.op.text == "Page 1") number = &t;
      if (t.op.text == " Sort Order: Stock") order = &t;
      if (t.op.text.starts_with("____")) {
        ++rules;
        EXPECT_EQ(t.op.x, p->nLeftMar) << "the rule starts at column 1";
        const double underscore = rt::gfx::MeasureText(t.op.font, "_").width;
        EXPECT_GT(t.right, p->nPgWd - underscore) << "the rule reaches to the edge";
      }
    }
    EXPECT_EQ(rules, 2) << "a double rule";
    ASSERT_NE(number, nullptr);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(number->op.y, order->op.y) << "the page number keeps its row";
    const double width = number->right - number->op.x;
    EXPECT_NEAR(number->op.x, std::min(125 * p->nLpt + p->nLeftMar, p->nPgWd - width), 0.01);
    p->destroy();
  });
}

// What the report's pages of three clients hold when its stop comes after
// so many rows: the headings drawn and the rows. A stop is asked before each
// client's page and each row: nothing is drawn after it, not even the
// heading of a client with no stocks.
TEST_F(AceReportTest, AStoppedReportDrawsNoHeadingNorRowAfterTheStop) {
  const std::vector<ReportClient> clients = {
      {"1000001", "1000001: Kahu", {{"SNA1", Value(1), Value(2), Value(3)}, {"TAR1", Value(4), Value(5), Value(6)}}},
      {"1000002", "1000002: Moana", {{"HAK1", Value(7), Value(8), Value(9)}}},
      {"1000003", "1000003: No stocks yet", {}},
  };
  const struct {
    const char* when;
    int stopAfterRows;  // the stop holds once this many rows are drawn
    std::vector<std::string> drawn;
    bool whole;
  } cases[] = {
      {"before the first page", 0, {}, false},
      {"within a client's rows", 1, {"1000001: Kahu", "SNA1"}, false},
      {"after a client's last row", 2, {"1000001: Kahu", "SNA1", "TAR1"}, false},
      {"before a client without stocks", 3, {"1000001: Kahu", "SNA1", "TAR1", "1000002: Moana", "HAK1"}, false},
      {"never", 4, {"1000001: Kahu", "SNA1", "TAR1", "1000002: Moana", "HAK1", "1000003: No stocks yet"}, true},
  };
  rt::gui::testing::RunScenario([&] {
    for (const auto& c : cases) {
      auto p = StartedPreview();
      ASSERT_TRUE(p->ready());
      int rows = 0;
      const bool whole = VHClientPages(
          *p, clients, 1, [&] { return rows >= c.stopAfterRows; }, [&](int drawn, const std::string&) { rows = drawn; });
      p->endDoc();
      std::vector<std::string> drawn;
      for (const int segment : p->aSegments) {
        const auto page = p->oPS->segment(segment);
        ASSERT_NE(page, nullptr) << c.when;
        for (const RecordedText& t : RecordedTexts(*page)) {
          const bool ours = std::ranges::any_of(clients, [&](const ReportClient& client) {
            return t.op.text == client.heading ||
                   std::ranges::any_of(client.stocks, [&](const ReportStock& s) { return t.op.text == s.stock; });
          });
          if (ours) drawn.push_back(t.op.text);
        }
      }
      EXPECT_EQ(drawn, c.drawn) << c.when;
      EXPECT_EQ(whole, c.whole) << c.when;
      p->destroy();
    }
  });
}

TEST_F(AceReportTest, AClientsTableHeldElsewhereIsWaitedForNotLeftOut) {
  Value made;
  rt::gui::testing::RunScenario([&] {
    MakeFixture({{"1000001", 2}});
    // Another thread holds the client's table, as an open stock window does,
    // for a second and a half.
    std::atomic<bool> held = false;
    rt::Thread holder;
    holder.start([&] {
      rt::DbUseArea(Value(true), {}, "A1000001", Value("ACECC"), Value(false));
      held = true;
      rt::Sleep(150);
      rt::DbCloseArea();
    });
    ASSERT_TRUE(rt::testing::AwaitTrue([&] { return held.load(); })) << "the other thread never held the table";
    made = VHrpt("PDF", {}, {}, {}, 1, false, {});
    holder.wait();
  });
  EXPECT_EQ(made, Value(true));
  const QStringList files = QDir(pdf_.path()).entryList({"*.pdf"});
  ASSERT_EQ(files.size(), 1);
  const QStringList texts = Texts(rt::test::PdfWords(QDir(pdf_.path()).filePath(files.first())));
  EXPECT_TRUE(texts.contains("STK001") && texts.contains("STK002"));
}

TEST_F(AceReportTest, SixtyStocksBreakAfterFortyFourRowsWithTheHeaderAgain) {
  const QString file = Run({{"1000060", 60}});
  ASSERT_EQ(rt::test::PdfPageCount(file), 2);
  const auto first = PageWords(file, 1);
  const auto second = PageWords(file, 2);
  EXPECT_NE(Find(first, "STK044"), nullptr);
  EXPECT_EQ(Find(first, "STK045"), nullptr);
  EXPECT_NE(Find(second, "STK045"), nullptr);
  EXPECT_NE(Find(second, "STK060"), nullptr);
  EXPECT_NE(Find(second, "For"), nullptr);
  const QStringList texts = Texts(second);
  EXPECT_EQ(texts.count("Page"), 1);
  EXPECT_TRUE(texts.contains("2"));
  // The 44th row stands on row 62.3, the 45th on the new page's 9.3.
  EXPECT_NEAR(At(first, "STK044").bottom - At(first, "STK001").bottom, (62.3 - 9.3) * 43, 2);
  EXPECT_NEAR(At(second, "STK045").bottom, At(first, "STK001").bottom, 1);
}

// Takes the main window's close out of the queue as the main loop does, the
// events before it with it: the user then stays in the program.
void TakeTheClose() {
  rt::Value mp1, mp2, target;
  const rt::gui::MainLoopFetch mainLoop;
  for (int event; (event = rt::AppEvent(mp1, mp2, target, rt::Value(0))) != rt::gui::event::kNone;)
    if (event == rt::gui::event::kClose) return;
  ADD_FAILURE() << "the close was not waiting";
}

// The error log's text, as the program wrote it in the current folder (to
// `name`, the next of the series when another held Varnholt.PRN).
std::string ErrorLogText(const char* name = "Varnholt.PRN") {
  QFile log(name);
  return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
}

// The main window's close comes while a preview is made: the making stops
// between two rows, no preview shows, and the user hears of it once the
// program goes on.
TEST_F(AceReportTest, TheProgramsEndStopsAPreviewBetweenTwoRowsAndTellsItWhenTheProgramGoesOn) {
  Value made;
  rt::gui::testing::RunScenario([&] {
    MakeFixture({{"1000060", 60}});
    rt::gui::ThisThreadQueue()->postEndingClose(Value());
    made = VHrpt("PDF", {}, {}, {}, 1, true, {});
    TakeTheClose();
    told_.clear();
    util::TellKeptNews();
  });
  EXPECT_EQ(made, Value(false)) << "the preview was made whole";
  EXPECT_EQ(told_, std::vector<std::string>{"The preview stopped: the program was asked to end"});
}

// The main window's close comes while a print waits for a table held
// elsewhere (CLIENTS, or a client's own): the wait ends, and the report,
// which would lack what that table holds, is not printed. The error log says
// so at once, naming the table, as the program may end before anyone is
// told; the user hears the same once the program goes on. A copy stopped
// while it appends to Varnholt.PRN, which holds its append byte for good,
// sends the line to the next name of the error log, not nowhere.
TEST_F(AceReportTest, TheProgramsEndDuringAWaitForATablePrintsNothingAndTheErrorLogSaysWhy) {
  const struct {
    const char* table;
    bool logHeld;     // another copy holds Varnholt.PRN's append byte
    const char* log;  // the error log's file the line goes to
  } cases[] = {
      {"CLIENTS", false, "Varnholt.PRN"},
      {"A1000001", false, "Varnholt.PRN"},
      {"A1000001", true, "Varnholt.001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + (c.logHeld ? ", the error log held" : ""));
    QFile::remove(data_.filePath("Varnholt.PRN"));
    QFile::remove(data_.filePath("Varnholt.001"));
    std::optional<libtest::HeldAppendByte> logHeld;
    if (c.logHeld) {
      QFile earlier(data_.filePath("Varnholt.PRN"));
      ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
      earlier.close();
      logHeld.emplace(data_.filePath("Varnholt.PRN").toStdString(), false);
    }
    told_.clear();
    Value made;
    std::string logged;
    rt::gui::testing::RunScenario([&] {
      MakeFixture({{"1000001", 2}});
      std::atomic<bool> held = false, reportDone = false;
      rt::Thread holder;
      holder.start([&] {
        rt::DbUseArea(Value(true), {}, c.table, Value("HELD"), Value(false));
        held = true;
        while (!reportDone) rt::Sleep(1);
        rt::DbCloseArea();
      });
      ASSERT_TRUE(rt::testing::AwaitTrue([&] { return held.load(); })) << "the other thread never held the table";
      rt::gui::ThisThreadQueue()->postEndingClose(Value());
      made = VHrpt("PDF", {}, {}, {}, 1, false, {});
      logged = ErrorLogText(c.log);
      reportDone = true;
      holder.wait();
      TakeTheClose();
      util::TellKeptNews();
    });
    const std::string why = "The report was not made: the program was asked to end while the report waited for " +
                            std::string(c.table) + ".dbf, which another copy of the program or another of its windows held.";
    EXPECT_EQ(made, Value(false));
    EXPECT_TRUE(QDir(pdf_.path()).entryList({"*.pdf"}).isEmpty()) << "a report without the held table was printed";
    EXPECT_NE(logged.find(why), std::string::npos) << "the error log as the report ended:\n" << logged;
    if (c.logHeld) {
      EXPECT_EQ(ErrorLogText(), "") << "written while another copy held the error log";
    }
    EXPECT_EQ(told_, std::vector<std::string>{why});
  }
}

using client::testing::OnlyPdf;

// The visible top-level window titled `title`, or null.
QWidget* Shown(const QString& title) {
  return rt::gui::CallOnQt([&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle() == title) return w;
    }
    return static_cast<QWidget*>(nullptr);
  });
}

// Waits until a window titled `title` is shown (or, with `shown` false, until
// none is); the window, or null.
QWidget* WaitForWindow(const QString& title, bool shown = true) {
  QWidget* found = nullptr;
  rt::testing::AwaitTrue([&] { return ((found = Shown(title)) != nullptr) == shown; });
  return found;
}

// Types `key` where the focus is in `window`, as the user would.
void Press(QWidget* window, Qt::Key key) {
  rt::gui::CallOnQt([&] {
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, key);
  });
}

QString Texts(QWidget* window) {
  return rt::gui::CallOnQt([&] {
    QStringList texts;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      const QVariant text = w->property("text");
      if (text.isValid() && !text.toString().trimmed().isEmpty()) texts << text.toString();
    }
    return texts.join("|");
  });
}

const QString kTitle = "  Trelvik Report:  ACE / Catch / Carry ";

// Runs the dialog on one client with two stocks and the PDF printer alone,
// while `user` acts from a thread of its own once the Qt loop runs. Every
// way out closes the dialog, so printRep returns; a dialog `user` left open
// after a failure is closed with Esc.
void RunDialog(const std::function<void()>& user) {
  RegisterAceReportProcedures();
  OnlyPdf printers;
  rt::gui::testing::RunScenario([&] {
    MakeFixture({{"1000001", 2}});
    std::thread acting([&] {
      user();
      for (int i = 0; i < 50; ++i) {
        QWidget* left = Shown(kTitle);
        if (!left) break;
        rt::gui::CallOnQt([&] { QTest::keyClick(left, Qt::Key_Escape); });
        QThread::msleep(100);
      }
    });
    printRep();
    acting.join();
  });
}

TEST_F(AceReportTest, TheDialogRunsTheReportOnTheChosenPrinterAndIgnoresKeysDuringAPreview) {
  RunDialog([&] {
    QWidget* dialog = WaitForWindow(kTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Texts(dialog).contains("PDF"));
    Press(dialog, Qt::Key_C);  // the printer choice: Enter takes the printer it offers
    QWidget* choice = WaitForWindow("  Printers");
    ASSERT_NE(choice, nullptr);
    Press(choice, Qt::Key_Return);
    WaitForWindow("  Printers", false);
    Press(dialog, Qt::Key_R);
    rt::testing::AwaitTrue([&] { return Texts(dialog).contains("Report on its way to Printer"); });
    EXPECT_TRUE(Texts(dialog).contains("All Done...")) << Texts(dialog).toStdString();
    EXPECT_TRUE(Texts(dialog).contains("Records: 2  FIN: 1000001"));
    rt::gui::CallOnQt([&] { dialog->grab().save(QDir(QString(VARNHOLT_BUILD_DIR)).filePath("client_acereport_dialog.png")); });
    Press(dialog, Qt::Key_P);
    QWidget* preview = WaitForWindow("  Preview for PDF");
    ASSERT_NE(preview, nullptr);
    Press(preview, Qt::Key_Minus);  // zoomed out, the whole width of the page shows
    Press(preview, Qt::Key_Minus);
    QThread::msleep(300);  // the page is drawn
    rt::gui::CallOnQt(
        [&] { preview->grab().save(QDir(QString(VARNHOLT_BUILD_DIR)).filePath("client_acereport_preview.png")); });
    Press(dialog, Qt::Key_Escape);  // ignored while the preview shows
    QThread::msleep(200);
    EXPECT_TRUE(rt::gui::CallOnQt([&] { return dialog->isVisible(); }));
    Press(preview, Qt::Key_Escape);
    WaitForWindow("  Preview for PDF", false);
    // Once the preview is gone the dialog takes Esc again.
    Press(dialog, Qt::Key_Escape);
    WaitForWindow(kTitle, false);
  });
  EXPECT_EQ(QDir(pdf_.path()).entryList({"*.pdf"}).size(), 1);
}

// Whether the button captioned `caption` (its "&" aside) of `window` can be pressed.
bool Enabled(QWidget* window, const QString& caption) {
  return rt::gui::CallOnQt([&] {
    for (QPushButton* b : window->findChildren<QPushButton*>())
      if (b->text().remove('&') == caption) return b->isEnabled();
    return false;
  });
}

TEST_F(AceReportTest, WhileAReportRunsRunAndPreviewAreDisabled) {
  using rt::testing::AwaitTrue;
  RunDialog([&] {
    QWidget* dialog = WaitForWindow(kTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Enabled(dialog, "Run") && Enabled(dialog, "Preview"));
    {
      // The report waits for the client's table while another copy holds it.
      client::testing::Holder holder(data_.filePath("A1000001.dbf").toStdString(), "excl");
      Press(dialog, Qt::Key_R);
      EXPECT_TRUE(AwaitTrue([&] { return !Enabled(dialog, "Run"); })) << "Run stays enabled during a run";
      EXPECT_FALSE(Enabled(dialog, "Preview"));
      EXPECT_TRUE(Enabled(dialog, "Change Printer"));
      rt::gui::CallOnQt(
          [&] { dialog->grab().save(QDir(QString(VARNHOLT_BUILD_DIR)).filePath("client_acereport_running.png")); });
    }
    EXPECT_TRUE(AwaitTrue([&] { return Enabled(dialog, "Run") && Enabled(dialog, "Preview"); }))
        << "Run and Preview stay disabled after the run";
    EXPECT_TRUE(Texts(dialog).contains("All Done...")) << Texts(dialog).toStdString();
    Press(dialog, Qt::Key_Escape);
    WaitForWindow(kTitle, false);
  });
  EXPECT_EQ(QDir(pdf_.path()).entryList({"*.pdf"}).size(), 1);
}

// The main window's close comes while the dialog prints: the dialog's
// thread waits for the print to end as for work winding down, so that the
// close's bound does not end the program under its question, and where the
// file went is told once the program goes on.
TEST_F(AceReportTest, LeftForTheProgramsEndTheDialogWaitsForItsPrintAsForWorkWindingDown) {
  RegisterAceReportProcedures();
  OnlyPdf printers;
  bool windingDown = false;
  rt::gui::testing::RunScenario([&] {
    MakeFixture({{"1000001", 8000}});  // a print long enough for the close to come during it
    const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
    std::thread acting([&] {
      QWidget* dialog = WaitForWindow(kTitle);
      ASSERT_NE(dialog, nullptr);
      Press(dialog, Qt::Key_R);
      ASSERT_TRUE(rt::testing::AwaitTrue([&] { return !Enabled(dialog, "Run"); })) << "the print did not start";
      queue->postEndingClose(Value());
      windingDown = rt::testing::AwaitTrue([&] { return queue->windingDown(); }, rt::testing::kPatience,
                                           std::chrono::milliseconds(1));
    });
    printRep();
    acting.join();
    TakeTheClose();
    told_.clear();
    util::TellKeptNews();
  });
  EXPECT_TRUE(windingDown) << "the dialog waited for its print as for none";
  EXPECT_EQ(QDir(pdf_.path()).entryList({"*.pdf"}).size(), 1) << "the print did not run to its end";
  EXPECT_EQ(told_, std::vector<std::string>{"Printed to the file"});
}

// Whether a report thread left by its dialog still runs.
bool AReportThreadRuns() {
  const std::vector<std::string> threads = rt::UnfinishedThreads();
  return std::any_of(threads.begin(), threads.end(),
                     [](const std::string& thread) { return thread.find("(VHrpt)") != std::string::npos; });
}

// Stops the work the queue's thread winds down, as the close's window does.
void StopAsTheUser(const rt::gui::QueuePtr& queue) { queue->stopWindingDownWork(queue->windingDownWork().number); }

// Runs the dialog's report, `setUp` first; once `underWay` holds for the
// dialog, the main window's close comes, the user stops waiting for the
// report as soon as the dialog waits for it and stays in the program, `told`
// then holding what the user is told, before staying (a box the close
// cancelled) or after; `afterStaying` runs, and the report's thread is
// waited for.
void StopAtTheCloseAndStay(std::vector<std::string>& told, const std::function<void()>& setUp,
                           const std::function<bool(QWidget*)>& underWay, const std::function<void()>& afterStaying) {
  RegisterAceReportProcedures();
  OnlyPdf printers;
  rt::gui::testing::RunScenario([&] {
    setUp();
    const rt::gui::QueuePtr queue = rt::gui::ThisThreadQueue();
    std::thread acting([&] {
      QWidget* dialog = WaitForWindow(kTitle);
      ASSERT_NE(dialog, nullptr);
      Press(dialog, Qt::Key_R);
      ASSERT_TRUE(rt::testing::AwaitTrue([&] { return underWay(dialog); })) << "the report was not under way";
      queue->postEndingClose(Value());
      ASSERT_TRUE(rt::testing::AwaitTrue([&] { return queue->windingDown(); }, rt::testing::kPatience,
                                         std::chrono::milliseconds(1)));
      StopAsTheUser(queue);
    });
    printRep();
    acting.join();
    TakeTheClose();
    util::TellKeptNews();
    afterStaying();
    ASSERT_TRUE(rt::testing::AwaitTrue([] { return !AReportThreadRuns(); })) << "the report's thread never ended";
  });
}

// The main window's close comes while a long print's rows are drawn; the
// user stops waiting for it and stays: no file under the report's name,
// whole or part, and one account, that the report was not made.
TEST_F(AceReportTest, StoppedWhileItsRowsAreDrawnAPrintLeavesNoFileAndOneAccount) {
  StopAtTheCloseAndStay(
      told_, [] { MakeFixture({{"1000001", 20000}}); },
      [](QWidget* dialog) { return Texts(dialog).contains("Records: "); }, [] {});
  const QStringList left = QDir(pdf_.path()).entryList(QDir::Files | QDir::Hidden);
  EXPECT_TRUE(left.isEmpty()) << "a cut report was left: " << left.join(", ").toStdString();
  EXPECT_EQ(told_, std::vector<std::string>{"The report was not made: the program's close stopped waiting for it."});
}

// The report waits for CLIENTS.dbf, which a copy stopped in a write holds;
// the main window's close comes, the user stops waiting for the report and
// stays in the program; then that copy lets go. The report, left, prints
// nothing, and the user's account (not made) stays true.
TEST_F(AceReportTest, AReportLeftByStopStaysLeftWhenTheOtherCopyLetsGo) {
  std::optional<client::testing::Holder> stopped;
  std::vector<std::string> toldAfterStaying;
  StopAtTheCloseAndStay(
      told_,
      [&] {
        MakeFixture({{"1000001", 2}});
        stopped.emplace(data_.filePath("CLIENTS.dbf").toStdString(), "guard");
      },
      [](QWidget*) { return !rt::AnotherCopysLocksAwaited().empty(); },
      [&] {
        toldAfterStaying = told_;
        stopped.reset();  // that copy goes on
      });
  EXPECT_EQ(toldAfterStaying, std::vector<std::string>{"The report was not made: the program's close stopped waiting "
                                                       "for it. It waited for another copy of the program to let go "
                                                       "of CLIENTS.dbf."});
  EXPECT_EQ(told_, toldAfterStaying) << "the report told more after it was left";
  const QStringList printed = QDir(pdf_.path()).entryList({"*.pdf"});
  EXPECT_TRUE(printed.isEmpty()) << "the report left by Stop printed " << printed.join(", ").toStdString();
}

// The report waits for CLIENTS.dbf, which a copy stopped in a write holds,
// while other copies hold what a report that read on would wait for next;
// the user stops waiting for the report at the close and stays. Once the
// stopped copy goes on, the report, left, reads no further: its thread ends
// between two records while the others still hold theirs, never reading
// on through CLIENTS nor waiting for a client's table, which it would read
// for nothing.
TEST_F(AceReportTest, AReportLeftByStopReadsNoFurtherOnceItsWaitEnds) {
  struct Held {
    const char* file;
    const char* mode;
  };
  const struct {
    const char* what;
    int clients;
    Held stopped;             // goes on once the report is left
    std::vector<Held> others;  // hold on until the report has ended
  } cases[] = {
      {"all of CLIENTS held", 2, {"CLIENTS.dbf", "guard"}, {{"A1000001.dbf", "excl"}}},
      // The report has read the clients of the first 64 KB of CLIENTS.
      {"CLIENTS held past its first clients", 300, {"CLIENTS.dbf", "guard:250-1048575"}, {{"A1000001.dbf", "excl"}}},
      {"CLIENTS held further on too", 1500, {"CLIENTS.dbf", "guard:1-999"}, {{"CLIENTS.dbf", "guard:1000-1048575"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<client::testing::Holder>> others;
    std::optional<client::testing::Holder> stopped;
    bool endedWhileOthersHeld = false;
    StopAtTheCloseAndStay(
        told_,
        [&] {
          std::vector<std::pair<std::string, int>> clients = {{"1000001", 2}};
          for (int i = 2; i <= c.clients; ++i) clients.emplace_back(std::to_string(1000000 + i), -1);
          MakeFixture(clients);
          // The stopped copy is made last, as it lets go first: a holder keeps
          // the input of those made before it.
          for (const Held& h : c.others)
            others.push_back(std::make_unique<client::testing::Holder>(data_.filePath(h.file).toStdString(), h.mode));
          stopped.emplace(data_.filePath(c.stopped.file).toStdString(), c.stopped.mode);
        },
        [](QWidget*) { return !rt::AnotherCopysLocksAwaited().empty(); },
        [&] {
          stopped.reset();  // that copy goes on
          endedWhileOthersHeld = rt::testing::AwaitTrue([] { return !AReportThreadRuns(); });
          others.clear();
        });
    EXPECT_TRUE(endedWhileOthersHeld) << "the report left by Stop read on and waited for what it would read next";
    EXPECT_TRUE(QDir(pdf_.path()).entryList({"*.pdf"}).isEmpty());
  }
}

// The main window's close comes while a long print's file is made
// ("Sending Report to printer..."); the user stops waiting for it and
// stays: no file, whole or part, and one account, that the report was not
// made (neither "Printed to the file" nor "could not be printed" besides).
TEST_F(AceReportTest, StoppedWhileItsFileIsMadeAPrintLeavesNoFileAndOneAccount) {
  StopAtTheCloseAndStay(
      told_,
      [&] {
        MakeFixture({{"1000001", 1}});
        ASSERT_TRUE(client::testing::WriteStockTable(data_.filePath("A1000001.dbf").toStdString(), 200000));
      },
      [](QWidget* dialog) { return Texts(dialog).contains("Sending Report to printer..."); }, [] {});
  const QStringList left = QDir(pdf_.path()).entryList(QDir::Files | QDir::Hidden);
  EXPECT_TRUE(left.isEmpty()) << "a cut report was left: " << left.join(", ").toStdString();
  EXPECT_EQ(told_, std::vector<std::string>{"The report was not made: the program's close stopped waiting for it."});
}

qsizetype FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden).size(); }

// Where the user's stop falls as a run's file is made, and what it leaves:
// the dialog tells "not made" (its leave holds) exactly when no file, whole
// or part, is on disk; once the run is kept, the file goes in place whole.
TEST_F(AceReportTest, AStopAnywhereAsTheFileIsMadeLeavesOneAccountTheOneOnDisk) {
  enum class Stop { kBetweenPages, kAfterTheLastPagesCheck, kAsTheFileGoesInPlace, kAfterTheFileWentInPlace };
  const struct {
    const char* what;
    Stop stop;
    bool made;
  } cases[] = {
      {"between two pages", Stop::kBetweenPages, false},
      {"after the last page's check, before the file goes in place", Stop::kAfterTheLastPagesCheck, false},
      {"as the file goes in place", Stop::kAsTheFileGoesInPlace, true},
      {"after the file went in place", Stop::kAfterTheFileWentInPlace, true},
  };
  constexpr int kPages = 3;
  rt::gui::testing::RunScenario([&] {
    for (const auto& c : cases) {
      const unsigned run = client::StartReportRun();
      const rt::GuiPrinter::JobGoOn goOn = client::ReportRunGoOn(run);
      std::optional<bool> left;  // what the dialog's leave said
      const auto stopHere = [&](Stop at) {
        if (c.stop == at) left = client::LeaveReportRuns(run);
      };
      const qsizetype filesBefore = FilesIn(pdf_.path());
      rt::GuiPrinter printer;
      ASSERT_TRUE(printer.create(rt::print::kPdfPrinterName));
      int checked = 0;
      printer.setJobGoOn([&](bool last) {
        if (!last && ++checked == 2) stopHere(Stop::kBetweenPages);
        if (last) stopHere(Stop::kAfterTheLastPagesCheck);
        const bool goesOn = goOn(last);
        if (last) stopHere(Stop::kAsTheFileGoesInPlace);
        return goesOn;
      });
      rt::GuiPresSpace ps;
      ps.create(printer.device(), 2100, 2970);
      ASSERT_TRUE(printer.startDoc(c.what));
      for (int page = 1; page <= kPages; ++page) {
        if (page > 1) {
          ASSERT_TRUE(printer.newPage());
        }
        ps.stringAt(100, 2800, "page " + std::to_string(page));
      }
      const bool made = printer.endDoc();
      stopHere(Stop::kAfterTheFileWentInPlace);
      ps.destroy();
      ASSERT_TRUE(left.has_value()) << c.what << ": the stop never came";
      EXPECT_EQ(made, c.made) << c.what;
      EXPECT_EQ(*left, !made) << c.what << ": the dialog's account and the disk differ";
      EXPECT_EQ(FilesIn(pdf_.path()), filesBefore + (c.made ? 1 : 0)) << c.what << ": a file whole or part";
    }
  });
}

// Counts the calls runtime threads hand the Qt thread (events of the
// program's own types) while it is installed. Qt thread.
class QtCalls : public QObject {
 public:
  std::atomic<int> count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() >= QEvent::User) ++count;
    return false;
  }
};

// A long print tells its progress on the dialog's line without a call in
// the Qt thread for every row: calls a row would hold that thread, and with
// it the close's window and every paint, far behind the print. The last
// count shows once the rows are drawn.
TEST_F(AceReportTest, APrintsProgressLineHandsTheQtThreadNoCallARow) {
  constexpr int kStocks = 20000;
  QtCalls calls;
  Value made;
  std::string lastLine;
  rt::gui::testing::RunScenario([&] {
    MakeFixture({{"1000001", kStocks}});
    auto dialog = rt::gui::testing::MakeDialog();
    auto line = std::make_shared<rt::GuiStatic>(Value(dialog->drawingArea), Value(), rt::gui::Point{0, 0},
                                                rt::gui::Size{300, 20});
    ASSERT_TRUE(line->create());
    rt::gui::CallOnQt([&] { qApp->installEventFilter(&calls); });
    made = VHrpt("PDF", {}, Value(line), {}, 1, false, {});
    rt::gui::CallOnQt([&] { qApp->removeEventFilter(&calls); });
    lastLine = line->caption.textOr("");
    dialog->destroy();
  });
  EXPECT_EQ(made, Value(true));
  EXPECT_LT(calls.count, kStocks / 10) << "calls in the Qt thread for " << kStocks << " rows";
  EXPECT_EQ(lastLine, "Records: " + std::to_string(kStocks) + "  FIN: 1000001");
}

// A client's name is kept in Windows-1252; the report prints its letters.
TEST_F(AceReportTest, AnAccentedClientNamePrintsItsLetters) {
  Value made;
  rt::gui::testing::RunScenario([&] {
    MakeFixture({{"1000001", 1}});
    ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "CLIENTS"));
    ASSERT_TRUE(rt::RLock());
    rt::FieldPut(2, Value("Pesquera Pe\xF1" "a Caf\xE9"));
    rt::DbCloseArea();
    made = VHrpt("PDF", {}, {}, {}, 1, false, {});
  });
  EXPECT_EQ(made, Value(true));
  const QStringList files = QDir(pdf_.path()).entryList({"*.pdf"});
  ASSERT_EQ(files.size(), 1);
  const QStringList texts = Texts(PageWords(QDir(pdf_.path()).filePath(files.first()), 1));
  EXPECT_TRUE(texts.contains(QString::fromUtf8("Pe\u00f1a")) && texts.contains(QString::fromUtf8("Caf\u00e9")))
      << texts.join(' ').toStdString();
}


// The figures of the stock in record `record` of `table` replaced.
void SetFigures(const std::string& table, long record, double ace, double catchFigure, double carry) {
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, table));
  rt::DbGoto(record);
  ASSERT_TRUE(rt::RLock());
  rt::FieldPut(2, Value(ace));
  rt::FieldPut(3, Value(catchFigure));
  rt::FieldPut(4, Value(carry));
  rt::DbCloseArea();
}

// Ten digits, which the fields hold, are too wide for the report's twelve
// places once grouped: twelve "*" show there, never the last digits
// (",999,999,999"); a figure that just fits keeps its digits.
const char kStars[] = "************";

TEST_F(AceReportTest, AFigureTooWideForItsColumnPrintsAsStars) {
  Value made;
  rt::gui::testing::RunScenario([&] {
    MakeFixture({{"1000001", 2}});
    SetFigures("A1000001", 2, 9999999999.0, -999999999, 999999999);  // STK001
    made = VHrpt("PDF", {}, {}, {}, 1, false, {});
  });
  EXPECT_EQ(made, Value(true));
  const QStringList files = QDir(pdf_.path()).entryList({"*.pdf"});
  ASSERT_EQ(files.size(), 1);
  const QString file = QDir(pdf_.path()).filePath(files.first());
  const auto words = PageWords(file, 1);
  const QStringList texts = Texts(words);
  for (const char* digits : {",999,999,999", "9,999,999,999", "999,999,999,999"})
    EXPECT_FALSE(texts.contains(digits)) << digits;
  const double pitch = 25.41;
  const double left = 63.5;
  EXPECT_NEAR(At(words, kStars).right, left + 14 * pitch + 12 * pitch, 3) << "in the ACE column";
  EXPECT_NEAR(At(words, kStars).bottom, At(words, "STK001").bottom, 1) << "on its stock's row";
  EXPECT_NEAR(At(words, "-999,999,999").right, left + 29 * pitch + 12 * pitch, 3);
  EXPECT_NEAR(At(words, "999,999,999").right, left + 44 * pitch + 12 * pitch, 3);
  EXPECT_TRUE(texts.contains("2,234")) << "the other stock as before";
  EXPECT_TRUE(rt::test::PdfPageImage(file, 1).save(QDir(QString(VARNHOLT_BUILD_DIR)).filePath("client_acereport_wide.png")));
}

// Each figure column in turn: the one too wide for its twelve places shows
// twelve "*", the others their digits, on the stock's row.
TEST_F(AceReportTest, EachFigureColumnPrintsAFigureTooWideAsStars) {
  const struct {
    const char* column;
    ReportStock stock;
    std::vector<std::string> row;
  } cases[] = {
      {"ACE", {"SNA1", Value(9999999999.0), Value(5), Value(6)}, {"SNA1", kStars, "           5", "           6"}},
      {"Catch", {"SNA1", Value(5), Value(-9999999999.0), Value(6)}, {"SNA1", "           5", kStars, "           6"}},
      {"Carry", {"SNA1", Value(5), Value(6), Value(1000000000.0)}, {"SNA1", "           5", "           6", kStars}},
      {"none", {"SNA1", Value(999999999), Value(-99999999), Value(0)},
       {"SNA1", " 999,999,999", " -99,999,999", "           0"}},
  };
  rt::gui::testing::RunScenario([&] {
    for (const auto& c : cases) {
      auto p = StartedPreview();
      ASSERT_TRUE(p->ready());
      EXPECT_EQ(PreviewedStockRow(*p, c.stock), c.row) << c.column << " too wide";
      p->destroy();
    }
  });
}

// The same row on the previewed page, as recorded and as shown.
TEST_F(AceReportTest, AFigureTooWideForItsColumnShowsAsStarsInThePreview) {
  rt::gui::testing::RunScenario([&] {
    auto p = StartedPreview();
    ASSERT_TRUE(p->ready());
    EXPECT_EQ(PreviewedStockRow(*p, {"SNA1", Value(9999999999.0), Value(-999999999), Value(1234)}),
              (std::vector<std::string>{"SNA1", kStars, "-999,999,999", "       1,234"}));

    std::thread user([&] {
      QWidget* preview = WaitForWindow("  Preview for PDF");
      EXPECT_NE(preview, nullptr) << "the preview never showed";
      if (preview) {
        Press(preview, Qt::Key_Minus);  // zoomed out, the whole width of the page shows
        Press(preview, Qt::Key_Minus);
        QThread::msleep(300);  // the page is drawn
        rt::gui::CallOnQt([&] {
          preview->grab().save(QDir(QString(VARNHOLT_BUILD_DIR)).filePath("client_acereport_wide_preview.png"));
        });
      }
      for (int i = 0; i < 50 && (preview = Shown("  Preview for PDF")) != nullptr; ++i) {
        Press(preview, Qt::Key_Escape);
        QThread::msleep(100);
      }
    });
    p->openPwin(Value(), Value(false), Value(), Value(4));
    user.join();
    p->destroy();
  });
}

}  // namespace
