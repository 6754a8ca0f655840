#pragma once
// A small window of centred one-line texts, one a text row: the wait window
// and the countdown board of the locks stand on it.

#include <memory>
#include <string>
#include <vector>

#include "runtime/gui/controls/guistatic.h"
#include "runtime/gui/guidialog.h"

namespace data {

class TextBoard {
 public:
  // A window of `rows` x `cols` text rows and columns titled `title`, not
  // maximisable, never larger than made, with `lines` texts from row 2 down,
  // 28 columns wide from column 1. Made and shown at once; without a window
  // (none could be made) every call does nothing.
  TextBoard(const std::string& title, int rows, int cols, int lines);
  ~TextBoard();
  TextBoard(const TextBoard&) = delete;
  TextBoard& operator=(const TextBoard&) = delete;

  // Puts `text` on line `n` (from 1).
  void setLine(int n, const std::string& text);
  // The window's modal state (1 modeless, 2 application-modal).
  void setModalState(int state);
  void show();

 private:
  std::shared_ptr<rt::GuiDialog> dialog_;  // none when it could not be made
  std::vector<std::shared_ptr<rt::GuiStatic>> lines_;
};

}  // namespace data
