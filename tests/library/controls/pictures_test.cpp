// Resource bitmaps, picture and icon statics, and the combo box factory.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <fstream>

#include "library/controls/comboboxfactory.h"
#include "library/controls/picturestatics.h"
#include "library/controls/resourcebitmap.h"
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
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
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
    std::ofstream(broken) << "not an image";
    rt::gui::RegisterResource(122, broken);
  }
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
  EXPECT_FALSE(kept.load({}, 122, "png"));
  EXPECT_EQ(kept.xSize(), 20) << "a failed load keeps the image";
}

// Runs `body` with a parent 400 x 400 pixels on a dialog.
void OnParent(const std::function<void(const rt::Value&)>& body) {
  rt::gui::testing::RunScenario([&] {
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
    EXPECT_EQ(picture->currentPos(), (Point{20, 350}));
    EXPECT_EQ(picture->currentSize(), (Size{48, 30}));
    EXPECT_EQ(picture->type, rt::GuiStatic::kBitmap);
    auto shown = picture->caption.as<kpcBitmap>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->transparentClr, rt::Value(shown->getDefaultBGColor()));

    auto png = kpBmap(2, 3, {}, {}, parent, rt::NewArray({121, "PNG"}), {}, 16777216);
    EXPECT_EQ(png->currentSize(), (Size{20, 10}));
    EXPECT_EQ(png->caption.as<rt::GuiBitmap>()->transparentClr, rt::Value(16777216));

    auto own = std::make_shared<rt::GuiBitmap>();
    EXPECT_EQ(kpBmap(1, 1, 10, 10, parent, rt::Value(own))->caption.as<rt::GuiBitmap>(), own)
        << "a bitmap object is shown unchanged";

    auto icon = kpIcon(1, 1, parent, 110);
    EXPECT_EQ(icon->currentSize(), (Size{32, 32}));
    EXPECT_EQ(icon->currentPos(), (Point{0, 368}));
    EXPECT_EQ(icon->type, rt::GuiStatic::kIcon);
  });
}

TEST_F(Pictures, ThreeDimensionalBoxesHoldTheirPicture) {
  OnParent([](const rt::Value& parent) {
    rt::ArrayPtr raised = kpIcon3d(1, 1, parent, 110, {}, 3);
    auto box = raised->at(1).as<rt::GuiStatic>(), icon = raised->at(2).as<rt::GuiStatic>();
    EXPECT_EQ(box->currentSize(), (Size{38, 38}));
    EXPECT_EQ(box->currentPos(), (Point{0, 362}));
    EXPECT_EQ(box->type, rt::GuiStatic::kRaisedBox);
    EXPECT_EQ(icon->currentPos(), (Point{3, 3}));
    EXPECT_EQ(icon->currentSize(), (Size{32, 32}));
    EXPECT_EQ(kpIcon3d(1, 1, parent, 110, "recessed")->at(1).as<rt::GuiStatic>()->type,
              rt::GuiStatic::kRecessedBox);
    EXPECT_EQ(kpIcon3d(1, 1, parent, 110, "other")->at(1).as<rt::GuiStatic>()->type,
              rt::GuiStatic::kText) << "another word leaves the runtime's type";

    rt::ArrayPtr framed = kpBmap3d(2, 3, {}, {}, parent, 120);
    EXPECT_EQ(framed->at(1).as<rt::GuiStatic>()->currentSize(), (Size{56, 38}));
    EXPECT_EQ(framed->at(1).as<rt::GuiStatic>()->type, rt::GuiStatic::kRaisedBox);
    EXPECT_EQ(framed->at(2).as<rt::GuiStatic>()->currentPos(), (Point{4, 4}));
  });
}

TEST_F(Pictures, ComboBoxSizesItselfToItsList) {
  OnParent([](const rt::Value& parent) {
    rt::Value months = rt::NewArray({"January", "February", "March", "April", "May"});
    auto combo = kpComboBox(1, 1, months, 9, parent, {}, {}, {}, {}, {}, {}, "ddl");
    EXPECT_EQ(combo->currentSize(), (Size{85, 113})) << "5.65 rows by kpCalcWd(9) = 8.46 columns";
    EXPECT_EQ(combo->type, rt::GuiComboBox::kDropDownList);
    EXPECT_EQ(combo->numItems(), 5);
    EXPECT_EQ(combo->getItem(5), "May");
    EXPECT_TRUE(combo->autoTab);
    EXPECT_EQ(combo->bufferLength, 9);
  });
  const std::pair<rt::Value, int> words[] = {{"smp", 1}, {"SMPL", 1}, {"ddl", 3},
                                             {"ddn", 2}, {rt::Value(), 2}, {"x", 2}};
  for (const auto& [word, code] : words) EXPECT_EQ(ComboTypeCode(word), code) << word.textOr("NIL");
}

}  // namespace
