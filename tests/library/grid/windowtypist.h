#pragma once
// Types keys into a window that runs its own loop (the scenario thread is
// inside it), as a user would, from a thread of its own: it waits for a
// visible top-level window whose title holds `title`, notes that title, then
// types each key into the widget that has the focus.

#include <QApplication>
#include <QString>
#include <QWidget>
#include <QtTest/QTest>
#include <chrono>
#include <thread>
#include <vector>

#include "runtime/gui/bridge/qtcall.h"
#include "tests/support/await.h"

namespace gridtest {

class WindowTypist {
 public:
  WindowTypist(QString title, std::vector<Qt::Key> keys)
      : thread_([this, title, keys] {
          QWidget* window = nullptr;
          rt::testing::AwaitTrue([&] {
            window = rt::gui::CallOnQt([&] {
              for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowTitle().contains(title)) return top;
              return static_cast<QWidget*>(nullptr);
            });
            return window != nullptr;
          });
          if (!window) return;
          seen_ = rt::gui::CallOnQt([window] { return window->windowTitle(); });
          for (Qt::Key key : keys) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            rt::gui::CallOnQt([window, key] {
              QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
              QTest::keyClick(target, key);
            });
          }
        }) {}
  ~WindowTypist() { join(); }
  // Waits until every key was typed; the title seen (empty when none showed).
  QString join() {
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  QString seen_;
  std::thread thread_;
};

}  // namespace gridtest
