#pragma once
// Texts, group boxes, icons, bitmaps, boxes, frames and lines. A static
// takes no input focus; it can be the parent of other controls.

#include <string>

#include "runtime/gui/window.h"

class QLabel;

namespace rt {

class GuiStatic : public gui::Window {
 public:
  // Types.
  static constexpr int kText = 1;
  static constexpr int kGroupBox = 2;
  static constexpr int kIcon = 3;
  static constexpr int kSysIcon = 4;
  static constexpr int kBitmap = 5;
  static constexpr int kFgndRect = 6;
  static constexpr int kBgndRect = 7;
  static constexpr int kFgndFrame = 8;
  static constexpr int kBgndFrame = 9;
  static constexpr int kHalftoneRect = 10;
  static constexpr int kHalftoneFrame = 11;
  static constexpr int kRaisedBox = 12;
  static constexpr int kRecessedBox = 13;
  static constexpr int kRaisedRect = 14;
  static constexpr int kRecessedRect = 15;
  static constexpr int kRaisedLine = 16;
  static constexpr int kRecessedLine = 17;
  // Text options, added together: 0 left, 1 centred, 2 right; 4 vertically
  // centred, 16 word wrap.
  static constexpr int kCenter = 1;
  static constexpr int kRight = 2;
  static constexpr int kVCenter = 4;
  static constexpr int kWordBreak = 16;

  GuiStatic(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
            gui::Size size = {}, const Value& presParams = Value(), bool visible = true);
  std::string className() const override { return "GuiStatic"; }

  // Set before create() (or followed by configure()).
  int type = kText;
  int options = 0;
  bool autoSize = false;  // the static takes the size its caption needs
  // Text, a resource number (icon, bitmap) or system icon number, or a GuiBitmap.
  Value caption;

  // Shows a new caption. Any thread may call it (a report thread updates
  // its dialog's texts); colours and fonts change safely the same way, with
  // setPresParam.
  void setCaption(const Value& newCaption);
  // Applies type, options and caption after they were changed.
  void configure();

 protected:
  QWidget* makeWidget(QWidget* parentWidget) override;

 private:
  mutable std::mutex captionMutex_;  // guards caption once the static exists
  struct Look;
  Look look() const;
  // Shows the look on the widget (a private name: show() is the window's).
  static void showLook(QWidget* w, const Look& look);
};

using GuiStaticPtr = std::shared_ptr<GuiStatic>;

}  // namespace rt
