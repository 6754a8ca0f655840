/*
 * Puts a QPlainTextEdit behind a text whose lines end in CR LF and whose positions count from 1,
 * while Qt ends lines with a single line feed and counts from 0. Text set by the program is kept
 * in text_ and passed on to the widget; edits made in the widget come back through textChanged,
 * which brings text_ into step. Cursor, marks and line numbers are not kept but asked of the
 * widget, with toProgramPos() and toQtPos() converting between the two counts.
 */
#include "runtime/gui/controls/guimle.h"

#include <algorithm>

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/router_qt.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/window_qt.h"

namespace rt {
namespace {

// A plain-text edit whose menu pastes as Ctrl+V does when the program takes
// its keys: through the program, which tells of what the text cannot hold.
class PlainTextEdit : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    QMenu* menu = createStandardContextMenu(event->pos());
    // popup() below returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* paste = menu->findChild<QAction*>("edit-paste");
    if (paste != nullptr && gui::Router::instance().programKeyedEdit(this) == this) {
      // Cuts the action loose from the edit's own paste; otherwise one click would paste twice.
      QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
      QObject::connect(paste, &QAction::triggered, this, [this] { gui::Router::instance().postPaste(this); });
    }
    menu->popup(event->globalPos());
  }
};

QString toQt(const std::string& crlfText) {
  QString text = gui::ToQString(crlfText);
  // The pairs go first: were lone CRs replaced before them, each CR LF would become two line
  // breaks.
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  return text;
}

std::string fromQt(const QString& text) {
  QString crlf = text;
  // Relies on line feeds alone, as toPlainText() gives them; a CR LF here would become CR CR LF.
  crlf.replace("\n", "\r\n");
  return gui::FromQString(crlf);
}

// The program position (1-based, CR LF counted as two) of a Qt position.
int toProgramPos(const QString& text, int qtPos) {
  qtPos = std::clamp(qtPos, 0, static_cast<int>(text.size()));
  // In ab, line feed, cd, the c has Qt position 3 with one line feed before it, so its program
  // position is 3 + 1 + 1 = 5.
  return qtPos + 1 + static_cast<int>(text.left(qtPos).count('\n'));
}

// The Qt position of a program position.
int toQtPos(const QString& text, int programPos) {
  int counted = 1;  // program position of text[i]
  for (int i = 0; i < text.size(); ++i) {
    // A position on the LF of a pair lands after the break: in ab, CR LF, cd, both 4 and 5 give Qt
    // position 3. Anything below 1 gives 0, anything past the end the text's length.
    if (counted >= programPos) return i;
    counted += text[i] == '\n' ? 2 : 1;
  }
  return static_cast<int>(text.size());
}

// Wraps each paragraph again in a layout of its own, with the edit's font and text width, and
// returns the Qt position where each shown line begins, in ascending order. Without wrapping, each
// paragraph is one line, as an empty one is in either case.
std::vector<int> lineStarts(QPlainTextEdit* edit) {
  // A hidden edit lays out its viewport only when first shown: do it now, so
  // that the lines of an edit never shown wrap at its own width.
  if (edit->testAttribute(Qt::WA_PendingResizeEvent)) {
    QResizeEvent resize(edit->size(), QSize());
    QCoreApplication::sendEvent(edit, &resize);
    edit->setAttribute(Qt::WA_PendingResizeEvent, false);
  }
  std::vector<int> starts;
  bool wrap = edit->lineWrapMode() != QPlainTextEdit::NoWrap;
  qreal width = edit->viewport()->width() - 2 * edit->document()->documentMargin();
  for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
    if (!wrap || block.text().isEmpty()) {
      starts.push_back(block.position());
      continue;
    }
    QTextLayout layout(block.text(), edit->font());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // Kept at 1 or more, since an edit narrower than its margins would give a negative width.
      line.setLineWidth(std::max<qreal>(1, width));
      starts.push_back(block.position() + line.textStart());
    }
    layout.endLayout();
  }
  return starts;
}

}  // namespace

GuiMle::GuiMle(const Value& parent, const Value& owner, gui::Point pos, gui::Size size,
               const Value& presParams, bool visible)
    : DataControl(parent, owner, pos, size, presParams, visible) {
  tabStop = true;
  setKeyUse(KeyUse::MultiLine);
}

void GuiMle::useKeysAsSet() {
  // A derived edit that chose its own key use (one that keeps every key) keeps it.
  if (keyUse() != KeyUse::MultiLine && keyUse() != KeyUse::Reading) return;
  setKeyUse(editable ? KeyUse::MultiLine : KeyUse::Reading);
}

// A copy of the public fields, so that the work passed to the widget does not read them from the
// object later. settings() fills it by position, so the order here and there must agree.
struct GuiMle::Settings {
  bool editable, wordWrap, horizScroll, vertScroll, border, ignoreTab;
};

GuiMle::Settings GuiMle::settings() const {
  return {editable, wordWrap, horizScroll, vertScroll, border, ignoreTab};
}

// Shared by makeWidget() and configure(), so that a new edit and an existing one are set up alike.
void GuiMle::apply(QPlainTextEdit* edit, const Settings& s) {
  edit->setReadOnly(!s.editable);
  edit->setLineWrapMode(s.wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  edit->setHorizontalScrollBarPolicy(s.horizScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  edit->setVerticalScrollBarPolicy(s.vertScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  edit->setFrameStyle(s.border ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
  edit->setTabChangesFocus(s.ignoreTab);
}

// Changed fields do not reach an existing widget until this is called.
void GuiMle::configure() {
  useKeysAsSet();
  widgetOp<QPlainTextEdit>([s = settings()](QPlainTextEdit* edit) { apply(edit, s); });
}

QWidget* GuiMle::makeWidget(QWidget* parentWidget) {
  useKeysAsSet();
  auto* edit = new PlainTextEdit(parentWidget);
  edit->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  apply(edit, settings());
  // Done before textChanged is connected, so that filling the new edit does not set the changed
  // flag.
  text_.showWith([edit](const std::string& text) { edit->setPlainText(toQt(text)); });
  QObject::connect(edit, &QPlainTextEdit::textChanged, [weak = weak_from_this(), edit] {
    auto self = std::static_pointer_cast<GuiMle>(gui::HoldOnQt(weak));
    if (!self) return;
    if (self->text_.follow(fromQt(edit->toPlainText()))) self->setChanged(true);
  });
  return edit;
}

void GuiMle::showData(const Value& value) {
  std::string kept = value.textOr("");
  // The buffer bounds what is edited; text only shown (a file, a list) is never cut.
  if (editable) kept = kept.substr(0, static_cast<std::size_t>(std::max(0, bufferLength)));
  // Kept before the widget is told, so editBuffer() need not wait for it.
  text_.set(kept);
  widgetOp<QPlainTextEdit>([shown = toQt(kept)](QPlainTextEdit* edit) { edit->setPlainText(shown); });
}

Value GuiMle::editBuffer() const { return Value(text_.text()); }

int GuiMle::pos() const {
  return widgetQuery<int, QPlainTextEdit>([](QPlainTextEdit* edit) {
    return toProgramPos(edit->toPlainText(), edit->textCursor().position());
  });
}

Value GuiMle::queryMarked() const {
  auto range = widgetQuery<std::pair<int, int>, QPlainTextEdit>([](QPlainTextEdit* edit) {
    QString text = edit->toPlainText();
    QTextCursor c = edit->textCursor();
    return std::pair{toProgramPos(text, c.anchor()), toProgramPos(text, c.position())};
  });
  // toProgramPos() never gives less than 1, so 0 means that no widget answered; that is reported
  // as an empty range at the start.
  if (range.first == 0) range = {1, 1};
  // When the user marks backwards, the anchor lies after the cursor, so the two are put in order.
  return NewArray({std::min(range.first, range.second), std::max(range.first, range.second)});
}

void GuiMle::setMarked(const Value& range) {
  // The range is read as a point: x is the start, y the end.
  gui::Point r = gui::ToPoint(range);
  widgetOp<QPlainTextEdit>([start = r.x, end = r.y](QPlainTextEdit* edit) {
    QString text = edit->toPlainText();
    QTextCursor c = edit->textCursor();
    c.setPosition(toQtPos(text, start));
    c.setPosition(toQtPos(text, end), QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
  });
}

void GuiMle::insert(int at, const std::string& text) {
  widgetOp<QPlainTextEdit>([at, shown = toQt(text)](QPlainTextEdit* edit) {
    // A cursor apart from the edit's own, so that the text the user has marked is not replaced.
    QTextCursor c(edit->document());
    c.setPosition(toQtPos(edit->toPlainText(), at));
    c.insertText(shown);
  });
  gui::CallOnQt([] {});  // the cached text follows through textChanged
}

void GuiMle::insert(const std::string& text) {
  widgetOp<QPlainTextEdit>([shown = toQt(text)](QPlainTextEdit* edit) {
    QTextCursor c = edit->textCursor();
    // Without this, insertText() would replace the marked text.
    c.clearSelection();
    c.insertText(shown);
    edit->setTextCursor(c);
  });
  gui::CallOnQt([] {});  // the cached text follows through textChanged
}

void GuiMle::deleteText(int at, int count) {
  widgetOp<QPlainTextEdit>([at, count](QPlainTextEdit* edit) {
    QString text = edit->toPlainText();
    QTextCursor c(edit->document());
    c.setPosition(toQtPos(text, at));
    // Both ends are program positions, so a line break counts as two: in ab, CR LF, cd, deleting 2
    // at 3 takes Qt positions 2 to 3, just the break.
    c.setPosition(toQtPos(text, at + count), QTextCursor::KeepAnchor);
    c.removeSelectedText();
  });
  // Waits for the deletion, so that the kept text has followed when this returns.
  gui::CallOnQt([] {});
}

// Qt positions where each shown line starts, laid out at the edit's width.
int GuiMle::charFromLine(int line) const {
  return widgetQuery<int, QPlainTextEdit>([line](QPlainTextEdit* edit) {
    std::vector<int> starts = lineStarts(edit);
    // Lines count from 1; 0 is no position and tells that there is no such line.
    if (line < 1 || line > static_cast<int>(starts.size())) return 0;
    return toProgramPos(edit->toPlainText(), starts[line - 1]);
  });
}

int GuiMle::lineFromChar(int at) const {
  return widgetQuery<int, QPlainTextEdit>([at](QPlainTextEdit* edit) {
    QString text = edit->toPlainText();
    // The place just after the last character still counts, as the cursor can stand there: 7 in
    // ab, CR LF, cd.
    if (at < 1 || at > toProgramPos(text, static_cast<int>(text.size()))) return 0;
    int qtPos = toQtPos(text, at);
    std::vector<int> starts = lineStarts(edit);
    auto after = std::upper_bound(starts.begin(), starts.end(), qtPos);
    return static_cast<int>(after - starts.begin());
  });
}

void GuiMle::setFirstChar(int at) {
  widgetOp<QPlainTextEdit>([at](QPlainTextEdit* edit) {
    QTextBlock block = edit->document()->findBlock(toQtPos(edit->toPlainText(), at));
    // The vertical scroll bar of a QPlainTextEdit counts lines, not pixels. The position only
    // picks the paragraph, whose first line is scrolled to even when the position lies on a later
    // wrapped line.
    edit->verticalScrollBar()->setValue(block.isValid() ? block.firstLineNumber() : 0);
  });
}

void GuiMle::undo() {
  widgetOp<QPlainTextEdit>([](QPlainTextEdit* edit) { edit->undo(); });
}

}  // namespace rt
