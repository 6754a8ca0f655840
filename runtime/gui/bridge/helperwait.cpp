#include "runtime/gui/bridge/helperwait.h"

#include <unistd.h>

#include <QApplication>

#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/qtcall.h"

namespace rt::gui {

HelperWait::HelperWait() : queue_(ThisThreadQueue()) {
  // A close that ends the program ends the wait too; the thread's main loop then runs it.
  endWatch_ = queue_->watchEnd([thread = gettid()] { os::EndHelperWaitsOf(thread); });
  PostToQt([] { QApplication::setOverrideCursor(Qt::WaitCursor); });
}

HelperWait::~HelperWait() {
  queue_->dropEndWatch(endWatch_);
  // Input the Qt thread took in before the pointer came back is posted by
  // the time the round trip ends.
  CallOnQt([] { QApplication::restoreOverrideCursor(); });
  DropPendingInput();
}

}  // namespace rt::gui
