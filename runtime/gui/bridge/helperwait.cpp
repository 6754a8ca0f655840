#include "runtime/gui/bridge/helperwait.h"

#include <QApplication>

#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/qtcall.h"

namespace rt::gui {

HelperWait::HelperWait() {
  // A close that ends the program, meanwhile, ends the wait as the end request does.
  ThisThreadQueue()->beginWaitWithoutEvents();
  PostToQt([] { QApplication::setOverrideCursor(Qt::WaitCursor); });
}

HelperWait::~HelperWait() {
  ThisThreadQueue()->endWaitWithoutEvents();
  // Input the Qt thread took in before the pointer came back is posted by
  // the time the round trip ends.
  CallOnQt([] { QApplication::restoreOverrideCursor(); });
  DropPendingInput();
}

}  // namespace rt::gui
