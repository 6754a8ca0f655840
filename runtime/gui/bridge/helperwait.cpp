#include "runtime/gui/bridge/helperwait.h"

#include <unistd.h>

#include <QApplication>

#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/qtcall.h"

namespace rt::gui {

HelperWait::HelperWait() : queue_(ThisThreadQueue()) {
  // A close that ends the program ends a wait for a helper program, in any
  // thread, as it ends every thread's boxes (the helper goes on by itself);
  // the thread's main loop then goes on. A transfer goes on until the end is
  // decided (the quit's HelperWaitScope).
  endWatch_ = queue_->watchEnd([thread = gettid()] { os::EndHelperProgramWaitsOf(thread); });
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
