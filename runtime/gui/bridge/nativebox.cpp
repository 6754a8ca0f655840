#include "runtime/gui/bridge/nativebox_qt.h"

#include "runtime/gui/bridge/router_qt.h"

namespace rt::gui {

NativeBoxWait::NativeBoxWait() : queue_(ThisThreadQueue()) {
  watch_ = queue_->watchEnd([holder = holder_] {
    PostToQt([holder] {
      holder->ended = true;
      if (holder->box) holder->box->close();
    });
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
  Router::instance().setModal(box, true);
  box->show();
  return true;
}

}  // namespace rt::gui
