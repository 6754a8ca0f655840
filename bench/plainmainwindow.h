// The program's main window as plain Qt makes it, the peer of the benchmarks
// that measure the main window: three menus of sixteen entries, a status bar
// and five buttons, shown.

#pragma once

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

namespace bench {

inline QMainWindow* PlainMainWindow() {
  auto* main = new QMainWindow;
  main->setWindowTitle("Kestrine Interface");
  const char* menus[3][10] = {{"Setup FINs", "Send email", "Vorn", "FishServe", "Spreadsheet", "Enter ACE",
                               "Create File", "Prepare email", nullptr, "Exit"},
                              {"Data Entered", "View Notes", "View Mail Log"},
                              {"Help", nullptr, "About"}};
  const int counts[3] = {10, 3, 3};
  const char* titles[3] = {"&File", "&Reports", "&Help"};
  for (int m = 0; m < 3; ++m) {
    QMenu* menu = main->menuBar()->addMenu(titles[m]);
    for (int k = 0; k < counts[m]; ++k) menus[m][k] ? (void)menu->addAction(menus[m][k]) : (void)menu->addSeparator();
  }
  main->statusBar()->showMessage(" ");
  auto* area = new QWidget;
  area->setStyleSheet("background: rgb(120,140,170)");
  main->setCentralWidget(area);
  const char* buttons[] = {"Setup FIN", "Request Contract", "Enter ACE, Catch and Carry",
                           "Create File to Send to Trelvik", "eMail File(s) to Trelvik"};
  for (int k = 0; k < 5; ++k) (new QPushButton(buttons[k], area))->setGeometry(40, 40 + 30 * k, 200, 20);
  main->resize(1230, 784);
  main->show();
  QApplication::processEvents();
  return main;
}

}  // namespace bench
