/*
 * Shows a small window of centred text lines that the owner can rewrite by number. The constructor
 * builds window and lines, and the destructor destroys the window. If the window cannot be
 * created, dialog_ stays empty and the other methods do nothing.
 */
#include "library/data/textboard.h"

#include "runtime/core/array.h"
#include "runtime/gui/drawingarea.h"

namespace data {
namespace {

constexpr int kRowPixels = 20;
constexpr int kColPixels = 10;
constexpr int kLineCols = 28;

}  // namespace

TextBoard::TextBoard(const std::string& title, int rows, int cols, int lines) {
  const rt::gui::Size size = {cols * kColPixels, rows * kRowPixels + 30};
  auto dialog = std::make_shared<rt::GuiDialog>(rt::Value(), rt::Value(), rt::gui::Point{}, size);
  dialog->title = title;
  dialog->icon = 1;
  dialog->maxButton = false;
  dialog->maxSize = rt::Value(rt::NewArray({rt::Value(size.w), rt::Value(size.h)}));
  if (!dialog->create()) return;
  for (int n = 1; n <= lines; ++n) {
    // Row n + 1 from the top, as the runtime places it from the bottom.
    int y = size.h - 30 - (n + 1) * kRowPixels;
    auto line = std::make_shared<rt::GuiStatic>(rt::Value(dialog->drawingArea), rt::Value(), rt::gui::Point{kColPixels, y},
                                                rt::gui::Size{kLineCols * kColPixels, kRowPixels});
    line->options = rt::GuiStatic::kCenter | rt::GuiStatic::kVCenter;
    line->create();
    lines_.push_back(line);
  }
  dialog_ = dialog;
}

TextBoard::~TextBoard() {
  if (dialog_) dialog_->destroy();
}

void TextBoard::setLine(int n, const std::string& text) {
  // Lines count from 1; a number outside the board is ignored.
  if (n >= 1 && n <= static_cast<int>(lines_.size())) lines_[n - 1]->setCaption(rt::Value(text));
}

void TextBoard::setModalState(int state) {
  if (dialog_) dialog_->setModalState(state);
}

void TextBoard::show() {
  if (dialog_) dialog_->show();
}

}  // namespace data
