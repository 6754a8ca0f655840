#pragma once
// A single-line edit. With autoKeyboard on (the default) the native edit
// takes typing and editing keys and reports the text back; other keys go to
// the program. With autoKeyboard off every key goes to the program, which
// keeps the buffer itself and pushes text and cursor to the edit; text
// given without a key (an input method's, a drop, a middle click) reaches
// the program as keys too (Router), and the edit opens no menu of its own.

#include <atomic>
#include <string>

#include "runtime/gui/controls/textmirror.h"
#include "runtime/gui/datacontrol.h"

class QLineEdit;

namespace rt {

class GuiSle : public gui::DataControl {
 public:
  GuiSle(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
         gui::Size size = {}, const Value& presParams = Value(), bool visible = true);
  std::string className() const override { return "GuiSle"; }

  static constexpr int kLeft = 0;
  static constexpr int kCenter = 1;
  static constexpr int kRight = 2;

  // Set before create() (or followed by configure()).
  bool editable = true;
  bool autoTab = false;  // typing the last character moves to the next field
  bool autoKeyboard = true;
  bool unreadable = false;  // masked: a mark for each character, nothing copied or cut
  int bufferLength = 32;    // longest text the edit takes
  int align = kLeft;

  // Applies editable, autoKeyboard, unreadable, bufferLength and align.
  void configure();

  // The shown text.
  Value editBuffer() const override;

  // {start, end}: 1-based first marked position and the position after the
  // last marked one; both the cursor position when nothing is marked.
  Value queryMarked() const;
  // Marks {start, end} (start > end marks backwards; start = end only moves the cursor).
  void setMarked(const Value& range);
  // Puts the marked text on the clipboard; false when nothing is marked.
  bool copyMarked();
  // Scrolls so that the 1-based character `n` is the first one visible.
  void setFirstChar(int n);

 protected:
  QWidget* makeWidget(QWidget* parentWidget) override;
  // Shows the value as text, cut to bufferLength, from its first character
  // with the cursor before it.
  void showData(const Value& value) override;

 private:
  struct Settings;
  Settings settings() const;
  static void apply(QLineEdit* edit, const Settings& s);

  gui::TextMirror text_;
  std::atomic<bool> tabWhenFull_{false};  // autoTab as configured, read by the Qt thread
};

using GuiSlePtr = std::shared_ptr<GuiSle>;

}  // namespace rt
