#include "runtime/gui/controlnote.h"

#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/qtcall.h"

namespace rt::gui {
namespace {

constexpr char kNoteName[] = "rtControlNote";

// The note label of `window`, made the first time.
QLabel* NoteOf(QWidget* window) {
  if (auto* note = window->findChild<QLabel*>(kNoteName, Qt::FindDirectChildrenOnly)) return note;
  auto* note = new QLabel(window);
  note->setObjectName(kNoteName);
  note->setFocusPolicy(Qt::NoFocus);
  note->setAttribute(Qt::WA_TransparentForMouseEvents);
  note->setMargin(4);
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  note->setStyleSheet("QLabel { background: #ffffe0; color: black; border: 1px solid #808080; }");
  auto* timer = new QTimer(note);
  timer->setObjectName(kNoteName);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, note, &QWidget::hide);
  return note;
}

// Sizes `note` to its lines unbroken, or to `width` with its lines wrapped,
// so that a small window shows as few lines as it can.
void FitWithin(QLabel& note, int width) {
  note.setWordWrap(false);
  note.setMinimumWidth(0);
  note.setMaximumWidth(QWIDGETSIZE_MAX);
  note.adjustSize();
  note.setWordWrap(true);
  note.setFixedWidth(std::min(note.width(), width));
  note.setFixedHeight(note.heightForWidth(note.width()));
}

}  // namespace

void ShowControlNote(Window& control, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  PostToQt([weak = std::weak_ptr<Window>(std::static_pointer_cast<Window>(control.shared_from_this())), text] {
    const std::shared_ptr<Window> held = HoldOnQt(weak);
    QWidget* widget = held ? held->widget() : nullptr;
    if (widget == nullptr) return;
    QWidget* window = widget->window();
    QLabel* note = NoteOf(window);
    note->setText(ToQString(text));
    FitWithin(*note, window->width());
    const QPoint corner = widget->mapTo(window, QPoint(0, 0));
    const int above = corner.y() - note->height();
    const int below = corner.y() + widget->height();
    // Where neither has room, it covers what it must rather than being cut.
    const int y = above >= 0                                          ? above
                  : below + note->height() <= window->height() ? below
                                                               : std::max(0, window->height() - note->height());
    const int x = std::max(0, std::min(corner.x(), window->width() - note->width()));
    note->move(x, y);
    note->raise();
    note->show();
    note->findChild<QTimer*>(kNoteName)->start(kControlNoteSeconds * 1000);
  });
}

std::string ControlNoteShown(const Window& control) {
  return CallOnQt([&control] {
    QWidget* widget = control.widget();
    auto* note = widget ? widget->window()->findChild<QLabel*>(kNoteName, Qt::FindDirectChildrenOnly) : nullptr;
    return note && note->isVisible() ? FromQString(note->text()) : std::string();
  });
}

}  // namespace rt::gui
