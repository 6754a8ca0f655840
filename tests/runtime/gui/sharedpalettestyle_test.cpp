/*
 * Checks that push buttons of equal colours reach the underlying style with one shared palette,
 * although each widget carries its own. A recording style sits beneath SharedPaletteStyle and
 * appends the key of the palette it is handed to a vector owned by the test. The helper clears
 * that vector, renders one button to an image and returns both palette keys with the picture. The
 * test compares three such results, two in one colour and one in another, then installs a style
 * without the recorder.
 */
#include "runtime/gui/sharedpalettestyle_qt.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <vector>

#include "harness.h"
#include "runtime/gui/colors.h"
#include "runtime/gui/controls/guipushbutton.h"

namespace rt::gui {
namespace {

using testing::MakeDialog;
using testing::RunScenario;

// Notes the palette each push button's panel is drawn under.
class PanelRecorder : public QProxyStyle {
 public:
  // QProxyStyle takes ownership of the Fusion style, but `keys` is only referred to, so the vector
  // has to outlive this style.
  explicit PanelRecorder(std::vector<qint64>& keys) : QProxyStyle(QStyleFactory::create("Fusion")), keys_(keys) {}
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelButtonCommand) keys_.push_back(option->palette.cacheKey());
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

 private:
  std::vector<qint64>& keys_;
};

struct DrawnButton {
  qint64 paletteKey = 0;  // the palette the style below saw
  qint64 ownKey = 0;      // the widget's own palette
  QImage picture;
};

// A dialog with one button of the given background, drawn once, destroyed.
DrawnButton DrawButtonInNewWindow(long long background, std::vector<qint64>& seen) {
  GuiDialogPtr dialog = MakeDialog({200, 100});
  Value params(NewArray({Value(NewArray({pp::kBackground, background}))}));
  auto button = std::make_shared<GuiPushButton>(Value(dialog->drawingArea), Value(), Point{10, 10}, Size{120, 30},
                                                params);
  button->caption = "OK";
  EXPECT_TRUE(button->create());
  DrawnButton drawn = CallOnQt([&] {
    // Clearing and grabbing within one call on the Qt thread ties the last key noted to this grab;
    // a key of 0 means no panel was drawn.
    seen.clear();
    QWidget* w = button->widget();
    QImage picture = w->grab().toImage();
    return DrawnButton{seen.empty() ? 0 : seen.back(), w->palette().cacheKey(), picture};
  });
  dialog->destroy();
  return drawn;
}

TEST(Looks, WindowsMadeAgainWithTheSameColoursDrawUnderOnePalette) {
  RunScenario([] {
    std::vector<qint64> seen;
    auto* style = CallOnQt([&] {
      auto* s = new SharedPaletteStyle(new PanelRecorder(seen));
      QApplication::setStyle(s);
      return s;
    });
    // Red sits in the low byte, so 0xFF0000 is blue here and 0x0000FF red, the reverse of QRgb.
    const long long blue = color::kRgbBit + 0xFF0000, red = color::kRgbBit + 0x0000FF;
    DrawnButton first = DrawButtonInNewWindow(blue, seen);
    DrawnButton again = DrawButtonInNewWindow(blue, seen);
    DrawnButton other = DrawButtonInNewWindow(red, seen);

    EXPECT_NE(first.ownKey, again.ownKey) << "each widget has a palette of its own";
    ASSERT_NE(first.paletteKey, 0) << "the panel was drawn";
    EXPECT_EQ(first.paletteKey, again.paletteKey) << "same colours, one palette for the style's caches";
    EXPECT_NE(first.paletteKey, other.paletteKey) << "other colours, another palette";
    EXPECT_EQ(first.picture, again.picture);
    EXPECT_NE(first.picture, other.picture) << "the button is drawn in its own colours";
    const QRgb middle = other.picture.pixel(other.picture.width() / 2, 3);
    EXPECT_GT(qRed(middle), qBlue(middle)) << "red background drawn red";
    // The count is read first, because setStyle deletes the style it replaces.
    CallOnQt([&] {
      EXPECT_LE(style->schemes(), 3);
      QApplication::setStyle(new SharedPaletteStyle(QStyleFactory::create("Fusion")));
    });
  });
}

}  // namespace
}  // namespace rt::gui
