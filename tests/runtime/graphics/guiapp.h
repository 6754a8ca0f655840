// Fonts and images need a Qt application object; tests share one.
#pragma once

#include <QGuiApplication>

namespace rt::test {

inline void EnsureGuiApp() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
  (void)app;
}

}  // namespace rt::test
