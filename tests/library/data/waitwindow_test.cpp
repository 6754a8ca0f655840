// The wait window on a real (offscreen) window, and the local folder.

#include "library/data/waitwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include "library/controls/textstatics.h"
#include "library/util/paths.h"
#include "runtime/gui/bridge/qtcall.h"
#include "tests/library/testfolder.h"
#include "tests/runtime/gui/harness.h"

namespace {

// The texts of the shown window titled "File Access Delay", top to bottom;
// empty when no such window is shown. Saves its picture as `png` when given.
QStringList ShownWaitWindow(const QString& png = {}) {
  // The lambda runs through CallOnQt and hands back plain strings, so no widget pointer leaves the
  // call. The path is captured by value, which keeps it valid wherever the lambda runs.
  return rt::gui::CallOnQt([png] {
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      // A window that still exists but is hidden counts as not shown, so the list is also empty
      // after a clear that merely hides it.
      if (top->windowTitle() != "File Access Delay" || !top->isVisible()) continue;
      QList<QLabel*> labels = top->findChildren<QLabel*>();
      // findChildren follows the object tree, not the screen. A label's own y is relative to its
      // parent, so both are mapped to the window before they are compared.
      std::sort(labels.begin(), labels.end(),
                [](QLabel* a, QLabel* b) { return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y(); });
      for (QLabel* label : labels) texts << label->text();
      if (!png.isEmpty()) top->grab().save(png);
    }
    return texts;
  });
}

// The count given to MyWMsg is in half seconds: 6 reads as 3 and 8 as 4. While one window is up,
// later calls change only the second line; the first line keeps the text of the call that opened
// it.
TEST(WaitWindow, FirstLineStaysSecondCountsWholeSeconds) {
  rt::gui::testing::RunScenario([] {
    MyWMsg("File Open CLIENTS", 6);
    rt::gui::testing::PumpPending();
    EXPECT_EQ(data::CurrentWaitWindowText().waitingFor, " Waiting for: File Open CLIENTS");
    EXPECT_EQ(data::CurrentWaitWindowText().seconds, "Seconds :  3");
    MyWMsg("Record Lock CLIENTS", 8);
    rt::gui::testing::PumpPending();
    // "Record Lock CLIENTS" came with the count 8, yet only the count got through to the labels.
    EXPECT_EQ(ShownWaitWindow(QDir::current().absoluteFilePath("library_wait_window.png")),
              (QStringList{" Waiting for: File Open CLIENTS", "Seconds :  4"}));
    MyWMsg("", 7);
    // 7 halves is 3.5, shown as 3. The empty text is ignored here as the second text was.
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

// The shown wait window's frame and whether it holds the focus.
struct Shown {
  // With no window shown the rectangles stay null and `active` stays false, so a caller that polls
  // for the focus just goes on waiting.
  QRect frame, screen;
  bool active = false;
};
Shown ShownFrame() {
  return rt::gui::CallOnQt([] {
    Shown shown;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->windowTitle() != "File Access Delay" || !top->isVisible()) continue;
      // frameGeometry includes the title bar and borders, which is what has to fit on the screen.
      shown = {top->frameGeometry(), top->screen()->geometry(), top->isActiveWindow()};
    }
    return shown;
  });
}

TEST(WaitWindow, CentredWithTheFocusAndALongTextCutInTheMiddle) {
  rt::gui::testing::RunScenario([] {
    const std::string folder = "/srv/agents/shared/varnholt/data/clients/2026/";
    MyWMsg("File Open " + folder + "A84123", 6);
    // The focus arrives through window events some time after the call, so it is polled for and
    // not read once.
    ASSERT_TRUE(rt::gui::testing::PumpUntil([] { return ShownFrame().active; })) << "the window takes the focus";
    const Shown shown = ShownFrame();
    EXPECT_TRUE(shown.screen.contains(shown.frame)) << "wholly on the screen";
    EXPECT_NEAR(shown.frame.center().x(), shown.screen.center().x(), 2) << "centred on the screen without a program window";
    // 30 columns of 10 pixels plus 8 for the frame make 308; the tolerance takes 304 to 312.
    EXPECT_NEAR(shown.frame.width(), 30 * 10 + 8, 4) << "30 columns and the frame";
    const QStringList lines = ShownWaitWindow(QDir::current().absoluteFilePath("library_wait_window_long.png"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(" Waiting for: File")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("/A84123")) << "the table's name stays: [" << lines[0].toStdString() << "]";
    EXPECT_TRUE(lines[0].contains("...")) << lines[0].toStdString();
    // The text is measured in the font "10.Arial" and has 280 pixels, two columns fewer than the
    // window's 30.
    EXPECT_LE(kpTxtWd(lines[0].toStdString(), "10.Arial"), 28 * 10) << "fits its 28 columns";
    // Only the label is shortened. The state behind it holds the full path, so it can't be
    // compared with the label for long texts.
    EXPECT_EQ(data::CurrentWaitWindowText().waitingFor, " Waiting for: File Open " + folder + "A84123")
        << "the whole text is kept";
    MyWClr();
  });
}

TEST(WaitWindow, ShortenInMiddleKeepsBothEnds) {
  // ShortenInMiddle takes its measure as an argument. One unit per character lets the widths below
  // be counted by hand, without a font.
  const auto chars = [](const std::string& t) { return double(t.size()); };
  struct Case {
    const char* text;
    double width;
    const char* shown;
  };
  // At width 9 the three dots leave 6 characters, three for each end; at 7 they leave two each.
  // One character per end is the least kept, even if that overruns: "a...j" is 5 wide for a width
  // of 1, and "ab" grows to "a...b".
  const Case cases[] = {
      {"abcdefghij", 10, "abcdefghij"},
      {"abcdefghij", 9, "abc...hij"},
      {"abcdefghij", 7, "ab...ij"},
      {"abcdefghij", 1, "a...j"},
      {"ab", 1, "a...b"},
      {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(data::ShortenInMiddle(c.text, c.width, chars), c.shown) << c.text;
}

// MyDir without an argument reads the folder, with one it tries to set it. The refusals come first
// because a success stays in force for the later calls.
TEST(LocalFolder, SetOnlyWhereTheMarkerIsOrCanBeCopied) {
  libtest::TempFolder dir("localfolder");
  std::filesystem::create_directories(dir / "local");
  EXPECT_EQ(MyDir(), "");
  EXPECT_FALSE(MyDir((dir / "local").string() + "/")) << "no marker to copy";
  libtest::WriteAll(dir / "vornlog.dbf", "marker");
  // Now there is a marker to copy, but no folder to take it, so this refusal has a different cause
  // from the one above.
  EXPECT_FALSE(MyDir((dir / "missing").string() + "/"));
  EXPECT_EQ(MyDir(), "");
  std::string local = (dir / "local").string() + "/";
  EXPECT_TRUE(MyDir(local));
  // The path comes back exactly as given, with its closing slash.
  EXPECT_EQ(MyDir(), local);
  EXPECT_EQ(libtest::ReadAll(dir / "local" / "vornlog.dbf"), "marker");
  EXPECT_FALSE(MyDir((dir / "missing").string() + "/"));
  EXPECT_EQ(MyDir(), local) << "a failure keeps the folder";
}

}  // namespace
