// Enhanced metafiles written by the test, loaded, checked and drawn into a
// bitmap: one bitmap pixel is five reference pixels of the metafile.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "runtime/graphics/bitmapdevice_qt.h"
#include "runtime/graphics/guimetafile.h"
#include "runtime/graphics/guipresspace.h"
#include "tests/runtime/graphics/emfwriter.h"
#include "tests/runtime/graphics/guiapp.h"

namespace rt {
namespace {

using test::EmfWriter;
using test::Payload;

// Record type numbers, written as the first word of each record that the tests add. The enum is
// unscoped with a 32-bit base, so a value converts by itself to the plain std::uint32_t that a
// Step holds.
enum Type : std::uint32_t {
  kPolyBezier16 = 85, kPolygon16 = 86, kPolyPolygon16 = 91, kPolyline = 4, kSetWindowExtEx = 9,
  kSetWindowOrgEx = 10, kSetViewportExtEx = 11, kSetViewportOrgEx = 12, kSetMapMode = 17, kSetBkMode = 18,
  kSetPolyFillMode = 19, kSetTextAlign = 22, kSetTextColor = 24, kMoveToEx = 27, kIntersectClipRect = 30,
  kSaveDc = 33, kRestoreDc = 34,
  kSetWorldTransform = 35, kModifyWorldTransform = 36, kSelectObject = 37, kCreatePen = 38,
  kCreateBrushIndirect = 39, kDeleteObject = 40, kEllipse = 42, kRectangle = 43, kRoundRect = 44, kLineTo = 54,
  kBeginPath = 59, kEndPath = 60, kCloseFigure = 61, kFillPath = 62, kExtSelectClipRgn = 75, kBitBlt = 76,
  kStretchDiBits = 81, kExtCreateFontIndirectW = 82, kExtTextOutW = 84, kExtCreatePen = 95,
};
// The high bit of a handle marks a stock object that needs no create record; the low bits pick
// which one. Handle 0x80000005 is the null brush, and kStock | 4 further down is the black one.
// The cast keeps the value in the signed 32-bit words that payloads are made of.
constexpr std::int32_t kStock = static_cast<std::int32_t>(0x80000000);
constexpr std::int32_t kNullBrush = kStock | 5;
constexpr std::int32_t kNullPen = kStock | 8;
constexpr std::int32_t kRed = 0x0000FF;  // colours are 0x00BBGGRR
constexpr std::int32_t kBlue = 0xFF0000;
constexpr std::int32_t kSrcCopy = 0x00CC0020;

// The words after the handle are style, colour and hatch; style 0 is a solid brush, for which the
// hatch has no meaning.
Payload Brush(std::int32_t handle, std::int32_t color) { return {handle, 0, color, 0}; }

// A font of handle 1: em `height` logical units, turned by `escapement` tenths of a degree.
Payload Font(std::int32_t height, std::int32_t escapement = 0, std::int32_t weight = 400) {
  // The height goes in negated because GDI reads a negative height as the em height and a positive
  // one as the cell height. The escapement is written twice, the second time as the orientation of
  // the single characters, so both turn together. The weight follows, 400 for normal and 700 for
  // bold.
  Payload font({1, -height, 0, escapement, escapement, weight});
  // Eight single-byte font fields come before the face name, which takes a fixed field of 32
  // UTF-16 units.
  font.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).utf16("Arial", 32);
  return font;
}

// ExtTextOutW of `text` at (x, y), with an advance for each character or none.
Payload TextAt(std::int32_t x, std::int32_t y, const std::string& text,
               const std::vector<std::int32_t>& advances = {}) {
  // The character count is taken from the bytes of `text`, so it is right only for ASCII strings,
  // where one byte is one UTF-16 unit.
  const std::int32_t n = static_cast<std::int32_t>(text.size());
  // Offsets count from the start of the record: 8 bytes of type and size plus the 17 words below
  // make 76, where the text begins. The advances follow at the next multiple of 4: two characters
  // take 4 bytes and put them at 80, three take 6 bytes, rounded up to 8, and put them at 84. Zero
  // stands for no advances.
  const std::int32_t advancesAt = advances.empty() ? 0 : 76 + (2 * n + 3) / 4 * 4;
  Payload out({0, 0, 0, 0, 1, 0, 0, x, y, n, 76, 0, 0, 0, 0, 0, advancesAt});
  // With advances, an odd number of characters gets one more unit, so that the text really ends
  // where advancesAt points: three characters are written as four units, 8 bytes.
  out.utf16(text, text.size() + (advances.empty() ? 0 : text.size() % 2));
  for (std::int32_t a : advances) out.i32(a);
  return out;
}
Payload Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) { return {l, t, r, b}; }

// A bottom-up 24-bit bitmap of 2 x 2 pixels: lower row blue, green; upper row red, white.
std::string Dib24() {
  // The positive height makes the rows run from the bottom up. A row holds 2 x 3 bytes and is
  // padded to 8, as rows end on a multiple of 4, which gives the 16 image bytes named in the
  // header. Pixel bytes run blue, green, red.
  Payload info({40, 2, 2});
  info.i16(1).i16(24).i32(0).i32(16).i32(0).i32(0).i32(0).i32(0);
  Payload bits;
  bits.u8(255).u8(0).u8(0).u8(0).u8(255).u8(0).u8(0).u8(0);      // blue, green, padding
  bits.u8(0).u8(0).u8(255).u8(255).u8(255).u8(255).u8(0).u8(0);  // red, white, padding
  return info.bytes() + bits.bytes();
}

// StretchDIBits of Dib24() copied into the logical square 100..500.
Payload StretchDib24() {
  // The 8 bytes of type and size plus these 18 words make 80, the offset of the 40-byte bitmap
  // header; the pixels follow at 120. These offsets hold only while Dib24() is appended directly
  // behind the words, and must change with any word added here.
  Payload stretch({0, 0, 0, 0, 100, 100, 0, 0, 2, 2, 80, 40, 120, 16, 0, kSrcCopy, 400, 400});
  return stretch.raw(Dib24());
}

// The same picture as a top-down 32-bit bitmap, the fourth byte unused.
std::string Dib32TopDown() {
  // The negative height says that the first row stored is the top one, so red and white come
  // before blue and green here, the reverse of Dib24().
  Payload info({40, 2, -2});
  info.i16(1).i16(32).i32(0).i32(16).i32(0).i32(0).i32(0).i32(0);
  Payload bits;
  // Written low byte first, 0x00FF0000 becomes the bytes 0, 0, 255, 0: blue and green zero, red
  // full. Four pixels of 4 bytes need no row padding.
  for (std::uint32_t bgrx : {0x00FF0000u, 0x00FFFFFFu, 0x000000FFu, 0x0000FF00u}) {
    bits.i32(static_cast<std::int32_t>(bgrx));
  }
  return info.bytes() + bits.bytes();
}

// Fixture that takes metafile bytes through a real file, as the loader reads from a path.
// Googletest builds a new fixture for each test, so each test has its own temporary folder, which
// QTemporaryDir removes at the end.
class MetaFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureGuiApp(); }

  std::string Write(const std::string& bytes) {
    // The counter gives each file of a test a new name, so a test that draws many variants does
    // not overwrite an earlier one.
    const std::string path = dir_.filePath(QString("m%1.emf").arg(++files_)).toStdString();
    EmfWriter::Save(path, bytes);
    return path;
  }

  // Loads `bytes` and draws them onto a 200 x 200 bitmap, the metafile's
  // 100 mm frame filling it; the picture goes to the build folder as `name`.
  QImage Draw(const std::string& bytes, const char* name = nullptr, bool* loaded = nullptr) {
    auto device = std::make_shared<gfx::BitmapDevice>(200, 200);
    GuiPresSpace ps;
    // The page of 2000 x 2000 units is spread over 200 x 200 pixels, 10 units a pixel. As the
    // picture is drawn into the whole page, 1000 reference pixels of the metafile land on 200
    // bitmap pixels.
    ps.create(device, 2000, 2000);
    ps.setViewPort({0, 0, 200, 200});
    GuiMetaFile metafile;
    metafile.create();
    const bool ok = metafile.load(Write(bytes));
    // Drawing must report the same result as loading, so callers that pass damaged bytes also
    // check that draw() returns false for a file that did not load. EXPECT rather than ASSERT lets
    // the function go on and return its image.
    EXPECT_EQ(metafile.draw(ps, {0, 0, 2000, 2000}), ok);
    if (loaded) *loaded = ok;
    metafile.destroy();
    QImage image = device->image();
    if (name) image.save(QDir::current().absoluteFilePath(QString("runtime_graphics_metafile_%1.png").arg(name)));
    return image;
  }

  QTemporaryDir dir_;
  int files_ = 0;
};

// Bounding box of the pixels that are not white.
QRect Ink(const QImage& image) {
  // A default QRect is null, and uniting it with a pixel gives just that pixel. A blank image
  // therefore returns a null rectangle, whose isEmpty() is true; the tests use this to state that
  // nothing was drawn.
  QRect bounds;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != qRgb(255, 255, 255)) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

// QRect::right() and bottom() name the last pixel inside, not the one after it. A box up to 500
// ends at pixel 99 without a pen and may reach 100 with one; the tolerance of one pixel accepts
// both, along with softened edges.
void ExpectNear(const QRect& ink, const QRect& expected) {
  EXPECT_NEAR(ink.left(), expected.left(), 1);
  EXPECT_NEAR(ink.top(), expected.top(), 1);
  EXPECT_NEAR(ink.right(), expected.right(), 1);
  EXPECT_NEAR(ink.bottom(), expected.bottom(), 1);
}

// Each channel may differ by up to 39, which leaves room for smoothed edges and still tells the
// pure colours used here apart.
bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
}

// A red rectangle with the default black pen: metafile pixels 100..500 x
// 100..300; a comment and a record of no known type on the way are skipped.
EmfWriter RedBox() {
  EmfWriter w;
  w.add(70, {4, 0x2B464D45}).add(12345, {1, 2, 3});
  // The brush must be created before it is selected, because the select record names it only by
  // its handle 1.
  w.add(kCreateBrushIndirect, Brush(1, kRed)).add(kSelectObject, {1}).add(kRectangle, Rect(100, 100, 500, 300));
  return w;
}

TEST_F(MetaFileTest, AValidFileLoadsAndDamagedOnesLoadFalseAndDrawNothing) {
  const std::string good = RedBox().bytes();
  bool loaded = false;
  const QImage drawn = Draw(good, "box", &loaded);
  ASSERT_TRUE(loaded);
  // Reference pixels divided by five: 100..500 x 100..300 becomes 20..100 x 20..60.
  ExpectNear(Ink(drawn), QRect(QPoint(20, 20), QPoint(100, 60)));
  EXPECT_TRUE(Near(drawn.pixel(60, 40), qRgb(255, 0, 0)));

  // Returns a copy of the good file with the four bytes at `at` replaced, low byte first; `good`
  // itself stays whole for the next case.
  auto patched = [&](std::size_t at, std::uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  // The header takes 88 bytes, so the first record's type stands at 88 and its size at 92.
  const std::size_t firstRecord = 88;
  // Each case breaks one thing. The EOF record is 20 bytes long, so cutting 20 removes just that,
  // while cutting 30 also takes 10 bytes off the 24-byte rectangle record before it. In the
  // header, offset 4 holds its size, 40 the signature and 72 the width of the reference device in
  // pixels, without which no scale can be worked out.
  const struct {
    const char* what;
    std::string bytes;
  } damaged[] = {
      {"empty", ""},
      {"cut inside the header", good.substr(0, 60)},
      {"cut inside a record", good.substr(0, good.size() - 30)},
      {"no EOF record", good.substr(0, good.size() - 20)},
      {"wrong signature", patched(40, 0x464D4521)},
      {"not a header first", patched(0, 2)},
      {"a record size past the end", patched(firstRecord + 4, 0x7FFFFFF0)},
      {"a record size of zero", patched(firstRecord + 4, 0)},
      {"a record size not a multiple of 4", patched(firstRecord + 4, 26)},
      {"a header smaller than its fields", patched(4, 80)},
      {"no reference device", patched(72, 0)},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.what);
    // `loaded` still holds the result of the draw before, but Draw() sets it again on each call,
    // so the check below is about this case.
    EXPECT_TRUE(Ink(Draw(d.bytes, nullptr, &loaded)).isEmpty());
    EXPECT_FALSE(loaded);
  }
  GuiMetaFile missing;
  EXPECT_FALSE(missing.load(dir_.filePath("none.emf").toStdString()));
}

// The program names its files in Windows-1252; on disk they are UTF-8.
TEST_F(MetaFileTest, AFileWithAnAccentedNameLoads) {
  const QString onDisk = dir_.filePath(QString::fromUtf8("Pe\u00f1a Caf\u00e9.emf"));
  QFile file(onDisk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const std::string bytes = RedBox().bytes();
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  file.close();
  GuiMetaFile metafile;
  // The name asked for differs from the one on disk in encoding and in case: \xD1 and \xC9 are the
  // capital letters for the small ones stored, so the match must ignore case for accented letters
  // too. The literal is split after \xD1 because the A that follows is a hex digit and would be
  // read as part of the escape.
  EXPECT_TRUE(metafile.load(dir_.path().toStdString() + "/PE\xD1" "A CAF\xC9.EMF"));
}

TEST_F(MetaFileTest, ShapesFillWithTheBrushAndOutlineWithThePen) {
  EmfWriter w;
  // The outline is centred on the edge of the shape: 25 pixels around x 100 cover 87.5 to 112.5,
  // or bitmap columns 17.5 to 22.5. The check at column 20 hits its middle.
  w.add(kCreatePen, {1, 0, 25, 0, kBlue});  // solid, 25 pixels wide
  w.add(kSelectObject, {1});
  w.add(kSelectObject, {kNullBrush});
  w.add(kRectangle, Rect(100, 100, 400, 400));     // blue frame, hollow
  w.add(kSelectObject, {kNullPen});
  w.add(kCreateBrushIndirect, Brush(2, kRed));
  w.add(kSelectObject, {2});
  w.add(kEllipse, Rect(500, 100, 900, 500));       // red disc, no outline
  // The brush is still selected when it is deleted; the stock brush selected below takes its place
  // before the next shape is filled.
  w.add(kDeleteObject, {2});
  w.add(kExtCreatePen, {3, 0, 0, 0, 0, 0x10000, 15, 0, 0, 0, 0});  // black, 15 pixels wide
  w.add(kSelectObject, {3});
  w.add(kSelectObject, {kStock | 4});              // black brush
  // Four words of bounds, left zero, and the number of points come before the points, which are
  // pairs of 16-bit values.
  Payload triangle({0, 0, 0, 0, 3});
  triangle.i16(100).i16(900).i16(400).i16(900).i16(250).i16(600);
  w.add(kPolygon16, triangle);
  Payload curve({0, 0, 0, 0, 4});
  // Start point, two control points, end point. The curve peaks halfway at y (900 + 3 * 600 + 3 *
  // 600 + 900) / 8 = 675, which is bitmap row 135.
  curve.i16(500).i16(900).i16(500).i16(600).i16(900).i16(600).i16(900).i16(900);
  w.add(kPolyBezier16, curve);
  w.add(kMoveToEx, {600, 950}).add(kLineTo, {900, 950});
  const QImage image = Draw(w.bytes(), "shapes");
  EXPECT_TRUE(Near(image.pixel(20, 50), qRgb(0, 0, 255))) << "left edge of the frame";
  EXPECT_EQ(image.pixel(50, 50), qRgb(255, 255, 255)) << "inside the hollow frame";
  EXPECT_TRUE(Near(image.pixel(140, 60), qRgb(255, 0, 0))) << "middle of the disc";
  // Pixel (103, 23) is (515, 115) in the metafile, about 262 from the centre (700, 300) of a disc
  // with radius 200.
  EXPECT_EQ(image.pixel(103, 23), qRgb(255, 255, 255)) << "outside the disc, inside its box";
  EXPECT_TRUE(Near(image.pixel(50, 170), qRgb(0, 0, 0))) << "inside the triangle";
  EXPECT_EQ(image.pixel(25, 125), qRgb(255, 255, 255)) << "beside the triangle's apex";
  EXPECT_TRUE(Near(image.pixel(150, 135), qRgb(0, 0, 0))) << "top of the curve";
  EXPECT_EQ(image.pixel(150, 170), qRgb(255, 255, 255)) << "under the curve: a curve is not filled";
  EXPECT_TRUE(Near(image.pixel(150, 190), qRgb(0, 0, 0))) << "the line";
}

// A red box drawn after `setup`, from logical (10, 10) to (50, 30).
TEST_F(MetaFileTest, MappingModesAndTheWorldTransformPlaceTheDrawing) {
  struct Step {
    std::uint32_t type;
    Payload payload;
  };
  // A transform is six floats: a 2 x 2 matrix and then the shift in x and y.
  const Payload xformShift = Payload().f32(1).f32(0).f32(0).f32(1).f32(100).f32(50);
  const Payload xformDouble = Payload().f32(2).f32(0).f32(0).f32(2).f32(0).f32(0);
  // Expected boxes follow from the mapping and the division by five. With origins, x 10 gives (10
  // - 10) * 10 + 100 = 100, pixel 20. Isotropic scales of 10 and 5 both become 5, so x 50 gives
  // 250, pixel 50. With y up from origin 1000, y 30 lands at 970, row 194. Mode 2 applies the new
  // transform before the old: x 10 is doubled to 20, then shifted to 120, pixel 24; the other
  // order would give 44. Restoring -2 goes back past both saves to the untouched context.
  const struct {
    const char* what;
    std::vector<Step> setup;
    QRect expected;  // bitmap pixels
  } cases[] = {
      {"text mode: one unit a pixel", {}, QRect(QPoint(2, 2), QPoint(10, 6))},
      {"anisotropic, ten pixels a unit",
       {{kSetMapMode, {8}}, {kSetWindowExtEx, {100, 100}}, {kSetViewportExtEx, {1000, 1000}}},
       QRect(QPoint(20, 20), QPoint(100, 60))},
      {"anisotropic with origins",
       {{kSetMapMode, {8}}, {kSetWindowExtEx, {100, 100}}, {kSetViewportExtEx, {1000, 1000}},
        {kSetWindowOrgEx, {10, 10}}, {kSetViewportOrgEx, {100, 0}}},
       QRect(QPoint(20, 0), QPoint(100, 40))},
      {"isotropic takes the smaller scale",
       {{kSetMapMode, {7}}, {kSetWindowExtEx, {100, 200}}, {kSetViewportExtEx, {1000, 1000}}},
       QRect(QPoint(10, 10), QPoint(50, 30))},
      {"extents are ignored in text mode", {{kSetWindowExtEx, {100, 100}}, {kSetViewportExtEx, {1000, 1000}}},
       QRect(QPoint(2, 2), QPoint(10, 6))},
      {"0.1 mm units with y up", {{kSetMapMode, {2}}, {kSetViewportOrgEx, {0, 1000}}},
       QRect(QPoint(2, 194), QPoint(10, 198))},
      {"world transform", {{kSetWorldTransform, xformShift}}, QRect(QPoint(22, 12), QPoint(30, 16))},
      {"modified world transform",
       {{kSetWorldTransform, xformShift}, {kModifyWorldTransform, Payload(xformDouble).i32(2)}},
       QRect(QPoint(24, 14), QPoint(40, 22))},
      {"restored context",
       {{kSaveDc, {}}, {kSetWorldTransform, xformShift}, {kSaveDc, {}}, {kSetMapMode, {2}}, {kRestoreDc, {-2}}},
       QRect(QPoint(2, 2), QPoint(10, 6))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmfWriter w;
    for (const Step& s : c.setup) w.add(s.type, s.payload);
    // Without a pen the ink is the fill alone; an outline would widen the box and blur what the
    // mapping did.
    w.add(kSelectObject, {kNullPen}).add(kCreateBrushIndirect, Brush(1, kRed)).add(kSelectObject, {1});
    w.add(kRectangle, Rect(10, 10, 50, 30));
    ExpectNear(Ink(Draw(w.bytes())), c.expected);
  }
}

TEST_F(MetaFileTest, TheFillModeDecidesWhetherNestedPolygonsLeaveAHole) {
  for (int mode : {1, 2}) {
    EmfWriter w;
    w.add(kSetPolyFillMode, {mode});
    w.add(kSelectObject, {kStock | 4});
    // After the bounds come the number of polygons, the total number of points and the points of
    // each polygon.
    Payload nested({0, 0, 0, 0, 2, 8, 4, 4});
    // Both squares run in the same direction. The inner one is thus enclosed twice: winding fill
    // (mode 2) counts 2 and paints it, alternate fill (mode 1) sees an even number of crossings
    // and leaves it open. If one square were reversed, both modes would leave the hole.
    for (auto [l, r] : {std::pair{100, 900}, std::pair{300, 700}}) {
      nested.i16(l).i16(l).i16(r).i16(l).i16(r).i16(r).i16(l).i16(r);
    }
    w.add(kPolyPolygon16, nested);
    const QImage image = Draw(w.bytes(), mode == 1 ? "alternate" : "winding");
    EXPECT_TRUE(Near(image.pixel(40, 40), qRgb(0, 0, 0)));
    EXPECT_EQ(Near(image.pixel(100, 100), qRgb(0, 0, 0)), mode == 2) << "fill mode " << mode;
  }
}

TEST_F(MetaFileTest, TextIsDrawnBelowItsReferencePointInItsColourAndFont) {
  EmfWriter w;
  w.add(kExtCreateFontIndirectW, Font(100, 0, 700)).add(kSelectObject, {1});  // 10 mm em, bold
  w.add(kSetTextColor, {kBlue}).add(kSetBkMode, {1});
  w.add(kExtTextOutW, TextAt(100, 200, "HHHH"));
  // The advance of 600 replaces the natural width of the first H, so the second starts at 700,
  // bitmap column 140.
  w.add(kExtTextOutW, TextAt(100, 600, "HH", {600, 0}));  // the second H 60 mm further
  const QImage image = Draw(w.bytes(), "text");
  // The two texts start at rows 40 and 120, so each half of the image holds one of them. Rows in
  // the copy count from its own top.
  const QRect spaced = Ink(image.copy(0, 100, 200, 100));
  EXPECT_NEAR(spaced.left(), 21, 2);
  EXPECT_GT(spaced.right(), 140);
  const QRect ink = Ink(image.copy(0, 0, 200, 100));
  ASSERT_FALSE(ink.isEmpty());
  // Left-top aligned: capitals start a little below y 40 and right of x 20.
  EXPECT_NEAR(ink.left(), 21, 2);
  EXPECT_GT(ink.top(), 40);
  EXPECT_LT(ink.bottom(), 62);
  EXPECT_GT(ink.width(), 40);
  // One column in from the left edge lies inside the stem of the first H, past the smoothed
  // border, so the text colour shows undiluted.
  EXPECT_TRUE(Near(image.pixel(ink.left() + 1, ink.center().y()), qRgb(0, 0, 255)));
}

TEST_F(MetaFileTest, TheTextAlignmentAndEscapementPlaceTheText) {
  // Alignment bits: 6 centres and 2 right-aligns horizontally, 24 puts the reference point on the
  // baseline and 8 on the bottom of the cell. Zero, the default, is left and top.
  constexpr int kCenterBaseline = 6 | 24, kRightBottom = 2 | 8;
  const struct {
    const char* what;
    int align;
    int escapement;
    QPoint reference;  // bitmap pixels
  } cases[] = {
      {"centred on the baseline", kCenterBaseline, 0, {100, 100}},
      {"right on the bottom", kRightBottom, 0, {180, 180}},
      {"turned a quarter counterclockwise", 24, 900, {100, 180}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmfWriter w;
    w.add(kExtCreateFontIndirectW, Font(100, c.escapement)).add(kSelectObject, {1});
    w.add(kSetTextAlign, {c.align});
    // The case gives bitmap pixels, and the record needs reference pixels, five to each.
    w.add(kExtTextOutW, TextAt(c.reference.x() * 5, c.reference.y() * 5, "HHHH"));
    const QRect ink = Ink(Draw(w.bytes(), c.escapement ? "text_turned" : nullptr));
    ASSERT_FALSE(ink.isEmpty());
    if (c.align == kCenterBaseline) {
      EXPECT_NEAR(ink.center().x(), 100, 2);
      // Capitals have no descender, so with the baseline at 100 their last row is 99.
      EXPECT_NEAR(ink.bottom(), 99, 1);
    } else if (c.align == kRightBottom) {
      EXPECT_NEAR(ink.right(), 179, 2);
      EXPECT_LT(ink.bottom(), 178) << "the descent lies below the capitals";
    } else {
      // Turned by 900 tenths of a degree, the text climbs from its reference point. It becomes
      // taller than wide, starts just above row 180, and its baseline is now the right edge, at
      // column 99.
      EXPECT_GT(ink.height(), 2 * ink.width());
      EXPECT_NEAR(ink.bottom(), 179, 2);
      EXPECT_NEAR(ink.right(), 99, 1);
    }
  }
}

TEST_F(MetaFileTest, APathBracketIsFilledOrOutlinedAsAWhole) {
  EmfWriter w;
  w.add(kCreateBrushIndirect, Brush(1, kRed)).add(kSelectObject, {1});
  w.add(kBeginPath, {}).add(kMoveToEx, {100, 100}).add(kLineTo, {900, 100}).add(kLineTo, {500, 500});
  w.add(kCloseFigure, {}).add(kEndPath, {});
  // The writer keeps its records after bytes(), so the same bracket is drawn once unpainted and,
  // after the fill record is added, once more painted.
  const QImage nothing = Draw(w.bytes());
  EXPECT_TRUE(Ink(nothing).isEmpty()) << "a path draws only when painted";
  w.add(kFillPath, {});
  const QImage filled = Draw(w.bytes(), "path");
  EXPECT_TRUE(Near(filled.pixel(100, 40), qRgb(255, 0, 0)));
  EXPECT_EQ(filled.pixel(30, 80), qRgb(255, 255, 255));
  // Filling adds no outline, so the right corner at 900 ends at pixel 179 and the tip at 500 ends
  // at row 99.
  ExpectNear(Ink(filled), QRect(QPoint(20, 20), QPoint(179, 99)));
}

TEST_F(MetaFileTest, RectangleClipsHideWhatFallsOutside) {
  EmfWriter w;
  w.add(kSelectObject, {kNullPen}).add(kCreateBrushIndirect, Brush(1, kRed)).add(kSelectObject, {1});
  // Clips intersect: 100..300 in both directions cut with x from 200 leaves 200..300 x 100..300,
  // bitmap 40..59 x 20..59. The save before them lets one restore remove both.
  w.add(kSaveDc, {}).add(kIntersectClipRect, Rect(100, 100, 300, 300));
  w.add(kIntersectClipRect, Rect(200, 0, 1000, 1000));
  w.add(kRectangle, Rect(0, 0, 1000, 1000));  // shows 200..300 x 100..300
  w.add(kRestoreDc, {-1});
  w.add(kRectangle, Rect(0, 900, 100, 1000));  // unclipped again
  // The region data is 48 bytes, a 32-byte header with the bounds and one 16-byte rectangle; mode
  // 5 replaces the current clip with it.
  Payload region({48, 5, 32, 1, 1, 16, 600, 0, 800, 200, 600, 0, 800, 200});
  w.add(kExtSelectClipRgn, region).add(kRectangle, Rect(400, 0, 1000, 1000));  // shows 600..800 x 0..200
  // Mode 5 with no region data takes the clip away altogether.
  w.add(kExtSelectClipRgn, {0, 5}).add(kRectangle, Rect(900, 900, 1000, 1000));  // clip ended
  const QImage image = Draw(w.bytes(), "clip");
  // Bounds of the non-white pixels within a window of the image, in image coordinates and with x2
  // and y2 excluded. Each window below surrounds one of the four boxes, so they can be measured
  // separately.
  auto red = [&](int x1, int y1, int x2, int y2) {
    QRect ink;
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x < x2; ++x) {
        if (image.pixel(x, y) != qRgb(255, 255, 255)) ink |= QRect(x, y, 1, 1);
      }
    }
    return ink;
  };
  ExpectNear(red(0, 0, 100, 100), QRect(QPoint(40, 20), QPoint(59, 59)));
  ExpectNear(red(0, 150, 50, 200), QRect(QPoint(0, 180), QPoint(19, 199)));
  ExpectNear(red(100, 0, 200, 100), QRect(QPoint(120, 0), QPoint(159, 39)));
  ExpectNear(red(170, 170, 200, 200), QRect(QPoint(180, 180), QPoint(199, 199)));
  EXPECT_EQ(Ink(image), QRect(QPoint(0, 0), QPoint(199, 199)));
  EXPECT_EQ(image.pixel(100, 100), qRgb(255, 255, 255));
}

// Every record kind the player knows, then cut and overwritten at many
// places: whatever loads draws without a crash.
TEST_F(MetaFileTest, DamagedRecordContentsDrawWithoutFault) {
  EmfWriter w;
  w.add(kSetMapMode, {8}).add(kSetWindowExtEx, {1000, 1000}).add(kSetViewportExtEx, {1000, 1000});
  w.add(kExtCreatePen, {3, 0, 0, 0, 0, 0x10000, 15, 0, 0, 0, 0}).add(kSelectObject, {3});
  w.add(kCreateBrushIndirect, {2, 2, kBlue, 3}).add(kSelectObject, {2});
  Payload poly({0, 0, 0, 0, 2, 6, 3, 3});
  for (int v : {1, 9, 5, 1, 3, 7, 2, 2, 8, 2, 5, 8}) poly.i16(static_cast<std::int16_t>(v * 100));
  w.add(kPolyPolygon16, poly);
  w.add(kPolyline, {0, 0, 0, 0, 2, 10, 10, 990, 990});
  w.add(kExtCreateFontIndirectW, Font(60, 450)).add(kSelectObject, {1}).add(kExtTextOutW, TextAt(300, 300, "Text"));
  w.add(kStretchDiBits, StretchDib24());
  w.add(kSaveDc, {}).add(kIntersectClipRect, Rect(100, 100, 800, 800)).add(kRestoreDc, {-1});
  w.add(kExtSelectClipRgn, {48, 5, 32, 1, 1, 16, 0, 0, 900, 900, 0, 0, 900, 900});
  w.add(kRoundRect, {100, 100, 900, 900, 200, 200});
  const std::string good = w.bytes();
  int loaded = 0;
  // Starting behind the 88-byte header leaves it intact, so the damage falls on record types,
  // sizes, counts, offsets and values. Each word is overwritten in turn, and the file is also cut
  // off at that place.
  for (std::size_t at = 88; at < good.size(); at += 4) {
    // Zero, all bits set, the largest and smallest signed numbers, and a small plausible one,
    // chosen to upset counts, sizes and signed arithmetic.
    for (std::uint32_t value : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 3u}) {
      std::string bytes = good;
      for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
      bool ok = false;
      Draw(bytes, nullptr, &ok);
      loaded += ok;
    }
    Draw(good.substr(0, at));
  }
  // If no changed file loaded, the loop would have tested only the loader and never the drawing.
  EXPECT_GT(loaded, 0);
}

TEST_F(MetaFileTest, BitmapsFillTheirRectangleTheRightWayUp) {
  EmfWriter w;
  w.add(kStretchDiBits, StretchDib24());
  Payload blt({0, 0, 0, 0, 600, 600, 200, 200, kSrcCopy, 0, 0});
  // Six floats of source transform, background colour and colour usage come before the offsets.
  // Type and size, the 11 words above, these floats and six more words make 8 + 44 + 24 + 24 =
  // 100, where the bitmap header starts; the pixels follow at 140.
  blt.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).i32(0).i32(0).i32(100).i32(40).i32(140).i32(16);
  w.add(kBitBlt, blt.raw(Dib32TopDown()));
  const QImage image = Draw(w.bytes(), "bitmaps");
  // The first: 80 x 80 pixels from (20, 20), red top left, blue bottom left.
  EXPECT_TRUE(Near(image.pixel(30, 30), qRgb(255, 0, 0)));
  EXPECT_TRUE(Near(image.pixel(90, 30), qRgb(255, 255, 255)));
  EXPECT_TRUE(Near(image.pixel(30, 90), qRgb(0, 0, 255)));
  EXPECT_TRUE(Near(image.pixel(90, 90), qRgb(0, 255, 0)));
  // The second, top row first, fills 40 x 40 pixels from (120, 120).
  EXPECT_TRUE(Near(image.pixel(125, 125), qRgb(255, 0, 0)));
  EXPECT_TRUE(Near(image.pixel(155, 155), qRgb(0, 255, 0)));
  // An exact comparison: neither picture may spill even one pixel beyond its rectangle.
  EXPECT_EQ(Ink(image), QRect(QPoint(20, 20), QPoint(159, 159)));
}

}  // namespace
}  // namespace rt
