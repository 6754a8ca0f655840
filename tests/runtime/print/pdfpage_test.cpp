// A page drawn in page units comes out of the PDF printer where it was put.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "runtime/core/array.h"
#include "runtime/graphics/bitmapdevice_qt.h"
#include "runtime/graphics/guifont.h"
#include "runtime/graphics/guipresspace.h"
#include "runtime/graphics/image_qt.h"
#include "runtime/graphics/textmetrics.h"
#include "runtime/print/guiprinter.h"
#include "runtime/print/printers.h"
#include "tests/runtime/graphics/guiapp.h"
#include "tests/runtime/print/pdfprobe.h"

namespace rt {
namespace {

// In page units of 0.1 mm, which are also pixels of the page images.
constexpr double kTolerance = 5;  // 0.5 mm
// Height of A4 in 0.1 mm. Page units count up from the bottom while the probes count down from the
// top, so a height y is found at kPageHeight - y.
constexpr double kPageHeight = 2970;

// A text with its compound font name and the point where its baseline starts, in 0.1 mm from the
// lower-left corner.
struct Placed {
  const char* font;
  double x;
  double y;
  const char* text;
};

// Each text is a single word and the rows run down the page, because the words read back are
// matched to this table by index. Neighbours are at least 200 units apart, which the ink windows
// of the bitmap comparison rely on.
const Placed kTexts[] = {
    {"12.Courier New", 200, 2700, "Alpha"},
    {"10.Arial Bold", 200, 2500, "Bravo"},
    {"15.Times New Roman Italic", 1000, 2300, "Charlie"},
    {"8.5.Arial", 300, 2000, "Delta"},
    {"24.Arial", 1200, 1800, "Echo"},
};

// Bounds of the pixels near `color` inside `area` (0.1 mm from the top-left).
QRect Bounds(const QImage& image, const QRect& area, auto matches) {
  // Starts as a null rectangle, which a union ignores, so the first match sets the bounds and no
  // match at all returns an empty rectangle.
  QRect found;
  const QRect clipped = area & image.rect();
  for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
    for (int x = clipped.left(); x <= clipped.right(); ++x) {
      if (matches(image.pixelColor(x, y))) found |= QRect(x, y, 1, 1);
    }
  }
  return found;
}

// The printable area of the printer's paper, in 0.1 mm from its lower-left corner.
struct PrintableArea {
  double left, bottom, width, height;
};
PrintableArea PrintableAreaOf(const GuiPrinter& printer) {
  const ArrayPtr size = printer.paperSize().array();
  // get counts from 1, so 3 to 6 are the left, bottom, right and top edges. Upright A4 gives 64,
  // 64, 2037 and 2907, hence a width of 1973 and a height of 2843.
  const double left = size->get(3).num(), bottom = size->get(4).num();
  return {left, bottom, size->get(5).num() - left, size->get(6).num() - bottom};
}

// The page is printed once for the whole suite, and the tests only read the finished file.
class PdfPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::EnsureGuiApp();
    // On the heap because the folder and the PDF in it must outlive this function;
    // TearDownTestSuite deletes it.
    QTemporaryDir* dir = new QTemporaryDir;
    print::SetPdfFolder(dir->path().toStdString());
    GuiPrinter printer;
    ASSERT_TRUE(printer.create(print::kPdfPrinterName));
    // The drawing covers the printable area: the points of the table, given
    // on the paper, are drawn from its lower-left corner.
    const PrintableArea area = PrintableAreaOf(printer);
    // The presentation space has its origin at the corner of the printable area, so paper
    // positions are shifted by it: with a left edge of 64, x 200 is drawn at 136.
    const double dx = area.left, dy = area.bottom;
    GuiPresSpace ps;
    ps.create(printer.device(), area.width, area.height);
    ASSERT_TRUE(printer.startDoc("page"));
    for (const Placed& t : kTexts) {
      auto font = std::make_shared<GuiFont>();
      ASSERT_TRUE(font->create(t.font));
      ps.setFont(font);
      ps.stringAt(t.x - dx, t.y - dy, t.text);
    }
    ps.setAttrLine(Value(NewArray({Value(16777216), Value(), Value(2), Value(0)})));
    ps.line(200 - dx, 1500 - dy, 1800 - dx, 1500 - dy);
    ps.box(1000 - dx, 1000 - dy, 1500 - dx, 1300 - dy, 1);  // filled
    ps.box(200 - dx, 1000 - dy, 700 - dx, 1300 - dy, 2);    // outline
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The 20 by 10 pixel image is stretched to 400 by 200 units; the rectangle is given as left,
    // bottom, right, top.
    ps.drawImage(gfx::ImageFromQImage(red), {200 - dx, 200 - dy, 600 - dx, 400 - dy});
    ASSERT_TRUE(printer.endDoc());
    file_ = QString::fromStdString(printer.lastPdfFile());
    dir_ = dir;
    print::SetPdfFolder("");
  }
  static void TearDownTestSuite() { delete dir_; }

  static inline QTemporaryDir* dir_ = nullptr;
  static inline QString file_;
};

TEST_F(PdfPageTest, TextsStartAtTheirPointsAndSpanTheirMeasuredWidth) {
  const auto words = test::PdfWords(file_);
  // Fatal on a mismatch, since the loop indexes kTexts by word.
  ASSERT_EQ(words.size(), std::size(kTexts));
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Placed& t = kTexts[i];
    SCOPED_TRACE(t.text);
    EXPECT_EQ(words[i].text, t.text);
    const gfx::FontAttributes spec = *gfx::ParseCompoundName(t.font);
    const gfx::TextExtent extent = gfx::MeasureText(spec, t.text);
    EXPECT_NEAR(words[i].left, t.x, kTolerance);
    EXPECT_NEAR(words[i].right, t.x + extent.width, kTolerance);
    // The baseline lies inside the word's box, below its middle.
    const double baseline = kPageHeight - t.y;
    EXPECT_GT(baseline, (words[i].top + words[i].bottom) / 2);
    EXPECT_LT(baseline, words[i].bottom);
    EXPECT_NEAR(words[i].bottom - baseline, extent.descent, kTolerance);
  }
}

TEST_F(PdfPageTest, LinesBoxesAndImagesLandWhereTheyWereDrawn) {
  const QImage page = test::PdfPageImage(file_);
  // At 254 dpi a pixel is 0.1 mm, so A4 comes out as 2100 by 2970 pixels, give or take one for
  // rounding.
  ASSERT_NEAR(page.width(), 2100, 1);
  ASSERT_NEAR(page.height(), 2970, 1);
  auto dark = [](const QColor& c) { return c.lightness() < 100; };
  auto red = [](const QColor& c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
  // Compares all four edges. An empty result has left 0 and right -1 and so fails, as the expected
  // rectangles start at 200 or further right.
  auto near = [](const QRect& found, const QRect& expected) {
    return std::abs(found.left() - expected.left()) <= kTolerance &&
           std::abs(found.right() - expected.right()) <= kTolerance &&
           std::abs(found.top() - expected.top()) <= kTolerance &&
           std::abs(found.bottom() - expected.bottom()) <= kTolerance;
  };
  // Page units to image rows: y up becomes rows down.
  auto rect = [](double x1, double y1, double x2, double y2) {
    // QRect includes both corner points, hence the -1 on the right and bottom. The box from (1000,
    // 1000) to (1500, 1300) becomes columns 1000 to 1499 and rows 1670 to 1969.
    return QRect(QPoint(x1, kPageHeight - y2), QPoint(x2 - 1, kPageHeight - y1 - 1));
  };
  // The search areas are wider than the expected shapes, so ink that strays outside a shape widens
  // the bounds and is noticed.
  const QRect line = Bounds(page, rect(100, 1450, 1900, 1550), dark);
  EXPECT_TRUE(near(line, rect(200, 1497, 1800, 1503))) << line.x() << "," << line.y() << " " << line.width() << "x" << line.height();
  const QRect filled = Bounds(page, rect(900, 900, 1600, 1400), dark);
  EXPECT_TRUE(near(filled, rect(1000, 1000, 1500, 1300)));
  EXPECT_TRUE(dark(page.pixelColor(1250, kPageHeight - 1150)));
  const QRect outline = Bounds(page, rect(100, 900, 800, 1400), dark);
  EXPECT_TRUE(near(outline, rect(200, 1000, 700, 1300)));
  // The bounds of an outline and of a filled box are the same, so only a pixel in the middle tells
  // them apart.
  EXPECT_FALSE(dark(page.pixelColor(450, kPageHeight - 1150))) << "an outline is hollow";
  const QRect image = Bounds(page, rect(100, 100, 700, 500), red);
  EXPECT_TRUE(near(image, rect(200, 200, 600, 400)));
}

// One recorded page replayed on a bitmap and printed to PDF: the ink of
// every text lands at the same place on both, so preview and print agree.
TEST(SameOnEveryDevice, TextInkOfABitmapAndOfThePrintedPdfAgree) {
  test::EnsureGuiApp();
  QTemporaryDir dir;
  print::SetPdfFolder(dir.path().toStdString());
  GuiPrinter printer;
  ASSERT_TRUE(printer.create(print::kPdfPrinterName));
  // The recorded page is the printable area; on paper it begins at that
  // area's top-left corner.
  const PrintableArea area = PrintableAreaOf(printer);
  const int height = static_cast<int>(area.height);
  // Offset of the printable area on the paper image: 64 from the left and, for upright A4, 2970 -
  // 64 - 2843 = 63 from the top.
  const QPoint margin(static_cast<int>(area.left), static_cast<int>(kPageHeight - area.bottom - area.height));
  GuiPresSpace ps;
  // No device yet: the space only gets its page size, and what is drawn between segOpen and
  // segClose is kept for replay under the returned number.
  ps.create(nullptr, area.width, area.height);
  const int page = ps.segOpen();
  for (const Placed& t : kTexts) {
    auto font = std::make_shared<GuiFont>();
    font->create(t.font);
    ps.setFont(font);
    // Not shifted by the margins here, because both replays count from the printable area's
    // corner.
    ps.stringAt(t.x, t.y, t.text);
  }
  ps.segClose();

  auto bitmap = std::make_shared<gfx::BitmapDevice>(static_cast<int>(area.width), height, 254);  // a pixel each 0.1 mm
  ps.configure(bitmap);
  ASSERT_TRUE(ps.segDraw(page));
  const QImage onBitmap = bitmap->image();

  // The same space and the same recording now move to the printer, so a difference in the ink can
  // only come from the devices.
  ps.configure(printer.device());
  ASSERT_TRUE(printer.startDoc("same"));
  ASSERT_TRUE(ps.segDraw(page));
  ASSERT_TRUE(printer.endDoc());
  print::SetPdfFolder("");
  const QImage printed = test::PdfPageImage(QString::fromStdString(printer.lastPdfFile()));

  auto ink = [](const QColor& c) { return c.lightness() < 128; };
  for (const Placed& t : kTexts) {
    SCOPED_TRACE(t.text);
    // Reaches 50 units left of the start, 150 above the baseline and 50 below it. With a height of
    // 2843 Alpha's baseline is at row 143 and its window ends at row 193, where Bravo's begins, so
    // a window does not take in a neighbour's line.
    const QRect inkArea(QPoint(t.x - 50, height - t.y - 150), QPoint(static_cast<int>(area.width) - 1, height - t.y + 50));
    const QRect a = Bounds(onBitmap, inkArea, ink);
    // The PDF image shows the whole paper, so the window is moved by the margin for the search and
    // the result moved back to the bitmap's coordinates.
    const QRect b = Bounds(printed, inkArea.translated(margin), ink).translated(-margin);
    // Two empty results would agree with each other and prove nothing.
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NEAR(a.left(), b.left(), 3);
    EXPECT_NEAR(a.right(), b.right(), 3);
    EXPECT_NEAR(a.top(), b.top(), 3);
    EXPECT_NEAR(a.bottom(), b.bottom(), 3);
  }
}

}  // namespace
}  // namespace rt
