#pragma once
// The text of a native edit as the program sees it: set by the program, kept
// in step by the Qt thread as the user edits, and read from any thread
// without a round trip to the widget.

#include <mutex>
#include <string>
#include <utility>

namespace rt::gui {

class TextMirror {
 public:
  std::string text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  // The program's text.
  void set(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }
  // The edit's text after a change; false when it is the text already (the
  // program's own setting coming back).
  bool follow(std::string text) {
    std::lock_guard lock(mutex_);
    if (text == text_) return false;
    text_ = std::move(text);
    return true;
  }
  // Calls `show` with the text while no set() can come between, as a new
  // widget takes its first text.
  template <class Show>
  void showWith(Show&& show) const {
    std::lock_guard lock(mutex_);
    show(text_);
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

}  // namespace rt::gui
