#include "runtime/gui/bridge/qtcall.h"

#include <QCoreApplication>
#include <QThread>

namespace rt::gui {

bool OnQtThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void PostToQt(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;  // dropping the function breaks any promise it holds
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

}  // namespace rt::gui
