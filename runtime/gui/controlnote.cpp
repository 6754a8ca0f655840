#include "runtime/gui/controlnote.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/bridge/text_qt.h"

namespace rt::gui {
namespace {

constexpr char kNoteName[] = "rtControlNote";
// The room the note leaves around what it must not cover.
constexpr int kGap = 4;
// The narrowest the note is wrapped to, to fit between controls.
constexpr int kNarrowest = 160;

// The widgets that only hold a window's controls (gui/dialogwidget_qt.h,
// gui/drawingarea.h): where no control lies, they show nothing.
bool IsHolder(const QWidget& widget) {
  return widget.objectName() == "clientArea" || widget.objectName() == "drawingArea";
}

// Adds where the shown controls in `holder` lie, in `window`'s pixels, and
// has `watcher` hear of every move of them and of the holders within.
void AddControls(const QWidget& window, QWidget& holder, QObject& watcher, std::vector<QRect>& controls) {
  holder.installEventFilter(&watcher);
  for (QObject* child : holder.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget->isWindow() || !widget->isVisible()) continue;
    if (IsHolder(*widget)) {
      AddControls(window, *widget, watcher, controls);
    } else {
      widget->installEventFilter(&watcher);
      controls.emplace_back(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    }
  }
}

// Where `window` lies on the screen with the frame the window manager draws
// around it: as Qt knows that frame, and at least as the runtime lays
// windows out (GuiDialog::frame: a border and the caption), which holds
// before the window manager has told its own.
QRect WithFrame(const QWidget& window) {
  constexpr int kBorder = 4;
  return window.frameGeometry() |
         window.geometry().adjusted(-kBorder, -(kBorder + 1 + CaptionHeight()), kBorder, kBorder);
}

// How far apart `a` and `b` are, across and down; 0 when they meet.
int Distance(const QRect& a, const QRect& b) {
  const int across = std::max({0, a.left() - b.right(), b.left() - a.right()});
  const int down = std::max({0, a.top() - b.bottom(), b.top() - a.bottom()});
  return across + down;
}

// The place of `size` within `area` that keeps kGap from each of `taken`,
// nearest `near`; none when there is none. Every free place can slide left
// and up until an edge stops it, so trying the places the edges stop finds
// one whenever there is one; the far edges and `near`'s give nearer ones.
std::optional<QRect> NearestFreePlace(const QRect& area, const std::vector<QRect>& taken, const QRect& near,
                                      QSize size) {
  const QRect within = area.adjusted(kGap, kGap, -kGap, -kGap);
  std::vector<QPoint> stops = {within.topLeft(), within.bottomRight() + QPoint(1, 1) - QPoint(size.width(), size.height()),
                               near.topLeft()};
  for (const QRect& r : taken) {
    stops.push_back(r.bottomRight() + QPoint(1 + kGap, 1 + kGap));
    stops.push_back(r.topLeft() - QPoint(kGap + size.width(), kGap + size.height()));
  }
  std::optional<QRect> best;
  for (const QPoint& x : stops) {
    for (const QPoint& y : stops) {
      const QRect place(QPoint(x.x(), y.y()), size);
      const QRect kept = place.adjusted(-kGap, -kGap, kGap, kGap);
      if (!within.contains(place) ||
          std::any_of(taken.begin(), taken.end(), [&](const QRect& r) { return r.intersects(kept); }))
        continue;
      if (!best || Distance(place, near) < Distance(*best, near)) best = place;
    }
  }
  return best;
}

// A few lines beside a control: a window of their own that no window
// manager handles, that never takes the keys, and that a click takes away.
class Note : public QLabel {
 public:
  explicit Note(QWidget* window) : QLabel(window, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(kNoteName);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMargin(4);
    setTextFormat(Qt::PlainText);
    setStyleSheet("QLabel { background: #ffffe0; color: black; border: 1px solid #808080; }");
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
    replacing_.setSingleShot(true);
    replacing_.setInterval(0);
    QObject::connect(&replacing_, &QTimer::timeout, this, [this] { replace(); });
  }

  // Shows `text` beside `control` for kControlNoteSeconds.
  void tell(QWidget* control, const QString& text) {
    control_ = control;
    setText(text);
    place();
    show();
    raise();
    timer_.start(kControlNoteSeconds * 1000);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { hide(); }

  // Hears of its window and of the controls and holders in it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Hide:
      case QEvent::WindowDeactivate:
        if (watched == parentWidget()) {
          hide();
          break;
        }
        [[fallthrough]];
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
        // Once the window and its program have placed the controls anew.
        if (isVisible()) replacing_.start();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void replace() {
    if (!isVisible()) return;
    if (control_ == nullptr || !control_->isVisible()) return hide();
    place();
  }

  // The sizes the note may take, widest first: its lines unbroken, then
  // wrapped narrower, none wider than `widest`.
  std::vector<QSize> sizes(int widest) {
    setWordWrap(false);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int unbroken = sizeHint().width();
    setWordWrap(true);
    std::vector<QSize> sizes;
    for (int width : {unbroken, unbroken * 3 / 4, unbroken / 2, unbroken / 3}) {
      width = std::min(width, widest);
      if (width >= std::min(kNarrowest, unbroken) && (sizes.empty() || width < sizes.back().width()))
        sizes.emplace_back(width, heightForWidth(width));
    }
    return sizes;
  }

  // Where the note covers no control of its window: the window's free space
  // nearest the control, else beside the window on its screen, nearest the
  // control; where neither has room (a window over the whole screen, filled
  // with controls), below the control within the screen.
  void place() {
    QWidget* window = parentWidget();
    const QRect screen = window->screen()->availableGeometry();
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    // What shows of the control, or its window when nothing does (a window
    // made smaller than where it lies).
    QRect control = QRect(control_->mapToGlobal(QPoint(0, 0)), control_->size()) & QRect(origin, window->size());
    if (control.isEmpty()) control = QRect(origin, window->size());
    std::vector<QRect> controls;
    AddControls(*window, *window, *this, controls);
    for (QRect& r : controls) r.translate(origin);
    const std::pair<QRect, std::vector<QRect>> areas[] = {{QRect(origin, window->size()), controls},
                                                          {screen, {WithFrame(*window)}}};
    std::optional<QRect> chosen;
    for (const auto& [area, taken] : areas) {
      for (const QSize& size : sizes(area.width() - 2 * kGap)) {
        const std::optional<QRect> place = NearestFreePlace(area, taken, control, size);
        if (place && (!chosen || Distance(*place, control) < Distance(*chosen, control))) chosen = place;
      }
      if (chosen) break;
    }
    if (!chosen) {
      const std::vector<QSize> fits = sizes(screen.width());
      const QSize size = fits.empty() ? sizeHint().boundedTo(screen.size()) : fits.front();
      chosen = QRect(QPoint(std::clamp(control.left(), screen.left(), screen.right() + 1 - size.width()),
                            std::clamp(control.bottom() + 1 + kGap, screen.top(), screen.bottom() + 1 - size.height())),
                     size);
    }
    setFixedSize(chosen->size());
    move(chosen->topLeft());
  }

  QPointer<QWidget> control_;
  QTimer timer_;      // ends the note's seconds
  QTimer replacing_;  // places it anew once the events of a move have all come
};

// The note of `window`, made the first time.
Note* NoteOf(QWidget* window) {
  if (auto* note = dynamic_cast<Note*>(window->findChild<QLabel*>(kNoteName, Qt::FindDirectChildrenOnly)))
    return note;
  return new Note(window);
}

}  // namespace

void ShowControlNote(Window& control, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  PostToQt([weak = std::weak_ptr<Window>(std::static_pointer_cast<Window>(control.shared_from_this())), text] {
    const std::shared_ptr<Window> held = HoldOnQt(weak);
    QWidget* widget = held ? held->widget() : nullptr;
    if (widget == nullptr) return;
    NoteOf(widget->window())->tell(widget, ToQString(text));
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
