#include "runtime/gui/controlnote.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <climits>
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

// Adds where the shown controls in `holder` lie on the screen.
void AddControls(const QWidget& holder, std::vector<QRect>& controls) {
  for (QObject* child : holder.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget->isWindow() || !widget->isVisible()) continue;
    if (IsHolder(*widget)) {
      AddControls(*widget, controls);
    } else {
      controls.emplace_back(widget->mapToGlobal(QPoint(0, 0)), widget->size());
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

// What of `window` shows text or takes a click: its controls and the caption
// with its title; all of a popup (a menu, a list), which is nothing but that.
std::vector<QRect> Taken(const QWidget& window) {
  if (window.windowType() == Qt::Popup) return {window.geometry()};
  std::vector<QRect> taken;
  AddControls(window, taken);
  const QRect framed = WithFrame(window);
  taken.emplace_back(framed.topLeft(), QPoint(framed.right(), window.geometry().top() - 1));
  return taken;
}

// What the program's other shown windows show of text or controls. Notes and
// tooltips, which come and go by themselves, are none of them.
std::vector<QRect> TakenByOthers(const QWidget& window) {
  std::vector<QRect> taken;
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == &window || !other->isVisible() || other->isMinimized() || other->windowType() == Qt::ToolTip)
      continue;
    const std::vector<QRect> its = Taken(*other);
    taken.insert(taken.end(), its.begin(), its.end());
  }
  return taken;
}

// How far apart `a` and `b` are, across and down; 0 when they meet.
int Distance(const QRect& a, const QRect& b) {
  const int across = std::max({0, a.left() - b.right(), b.left() - a.right()});
  const int down = std::max({0, a.top() - b.bottom(), b.top() - a.bottom()});
  return across + down;
}

// How many pixels of `taken` lie within kGap of `place`, counted once for
// each rectangle they lie in; stops counting once past `enough`.
long Covered(const QRect& place, const std::vector<QRect>& taken, long enough) {
  const QRect kept = place.adjusted(-kGap, -kGap, kGap, kGap);
  long covered = 0;
  for (const QRect& r : taken) {
    const QRect both = r & kept;
    covered += static_cast<long>(both.width()) * both.height();
    if (covered > enough) break;
  }
  return covered;
}

struct Place {
  QRect rect;
  long covered;  // pixels of what is taken within kGap of it
};

// The place of one of `sizes` within `area` that covers least of `taken`
// and, of those, lies nearest `near`; none when no size fits in `area`. The
// places tried are those the edges stop: every free place can slide left and
// up until an edge stops it, so they hold a free one whenever there is one,
// and the far edges and `near`'s give nearer ones; where none is free, the
// least covered of them is taken.
std::optional<Place> LeastCoveringPlace(const QRect& area, const std::vector<QRect>& taken, const QRect& near,
                                        const std::vector<QSize>& sizes) {
  const QRect within = area.adjusted(kGap, kGap, -kGap, -kGap);
  std::optional<Place> best;
  for (const QSize& size : sizes) {
    std::vector<QPoint> stops = {within.topLeft(),
                                 within.bottomRight() + QPoint(1, 1) - QPoint(size.width(), size.height()),
                                 near.topLeft()};
    for (const QRect& r : taken) {
      stops.push_back(r.bottomRight() + QPoint(1 + kGap, 1 + kGap));
      stops.push_back(r.topLeft() - QPoint(kGap + size.width(), kGap + size.height()));
    }
    for (const QPoint& x : stops) {
      for (const QPoint& y : stops) {
        const QRect place(QPoint(x.x(), y.y()), size);
        if (!within.contains(place)) continue;
        const long covered = Covered(place, taken, best ? best->covered : LONG_MAX);
        if (!best || covered < best->covered ||
            (covered == best->covered && Distance(place, near) < Distance(best->rect, near)))
          best = Place{place, covered};
      }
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
    // Precise: a coarse timer may end up to 5 % late, and a note waiting
    // for the keys must not wait past its seconds.
    for (QTimer* timer : {&shown_, &waiting_}) {
      timer->setSingleShot(true);
      timer->setTimerType(Qt::PreciseTimer);
      timer->setInterval(kControlNoteSeconds * 1000);
    }
    for (QTimer* timer : {&shown_, &waiting_}) QObject::connect(timer, &QTimer::timeout, this, [this] { end(); });
    replacing_.setSingleShot(true);
    replacing_.setInterval(0);
    QObject::connect(&replacing_, &QTimer::timeout, this, [this] { replace(); });
  }

  // Shows `text` beside `control` for kControlNoteSeconds, at once when its
  // window has the keys, else once it gets them back within that time.
  void tell(QWidget* control, const QString& text) {
    control_ = control;
    setText(text);
    shown_.stop();
    waiting_.start();
    qApp->installEventFilter(this);
    if (parentWidget()->isActiveWindow()) showNow();
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { end(); }

  // Hears of every window and control of the program while the note shows
  // or waits to.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == this || !watched->isWidgetType()) return false;
    switch (event->type()) {
      case QEvent::WindowActivate:
        if (watched == parentWidget() && (waiting_.isActive() || shown_.isActive())) showNow();
        break;
      case QEvent::WindowDeactivate:
        // Until the window has the keys again within the note's seconds: a
        // menu's grab can take them for a moment on its way.
        if (watched == parentWidget()) hide();
        break;
      case QEvent::Hide:
        if (watched == parentWidget()) {
          end();
          break;
        }
        [[fallthrough]];
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
        // Once the windows and the program have placed the controls anew.
        if (isVisible()) replacing_.start();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // Shows the note, its window having the keys; its seconds start as it
  // first shows.
  void showNow() {
    if (control_ == nullptr || !control_->isVisible()) return end();
    if (waiting_.isActive()) {
      waiting_.stop();
      shown_.start();
    }
    place();
    show();
    raise();
  }

  // The note's end: gone, and no longer hearing of the program's windows.
  void end() {
    waiting_.stop();
    shown_.stop();
    hide();
    qApp->removeEventFilter(this);
  }

  void replace() {
    if (!isVisible()) return;
    if (control_ == nullptr || !control_->isVisible()) return end();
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

  // On the screen its window is on, where the note covers nothing of the
  // program's windows: in the free space its window shows nearest the
  // control, else beside that window nearest the control; where neither
  // has room, where it covers least.
  void place() {
    QWidget* window = parentWidget();
    const QRect screen = window->screen()->availableGeometry();
    const QRect whole(window->mapToGlobal(QPoint(0, 0)), window->size());
    // What shows of the control, or its window when nothing does (a window
    // made smaller than where it lies).
    QRect control = QRect(control_->mapToGlobal(QPoint(0, 0)), control_->size()) & whole;
    if (control.isEmpty()) control = whole;
    const std::vector<QRect> others = TakenByOthers(*window);
    std::vector<QRect> all = Taken(*window);
    all.insert(all.end(), others.begin(), others.end());
    std::vector<QRect> beside = others;
    beside.push_back(WithFrame(*window));
    // A free place in what the screen shows of the window, else beside the
    // window; failing both, the place of the screen that covers least.
    const struct {
      QRect area;
      const std::vector<QRect>& taken;
    } tries[] = {{whole & screen, all}, {screen, beside}, {screen, all}};
    std::optional<Place> chosen;
    for (const auto& [area, taken] : tries) {
      chosen = LeastCoveringPlace(area, taken, control, sizes(area.width() - 2 * kGap));
      if (chosen && chosen->covered == 0) break;
    }
    const QRect place = chosen ? chosen->rect : QRect(screen.topLeft(), sizeHint().boundedTo(screen.size()));
    setFixedSize(place.size());
    move(place.topLeft());
  }

  QPointer<QWidget> control_;
  QTimer shown_;      // ends the note's seconds, which start as it first shows
  QTimer waiting_;    // ends the wait of a note not shown yet for its window's keys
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
