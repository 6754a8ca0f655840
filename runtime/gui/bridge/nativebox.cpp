#include "runtime/gui/bridge/nativebox_qt.h"

#include <QChildEvent>
#include <QEvent>

#include "runtime/gui/bridge/router_qt.h"

namespace rt::gui {
namespace {

// Holds the boxes a box shows of its own (the file dialog's "File not
// found") as the box itself is held: through the router, not as Qt modal
// windows, which would keep the window manager's close from the main window.
// Qt thread.
class InnerBoxes : public QObject {
 public:
  static InnerBoxes& instance() {
    static InnerBoxes filter;
    return filter;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      // Still being made: whether it is a box shows when it shows.
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType()) child->installEventFilter(this);
      return false;
    }
    auto* box = qobject_cast<QDialog*>(watched);
    if (box == nullptr || !box->isWindow()) return false;
    if (event->type() == QEvent::Show) {
      // Before the window system shows it: no Qt modality reaches the window.
      box->setWindowModality(Qt::NonModal);
      Router::instance().setModal(box, true);
    } else if (event->type() == QEvent::Hide) {
      Router::instance().setModal(box, false);
    }
    return false;
  }
};

// Closes the boxes `box` shows of its own, innermost first, then `box`: each
// runs its own loop inside the one that shows it.
void CloseWithInnerBoxes(QDialog* box) {
  QList<QDialog*> inner = box->findChildren<QDialog*>();
  for (auto it = inner.rbegin(); it != inner.rend(); ++it)
    if ((*it)->isVisible()) (*it)->reject();
  box->close();
}

}  // namespace

NativeBoxWait::NativeBoxWait() : queue_(ThisThreadQueue()) {
  watch_ = queue_->watchEnd([holder = holder_] {
    auto end = [holder] {
      holder->ended = true;
      if (holder->box) CloseWithInnerBoxes(holder->box);
    };
    // Brought by the Qt thread (the router's close), before any box it may show next.
    if (OnQtThread())
      end();
    else
      PostToQt(end);
  });
}

NativeBoxWait::~NativeBoxWait() { queue_->dropEndWatch(watch_); }

bool NativeBoxWait::Show(const std::shared_ptr<Holder>& holder, QDialog* box) {
  if (holder->ended) {
    delete box;
    return false;
  }
  holder->box = box;
  box->setWindowModality(Qt::NonModal);
  box->installEventFilter(&InnerBoxes::instance());
  Router::instance().setModal(box, true);
  box->show();
  return true;
}

}  // namespace rt::gui
