#include "runtime/gui/controls/guisle.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/router_qt.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/window_qt.h"

namespace rt {
namespace {

// The native edit's text ends at the first Chr(0), as a C string does: a
// masked field padded with Chr(0) shows a mark only for what was typed.
QString shownText(std::string_view text) { return gui::ToQString(text.substr(0, text.find('\0'))); }

// A line edit whose masked text never leaves it: copy and cut keys do nothing.
class LineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    bool masked = echoMode() != QLineEdit::Normal;
    if (masked && (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)))
      event->accept();
    else
      QLineEdit::keyPressEvent(event);
  }
};

}  // namespace

struct GuiSle::Settings {
  bool editable, unreadable;
  int bufferLength, align;
};

void GuiSle::apply(QLineEdit* edit, const Settings& s) {
  edit->setReadOnly(!s.editable);
  edit->setEchoMode(s.unreadable ? QLineEdit::Password : QLineEdit::Normal);
  // Qt sets the text again on a new maximum, which moves the cursor to its end.
  if (const int longest = std::max(1, s.bufferLength); edit->maxLength() != longest) {
    const int cursor = edit->cursorPosition();
    edit->setMaxLength(longest);
    edit->setCursorPosition(cursor);
  }
  edit->setAlignment((s.align == GuiSle::kRight    ? Qt::AlignRight
                      : s.align == GuiSle::kCenter ? Qt::AlignHCenter
                                                   : Qt::AlignLeft) |
                     Qt::AlignVCenter);
}

GuiSle::GuiSle(const Value& parent, const Value& owner, gui::Point pos, gui::Size size,
               const Value& presParams, bool visible)
    : DataControl(parent, owner, pos, size, presParams, visible) {
  tabStop = true;
  setKeyUse(KeyUse::Typing);
}

GuiSle::Settings GuiSle::settings() const { return {editable, unreadable, bufferLength, align}; }

QWidget* GuiSle::makeWidget(QWidget* parentWidget) {
  auto* edit = new LineEdit(parentWidget);
  edit->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  apply(edit, settings());
  programKeysFirst(!autoKeyboard);
  tabWhenFull_ = autoTab;
  text_.showWith([edit](const std::string& text) { edit->setText(shownText(text)); });
  edit->setCursorPosition(0);  // shown from its first character
  QObject::connect(edit, &QLineEdit::textEdited, [weak = weak_from_this(), edit](const QString& text) {
    auto self = std::static_pointer_cast<GuiSle>(gui::HoldOnQt(weak));
    if (!self) return;
    self->text_.set(gui::FromQString(text));
    self->setChanged(true);
    if (self->tabWhenFull_) gui::Router::tabWhenFull(edit);
  });
  return edit;
}

void GuiSle::configure() {
  programKeysFirst(!autoKeyboard);
  tabWhenFull_ = autoTab;
  widgetOp<QLineEdit>([s = settings()](QLineEdit* edit) { apply(edit, s); });
}

void GuiSle::showData(const Value& value) {
  std::string kept = value.textOr("").substr(0, static_cast<std::size_t>(std::max(1, bufferLength)));
  text_.set(kept);
  widgetOp<QLineEdit>([shown = shownText(kept)](QLineEdit* edit) {
    edit->setText(shown);
    edit->setCursorPosition(0);  // from the first character, not scrolled to the end
  });
}

Value GuiSle::editBuffer() const { return Value(text_.text()); }

Value GuiSle::queryMarked() const {
  auto range = widgetQuery<std::pair<int, int>, QLineEdit>([](QLineEdit* edit) {
    if (!edit->hasSelectedText()) return std::pair{edit->cursorPosition() + 1, edit->cursorPosition() + 1};
    int start = edit->selectionStart() + 1;
    int end = start + edit->selectedText().size();
    // Marked backwards: the cursor sits at the start.
    return edit->cursorPosition() + 1 == start ? std::pair{end, start} : std::pair{start, end};
  });
  if (range.first == 0) range = {1, 1};
  return NewArray({range.first, range.second});
}

void GuiSle::setMarked(const Value& range) {
  gui::Point r = gui::ToPoint(range);  // {start, end}
  widgetOp<QLineEdit>([start = r.x - 1, end = r.y - 1](QLineEdit* edit) {
    if (start == end)
      edit->setCursorPosition(start);
    else
      edit->setSelection(start, end - start);  // a negative length marks backwards
  });
}

bool GuiSle::copyMarked() {
  return widgetQuery<bool, QLineEdit>([](QLineEdit* edit) {
    if (!edit->hasSelectedText() || edit->echoMode() != QLineEdit::Normal) return false;  // never a masked text
    QApplication::clipboard()->setText(edit->selectedText());
    return true;
  });
}

void GuiSle::setFirstChar(int n) {
  widgetOp<QLineEdit>([n](QLineEdit* edit) {
    // From the end, moving the cursor back scrolls the edit so that the
    // character sits at its left edge.
    edit->end(false);
    edit->setCursorPosition(std::max(0, n - 1));
  });
}

}  // namespace rt
