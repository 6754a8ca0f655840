#pragma once
// A multi-line edit. The program's text has CR LF line ends, and every
// position the program sees is 1-based and counts a CR LF as two characters.
// Lines are the lines as shown: with word wrap a long line takes several.

#include <string>

#include "runtime/gui/controls/textmirror.h"
#include "runtime/gui/datacontrol.h"

class QPlainTextEdit;

namespace rt {

class GuiMle : public gui::DataControl {
 public:
  GuiMle(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
         gui::Size size = {}, const Value& presParams = Value(), bool visible = true);
  std::string className() const override { return "GuiMle"; }

  // Set before create() (or followed by configure()).
  bool editable = true;
  bool wordWrap = true;
  bool horizScroll = true;
  bool vertScroll = true;
  bool border = true;
  bool ignoreTab = false;  // Tab goes to the program instead of into the text
  int bufferLength = 32000;  // longest text an editable edit is given; read-only text shows whole

  // Applies editable, wordWrap, the scroll bars, border and ignoreTab to the created edit.
  void configure();

  Value editBuffer() const override;

  // Cursor position.
  int pos() const;
  // {start, end} of the marked text; both the cursor position when nothing is marked.
  Value queryMarked() const;
  void setMarked(const Value& range);
  // Inserts `text` before position `at`; deletes `count` characters from `at`.
  void insert(int at, const std::string& text);
  // Inserts `text` at the cursor, which ends after it.
  void insert(const std::string& text);
  void deleteText(int at, int count);
  // Position where shown line `line` starts; 0 past the last line.
  int charFromLine(int line) const;
  // Shown line that holds position `at`; 0 when out of range.
  int lineFromChar(int at) const;
  // Scrolls so that the line holding position `at` is the first one shown.
  void setFirstChar(int at);
  // Undoes the last change.
  void undo();

 protected:
  QWidget* makeWidget(QWidget* parentWidget) override;
  // Shows the value as text; an editable edit's cut to bufferLength.
  void showData(const Value& value) override;

 private:
  struct Settings;
  Settings settings() const;
  // The keys the native edit keeps: a read-only one has no use for Enter,
  // Space or the characters, which go on to the window (a box's Enter). A
  // derived edit that set a key use of its own keeps it.
  void useKeysAsSet();
  static void apply(QPlainTextEdit* edit, const Settings& s);

  gui::TextMirror text_;  // CR LF line ends
};

using GuiMlePtr = std::shared_ptr<GuiMle>;

}  // namespace rt
