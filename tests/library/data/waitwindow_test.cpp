// The wait window on a real (offscreen) window, and the local folder.

#include "library/data/waitwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QWidget>

#include "library/util/paths.h"
#include "runtime/gui/bridge/qtcall.h"
#include "tests/library/testfolder.h"
#include "tests/runtime/gui/harness.h"

namespace {

// The texts of the shown window titled "File Access Delay", top to bottom;
// empty when no such window is shown. Saves its picture as `png` when given.
QStringList ShownWaitWindow(const QString& png = {}) {
  return rt::gui::CallOnQt([png] {
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->windowTitle() != "File Access Delay" || !top->isVisible()) continue;
      QList<QLabel*> labels = top->findChildren<QLabel*>();
      std::sort(labels.begin(), labels.end(),
                [](QLabel* a, QLabel* b) { return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y(); });
      for (QLabel* label : labels) texts << label->text();
      if (!png.isEmpty()) top->grab().save(png);
    }
    return texts;
  });
}

TEST(WaitWindow, FirstLineStaysSecondCountsWholeSeconds) {
  rt::gui::testing::RunScenario([] {
    MyWMsg("File Open CLIENTS", 6);
    rt::gui::testing::PumpPending();
    EXPECT_EQ(data::CurrentWaitWindowText().waitingFor, " Waiting for: File Open CLIENTS");
    EXPECT_EQ(data::CurrentWaitWindowText().seconds, "Seconds :  3");
    MyWMsg("Record Lock CLIENTS", 8);
    rt::gui::testing::PumpPending();
    EXPECT_EQ(ShownWaitWindow(QDir::current().absoluteFilePath("library_wait_window.png")),
              (QStringList{" Waiting for: File Open CLIENTS", "Seconds :  4"}));
    MyWMsg("", 7);
    EXPECT_EQ(data::CurrentWaitWindowText().seconds, "Seconds :  3") << "odd counts show whole seconds";
    MyWClr();
    rt::gui::testing::PumpPending();
    EXPECT_TRUE(ShownWaitWindow().isEmpty());
    EXPECT_EQ(data::CurrentWaitWindowText().waitingFor, "");
    MyWClr();  // none: nothing happens
    MyWMsg("Record Add ACECC", 2);
    EXPECT_EQ(data::CurrentWaitWindowText().waitingFor, " Waiting for: Record Add ACECC") << "a new window";
    MyWClr();
  });
}

TEST(LocalFolder, SetOnlyWhereTheMarkerIsOrCanBeCopied) {
  libtest::TempFolder dir("localfolder");
  std::filesystem::create_directories(dir / "local");
  EXPECT_EQ(MyDir(), "");
  EXPECT_FALSE(MyDir((dir / "local").string() + "/")) << "no marker to copy";
  libtest::WriteAll(dir / "vornlog.dbf", "marker");
  EXPECT_FALSE(MyDir((dir / "missing").string() + "/"));
  EXPECT_EQ(MyDir(), "");
  std::string local = (dir / "local").string() + "/";
  EXPECT_TRUE(MyDir(local));
  EXPECT_EQ(MyDir(), local);
  EXPECT_EQ(libtest::ReadAll(dir / "local" / "vornlog.dbf"), "marker");
  EXPECT_FALSE(MyDir((dir / "missing").string() + "/"));
  EXPECT_EQ(MyDir(), local) << "a failure keeps the folder";
}

}  // namespace
