// Resource bitmaps, picture and icon statics, and the combo box factory.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>

#include "library/controls/bitmapfunctions.h"
#include "library/controls/comboboxfactory.h"
#include "library/controls/picturestatics.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/resourcebitmap.h"
#include "runtime/graphics/image_qt.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::gui::Point;
using rt::gui::Size;

// Resources of the tests: 120 a 48 x 30 BMP, 121 a 20 x 10 PNG, 122 a
// ".png" file that holds no image.
class Pictures : public ::testing::Test {
 protected:
  // Runs once for the suite. Resources are registered by file path, so the folder has to last
  // until the final test that loads one.
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    // ASSERT_TRUE needs a function that returns void. A failed save leaves this lambda alone, and
    // the setup goes on.
    auto write = [](const char* name, int w, int h, int id) {
      QImage image(w, h, QImage::Format_RGB32);
      image.fill(Qt::darkCyan);
      const QString file = folder_->filePath(name);
      ASSERT_TRUE(image.save(file));
      rt::gui::RegisterResource(id, file.toStdString());
    };
    write("picture.bmp", 48, 30, 120);
    write("picture.png", 20, 10, 121);
    const std::string broken = folder_->filePath("broken.png").toStdString();
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the file is registered.
    std::ofstream(broken) << "not an image";
    rt::gui::RegisterResource(122, broken);
  }
  // Deleting a QTemporaryDir also removes its files, so the pictures exist only as long as the
  // suite runs.
  static void TearDownTestSuite() { delete folder_; }
  static QTemporaryDir* folder_;
};
QTemporaryDir* Pictures::folder_ = nullptr;

TEST_F(Pictures, BitmapLoadsByTypeAndReportsWhatDecoded) {
  struct Case {
    int id;
    rt::Value type;
    bool loaded;
    int width;
  };
  // A type, when given, must agree with what the file holds, in either case of letters: the PNG
  // loads as "png" but not as "TIF". Without a type the format is left open. 999 is an id that the
  // suite does not register.
  const Case cases[] = {
      {120, rt::Value(), true, 48},  {121, "png", true, 20}, {121, "PNG", true, 20},
      {121, "TIF", false, 0},        {121, "JPG", false, 0},  {120, "PNG", false, 0},
      {122, "PNG", false, 0},  // bytes that no decoder reads are no success
      {999, rt::Value(), false, 0},
  };
  for (const Case& c : cases) {
    kpcBitmap bitmap;
    EXPECT_EQ(bitmap.load({}, c.id, c.type), c.loaded) << c.id << " " << c.type.textOr("NIL");
    EXPECT_EQ(bitmap.xSize(), c.width) << c.id;
  }
  kpcBitmap kept;
  ASSERT_TRUE(kept.load({}, 121, "png"));
  // The failed load comes second on purpose: the 20 pixels of the first image must survive it.
  EXPECT_FALSE(kept.load({}, 122, "png"));
  EXPECT_EQ(kept.xSize(), 20) << "a failed load keeps the image";
}

// Runs `body` with a parent 400 x 400 pixels on a dialog.
void OnParent(const std::function<void(const rt::Value&)>& body) {
  rt::gui::testing::RunScenario([&] {
    // The dialog is larger than the 400 x 400 parent inside it, so the positions expected in the
    // tests follow from the parent alone.
    auto dialog = std::make_shared<rt::GuiDialog>(rt::AppDesktop(), rt::Value(), Point{20, 20},
                                                  Size{440, 460});
    dialog->border = rt::GuiDialog::kBorderDialog;
    ASSERT_TRUE(dialog->create());
    auto parent = std::make_shared<rt::GuiStatic>(rt::Value(dialog->drawingArea), rt::Value(),
                                                  Point{0, 0}, Size{400, 400});
    ASSERT_TRUE(parent->create());
    body(rt::Value(parent));
    dialog->destroy();
  });
}

TEST_F(Pictures, PicturesAndIconsStandFromTheTopOfTheirRow) {
  OnParent([](const rt::Value& parent) {
    auto picture = kpBmap(2, 3, {}, {}, parent, 120);
    // Row 2 begins 20 pixels below the parent's top and positions count from the bottom, so a
    // picture 30 high stands at 400 - 20 - 30 = 350. Column 3 gives x = 20.
    EXPECT_EQ(picture->currentPos(), (Point{20, 350}));
    EXPECT_EQ(picture->currentSize(), (Size{48, 30}));
    EXPECT_EQ(picture->type, rt::GuiStatic::kBitmap);
    auto shown = picture->caption.as<kpcBitmap>();
    ASSERT_TRUE(shown);
    // When no colour is passed, the bitmap's own default background colour is made transparent.
    EXPECT_EQ(shown->transparentClr, rt::Value(shown->getDefaultBGColor()));

    // The resource may also be an array of id and type. The colour passed last takes the place of
    // the default background.
    auto png = kpBmap(2, 3, {}, {}, parent, rt::NewArray({121, "PNG"}), {}, 16777216);
    EXPECT_EQ(png->currentSize(), (Size{20, 10}));
    EXPECT_EQ(png->caption.as<rt::GuiBitmap>()->transparentClr, rt::Value(16777216));

    auto own = std::make_shared<rt::GuiBitmap>();
    EXPECT_EQ(kpBmap(1, 1, 10, 10, parent, rt::Value(own))->caption.as<rt::GuiBitmap>(), own)
        << "a bitmap object is shown unchanged";

    auto icon = kpIcon(1, 1, parent, 110);
    EXPECT_EQ(icon->currentSize(), (Size{32, 32}));
    // Row 1 touches the parent's top: 400 - 32 = 368.
    EXPECT_EQ(icon->currentPos(), (Point{0, 368}));
    EXPECT_EQ(icon->type, rt::GuiStatic::kIcon);
  });
}

TEST_F(Pictures, ThreeDimensionalBoxesHoldTheirPicture) {
  OnParent([](const rt::Value& parent) {
    // Returns the box and the icon in that order. The last argument is the margin on each side: 32
    // + 2 * 3 = 38, which puts the box at y = 400 - 38 = 362.
    rt::ArrayPtr raised = kpIcon3d(1, 1, parent, 110, {}, 3);
    auto box = raised->at(1).as<rt::GuiStatic>(), icon = raised->at(2).as<rt::GuiStatic>();
    EXPECT_EQ(box->currentSize(), (Size{38, 38}));
    EXPECT_EQ(box->currentPos(), (Point{0, 362}));
    EXPECT_EQ(box->type, rt::GuiStatic::kRaisedBox);
    // Counted from the corner of the box, not of the parent, so both coordinates equal the margin.
    EXPECT_EQ(icon->currentPos(), (Point{3, 3}));
    EXPECT_EQ(icon->currentSize(), (Size{32, 32}));
    EXPECT_EQ(kpIcon3d(1, 1, parent, 110, "recessed")->at(1).as<rt::GuiStatic>()->type,
              rt::GuiStatic::kRecessedBox);
    EXPECT_EQ(kpIcon3d(1, 1, parent, 110, "other")->at(1).as<rt::GuiStatic>()->type,
              rt::GuiStatic::kText) << "another word leaves the runtime's type";

    // Without a margin argument 4 pixels are used: 48 + 8 = 56 wide and 30 + 8 = 38 high.
    rt::ArrayPtr framed = kpBmap3d(2, 3, {}, {}, parent, 120);
    EXPECT_EQ(framed->at(1).as<rt::GuiStatic>()->currentSize(), (Size{56, 38}));
    EXPECT_EQ(framed->at(1).as<rt::GuiStatic>()->type, rt::GuiStatic::kRaisedBox);
    EXPECT_EQ(framed->at(2).as<rt::GuiStatic>()->currentPos(), (Point{4, 4}));
  });
}

TEST_F(Pictures, ComboBoxSizesItselfToItsList) {
  OnParent([](const rt::Value& parent) {
    rt::Value months = rt::NewArray({"January", "February", "March", "April", "May"});
    // The 9 serves twice, for the width in characters and as the length of the edit buffer.
    auto combo = kpComboBox(1, 1, months, 9, parent, {}, {}, {}, {}, {}, {}, "ddl");
    // With 10 pixels a column and 20 a row, 8.46 columns give 85 after rounding and 5.65 rows give
    // 113.
    EXPECT_EQ(combo->currentSize(), (Size{85, 113})) << "5.65 rows by kpCalcWd(9) = 8.46 columns";
    EXPECT_EQ(combo->type, rt::GuiComboBox::kDropDownList);
    EXPECT_EQ(combo->numItems(), 5);
    EXPECT_EQ(combo->getItem(5), "May");
    EXPECT_TRUE(combo->autoTab);
    EXPECT_EQ(combo->bufferLength, 9);
  });
  // Case does not matter, and "smp" is enough for the simple type. No value or an unknown word
  // gives 2, the same as "ddn".
  const std::pair<rt::Value, int> words[] = {{"smp", 1}, {"SMPL", 1}, {"ddl", 3},
                                             {"ddn", 2}, {rt::Value(), 2}, {"x", 2}};
  for (const auto& [word, code] : words) EXPECT_EQ(ComboTypeCode(word), code) << word.textOr("NIL");
}

// The rows of `image` that hold a pixel other than `ground`: {first, last}, or {-1, -1}.
std::pair<int, int> InkRows(const QImage& image, QRgb ground) {
  int first = -1, last = -1;
  // Goes through all rows, because the last one with ink is known only at the end. Just the three
  // colour bytes are compared; the alpha byte is masked off.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != (ground & 0xFFFFFF)) {
        if (first < 0) first = y;
        last = y;
        // One differing pixel settles the row. This leaves the inner loop alone, so the next row
        // is still looked at.
        break;
      }
  return {first, last};
}

TEST_F(Pictures, TextBitmapCentresItsLinesOnATransparentGround) {
  // Fonts need the running application.
  rt::gui::testing::RunScenario([] {
    rt::Value black = kpTextBmp(rt::NewArray({"OK"}), 60, 30);
    auto bitmap = black.as<rt::GuiBitmap>();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->xSize(), 60);
    // The transparent colour is the ground, not the text: black text stands on white, and the
    // white text below stands on black.
    EXPECT_EQ(bitmap->transparentClr, rt::Value(33554431)) << "black text on white";
    QImage drawn = rt::gfx::ToQImage(bitmap->image()).convertToFormat(QImage::Format_ARGB32);
    auto [first, last] = InkRows(drawn, 0);  // the ground is cleared to transparency
    ASSERT_GE(first, 0) << "the text is drawn";
    // The middle of the inked rows should be near 30 / 2 = 15. The tolerance allows for fonts
    // whose letters do not fill their line evenly.
    EXPECT_NEAR((first + last) / 2.0, 15, 4) << "centred vertically";

    auto white = kpTextBmp(rt::NewArray({"A"}), 20, 20, {}, 33554431).as<rt::GuiBitmap>();
    EXPECT_EQ(white->transparentClr, rt::Value(16777216)) << "white text on black";

    auto three = kpTextBmp(rt::NewArray({"One", "Two", "Three"}), 80, 60, {}, {}, 2).as<rt::GuiBitmap>();
    auto [top, bottom] = InkRows(rt::gfx::ToQImage(three->image()).convertToFormat(QImage::Format_ARGB32), 0);
    EXPECT_NEAR((top + bottom) / 2.0, 30, 5) << "the block of lines is centred";
    EXPECT_GT(bottom - top, 25) << "three lines one under the other";
  });
}

TEST_F(Pictures, TextBitmapWritesAFileInTheFormatNamed) {
  // Fonts need the running application.
  rt::gui::testing::RunScenario([] {
    QTemporaryDir folder;
    struct Case {
      const char* name;
      const char* type;
      const char* magic;
    };
    // "PNG" gives a PNG file; "jpeg" and an unknown word both give a BMP, as its first bytes "BM"
    // show.
    const Case cases[] = {{"a.png", "PNG", "\x89PNG"}, {"b.bmp", "jpeg", "BM"}, {"c.bmp", "other", "BM"}};
    for (const Case& c : cases) {
      const std::string file = folder.filePath(c.name).toStdString();
      // With a file and a type in the last array the picture goes to disk and nothing is returned;
      // otherwise the bitmap object comes back.
      EXPECT_TRUE(kpTextBmp(rt::NewArray({"Text"}), 40, 20, {}, {}, {}, rt::NewArray({file, c.type})).isNil());
      std::ifstream in(file, std::ios::binary);
      // As long as the expected signature and filled with zeros, so a file that is missing or too
      // short fails the comparison.
      std::string head(std::strlen(c.magic), '\0');
      in.read(head.data(), static_cast<std::streamsize>(head.size()));
      EXPECT_EQ(head, c.magic) << c.type;
    }
    EXPECT_TRUE(kpTextBmp(rt::NewArray({"Text"}), 40, 20, {}, {}, {}, rt::NewArray({"x"})).isObject())
        << "an aFile of one element is ignored";
  });
}

// A bitmap read from `image` through a BMP file.
rt::GuiBitmapPtr BitmapOf(const QImage& image, const QString& file) {
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(image.save(file, "BMP"));
  auto bitmap = std::make_shared<rt::GuiBitmap>();
  EXPECT_TRUE(bitmap->loadFile(file.toStdString()));
  return bitmap;
}

// Bits per pixel of a bitmap's buffer, from its info header.
int BufferBits(const rt::GuiBitmap& bitmap) {
  // The buffer starts with the info header, without a file header before it. The bit count is the
  // two bytes at offset 14, low byte first. The casts keep a byte above 127 from turning negative.
  const std::string dib = bitmap.buffer();
  return static_cast<unsigned char>(dib[14]) | static_cast<unsigned char>(dib[15]) << 8;
}

// The bytes of the true-colour pixel at (x, y) of a bitmap's buffer: rows
// bottom-up, each padded to 4 bytes.
std::string PixelBytes(const rt::GuiBitmap& bitmap, int x, int y) {
  const int bytesPerPixel = BufferBits(bitmap) / 8;
  // Rounds a row up to a multiple of 4 bytes: 3 pixels of 3 bytes are 9, stored as 12.
  const int row = (bitmap.xSize() * bytesPerPixel + 3) / 4 * 4;
  // y = 0 is the top row, which is stored last: in an image 2 rows high it begins one full row, 12
  // bytes, after the start of the pixels.
  const size_t at = bitmap.bufferOffset() + static_cast<size_t>((bitmap.ySize() - 1 - y) * row + x * bytesPerPixel);
  return bitmap.buffer().substr(at, bytesPerPixel);
}

TEST_F(Pictures, GreyCopyOfATrueColourBitmapLightensEveryPixelOfEveryRow) {
  QTemporaryDir folder;
  // 3 pixels of 3 bytes: each row is padded by 3 bytes.
  QImage image(3, 2, QImage::Format_RGB888);
  const QColor colours[] = {Qt::white, Qt::black, QColor(205, 205, 205), QColor(128, 128, 128), QColor(0, 0, 255),
                            Qt::white};
  // Fills row by row: i = 4 is column 1 of row 1.
  for (int i = 0; i < 6; ++i) image.setPixelColor(i % 3, i / 3, colours[i]);
  auto bitmap = BitmapOf(image, folder.filePath("true.bmp"));
  // A copy taken before the call, to show afterwards that the source was not written to.
  const std::string before = bitmap->buffer();

  ASSERT_EQ(BufferBits(*bitmap), 24);
  auto grey = kpGrayBmp(*bitmap);
  // PixelBytes() works from this depth and from the sizes checked next, so a mismatch must stop
  // the test before any pixel is read.
  ASSERT_EQ(BufferBits(*grey), 24);
  ASSERT_EQ(grey->xSize(), 3);
  ASSERT_EQ(grey->ySize(), 2);
  // white 460 - 255 = 205; black 460 wraps to 204; a luminance of 205 gives
  // 255; mid grey 332 wraps to 76 and is held at 195; blue 460 - 19 wraps to 185: 195.
  const int expected[] = {205, 204, 255, 195, 195, 205};
  // A grey pixel has three equal bytes, so each is compared with one value repeated three times.
  // Reading both rows would expose a conversion that lost its place in the padding.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(PixelBytes(*grey, i % 3, i / 3), std::string(3, static_cast<char>(expected[i])))
        << "pixel " << i;
  EXPECT_EQ(bitmap->buffer(), before) << "the bitmap passed in is unchanged";
  EXPECT_EQ(grey->transparentClr, rt::Value(grey->getDefaultBGColor()));
}

TEST_F(Pictures, GreyCopyOfAPaletteBitmapChangesOnlyItsColourTable) {
  QTemporaryDir folder;
  QImage image(3, 2, QImage::Format_Indexed8);
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 0, 0)});
  const uchar indexes[] = {0, 1, 2, 2, 1, 0};
  for (int i = 0; i < 6; ++i) image.setPixel(i % 3, i / 3, indexes[i]);
  auto bitmap = BitmapOf(image, folder.filePath("palette.bmp"));

  auto grey = kpGrayBmp(*bitmap);
  // The depth is compared with the source's own and not with a fixed number. It must be below 24
  // for the buffer to have a colour table.
  ASSERT_EQ(BufferBits(*grey), BufferBits(*bitmap));
  ASSERT_LT(BufferBits(*grey), 24);
  const std::string dib = grey->buffer();
  EXPECT_EQ(dib.substr(grey->bufferOffset()), bitmap->buffer().substr(bitmap->bufferOffset())) << "indexes kept";
  // The first byte is the low byte of the header's size, and the colour table follows the header.
  // Three colours of 4 bytes make the 12 compared; the expected string is given its length because
  // it contains zero bytes.
  const size_t table = static_cast<unsigned char>(dib[0]);
  // white 255, black 0 (Int(0.9) = 0), red Int(54.2 + 0.9) = 55, each with a zero fourth byte.
  EXPECT_EQ(dib.substr(table, 12), std::string("\xff\xff\xff\0\0\0\0\0\x37\x37\x37\0", 12));
}

TEST_F(Pictures, ImageSizeOfResourcesAndFiles) {
  // -1 is no possible size, so it shows later whether a failed call wrote to the variables.
  int w = -1, h = -1;
  EXPECT_TRUE(kpImgSize(120, w, h));
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 30);
  // The picture can be named by its file as well as by its resource id.
  EXPECT_TRUE(kpImgSize(rt::gui::ResourceFile(121), w, h));
  EXPECT_EQ(w, 20);
  w = h = -1;
  EXPECT_FALSE(kpImgSize("/no/such/picture.png", w, h));
  EXPECT_FALSE(kpImgSize(999, w, h));
  // A value that is neither a number nor a text is refused like a missing file.
  EXPECT_FALSE(kpImgSize(rt::Value(true), w, h));
  EXPECT_EQ(w, -1) << "the sizes are left as they were";
}

// Picture files named by the program in Windows-1252, on disk in UTF-8.
TEST_F(Pictures, AccentedFileNamesAreFoundForSizesAndResources) {
  QImage image(7, 3, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(folder_->filePath(QString::fromUtf8("Pe\u00f1a Caf\u00e9.png"))));
  // The literal is split after \xF1 because the "a" that follows is a hexadecimal digit and would
  // be read as part of the escape.
  const std::string named = folder_->path().toStdString() + "/Pe\xF1" "a Caf\xE9.png";
  int w = -1, h = -1;
  EXPECT_TRUE(kpImgSize(named, w, h));
  EXPECT_EQ(w, 7);
  // The same Windows-1252 name goes in through a resource, so the conversion has to work on that
  // path too and not only in kpImgSize().
  rt::gui::RegisterResource(123, named);
  kpcBitmap bitmap;
  EXPECT_TRUE(bitmap.load(rt::Value(), 123, "PNG"));
  EXPECT_EQ(bitmap.ySize(), 3);
}

TEST_F(Pictures, ButtonCaptionDrawnIntoABitmap) {
  OnParent([](const rt::Value& parent) {
    // The caption array holds the text, a colour and the extra height. The width of 10 columns
    // gives the 100 pixels checked below, and one row of 20 plus 14 gives 34.
    auto button = kpPshBtn({.nRow = 1, .nCol = 1, .nColWd = 10, .oParent = parent,
                            .xCap = rt::NewArray({"Print;all", 255 + 16777216, 14})});
    auto caption = button->caption.as<rt::GuiBitmap>();
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->xSize(), 100);
    EXPECT_EQ(caption->ySize(), 34) << "the button's height and the 14 added";
  });
}

}  // namespace
