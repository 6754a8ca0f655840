// Reports, View Notes from Updates on a real X desktop: a notes file that
// has grown past 64 KB opens at its end, and the last line on the screen is
// the newest note's last line. The line on the screen is read as a user
// would take it: a triple click on it selects it, and the X selection holds it.
// A pipe at the notes' name is refused at once with a box, and the program
// goes on.

#include <QColor>
#include <QImage>
#include <QString>
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "tests/app/userroad.h"

// After the test's headers: Xlib's macros (None, Bool, Status) would break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace userroad;

constexpr char kViewer[] = "File UpdNotes.txt$";
constexpr char kMailLogViewer[] = "File MAPILog.txt$";

// The text the owner of the X selection PRIMARY (what the user selected last)
// hands over as UTF-8; "" when none came.
std::string PrimarySelection(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return "";
  const Window asking = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
  const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
  const Atom into = XInternAtom(x, "VARNHOLT_TEST_SELECTION", False);
  XConvertSelection(x, XA_PRIMARY, utf8, into, asking, CurrentTime);
  XFlush(x);
  XEvent answer;
  std::string text;
  if (rt::testing::AwaitTrue([&] { return XCheckTypedWindowEvent(x, asking, SelectionNotify, &answer) == True; }) &&
      answer.xselection.property != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x, asking, into, 0, 1L << 20, True, AnyPropertyType, &type, &format, &count, &left, &data);
    if (data != nullptr) {
      text.assign(reinterpret_cast<const char*>(data), count);
      XFree(data);
    }
  }
  XDestroyWindow(x, asking);
  XCloseDisplay(x);
  return text;
}

// Rows of the screen holding text: dark pixels over part of the width (a
// frame line is dark over all of it).
struct TextBand {
  int top = 0, bottom = 0, left = 0;  // screen pixels
};

// The lowest band of text within `area` of `screen`, its left edge the first
// dark pixel in it; none when the area shows no text.
std::optional<TextBand> LowestTextBand(const QImage& screen, const XSession::Geometry& area) {
  auto darkFrom = [&](int y) {  // the first dark pixel of row y and how many there are
    int first = -1, dark = 0;
    for (int x = area.x; x < area.x + area.width; ++x)
      if (qGray(screen.pixel(x, y)) < 96) {
        if (first < 0) first = x;
        ++dark;
      }
    return std::pair{first, dark};
  };
  std::optional<TextBand> band;
  for (int y = area.y + area.height - 1; y >= area.y; --y) {
    const auto [first, dark] = darkFrom(y);
    const bool text = dark > 0 && dark < area.width * 6 / 10;
    if (text && !band) band = TextBand{y, y, first};
    if (text && band) {
      band->top = y;
      band->left = std::min(band->left, first);
    }
    if (!text && band) {
      if (band->bottom - band->top >= 4) return band;  // a line's glyphs, not a stray row
      band.reset();
    }
  }
  return std::nullopt;
}

class NotesViewer : public UserRoad {
 protected:
  // Starts the program on a folder with its reference tables; its main window, active.
  std::string startWithTables() {
    EXPECT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                              {"\"SNA1\", True, 10"}));
    EXPECT_TRUE(client::testing::WriteWithDbf(path("CLIENTS.dbf"), "F_FIN C(7); LEGALNAME C(200)",
                                              {"\"1234567\", \"Northern Catch\""}));
    const std::string main = start();
    EXPECT_TRUE(!main.empty() && x_->activate(main));
    return main;
  }
  // Chooses the Reports menu's entry `downs` below its first.
  bool chooseReport(int downs) {
    if (!x_->keys({"alt+r"})) return false;
    if (!x_->awaitPopups([](const std::vector<std::string>& shown) { return !shown.empty(); })) {
      ADD_FAILURE() << "the Reports menu did not open";
      return false;
    }
    std::vector<std::string> keys(downs, "Down");
    keys.push_back("Return");
    return x_->keys(keys);
  }
  // The newest note's last line, after notes of import runs were written
  // to UpdNotes.TXT up to past 64 KB, the newest last, as the imports append them.
  std::string writeNotes() {
    std::string notes, last;
    for (int run = 1; notes.size() < 64 * 1024; ++run) {
      last = "SNA1 " + std::to_string(run) + " 120 10";
      notes += "\r\n15 December 2026 10:" + std::to_string(10 + run % 50) +
               ":00 Update data from Vorn: /srv/vorn\r\nSome items not updated for 1234567\r\n" + last + "\r\n";
    }
    std::ofstream(path("UpdNotes.TXT"), std::ios::binary) << notes;
    return last;
  }
  // The text of the lowest line the viewer `viewer` shows, taken by a triple
  // click on it; "" when no line shows.
  std::string lowestLineShown(const std::string& viewer) {
    const std::string shot = x_->screenshot(picture("viewer"));
    const XSession::Geometry window = x_->geometry(viewer);
    // The left third holds the text's start and none of the button centred below it.
    const XSession::Geometry strip{window.x + 4, window.y, window.width / 3, window.height - 4};
    const std::optional<TextBand> line = LowestTextBand(QImage(QString::fromStdString(shot)), strip);
    if (!line) return "";
    const int xPos = line->left + 3 - window.x, yPos = (line->top + line->bottom) / 2 - window.y;
    rt::testing::RunCommand({"xdotool", "mousemove", "--sync", "--window", viewer, std::to_string(xPos),
                             std::to_string(yPos), "click", "--repeat", "3", "--delay", "80", "1"},
                            {"DISPLAY=" + x_->display()}, rt::testing::kPatience);
    std::string selected = PrimarySelection(x_->display());
    while (!selected.empty() && (selected.back() == '\n' || selected.back() == '\r')) selected.pop_back();
    return selected;
  }
};

TEST_F(NotesViewer, ANotesFileOfSixtyFourKilobytesOpensWithItsNewestLineLastOnTheScreen) {
  const std::string newest = writeNotes();
  const std::string main = startWithTables();
  ASSERT_NE(main, "");
  ASSERT_TRUE(chooseReport(1));  // View Notes from Updates
  const std::string viewer = x_->awaitWindow(kViewer);
  ASSERT_NE(viewer, "") << "the notes viewer did not open";
  ASSERT_TRUE(x_->awaitActive(viewer));

  // The viewer may still be laying out its text: a line is read until the newest shows, within the patience.
  std::string shown;
  rt::testing::AwaitTrue([&] { return (shown = lowestLineShown(viewer)) == newest; }, rt::testing::kPatience, 500ms);
  EXPECT_EQ(shown, newest) << "the lowest line on the screen is not the newest note's last line";

  ASSERT_TRUE(x_->keys({"Escape"}));
  ASSERT_TRUE(x_->awaitWindowGone(kViewer)) << "Esc did not close the viewer";
  ASSERT_TRUE(x_->activate(main));
  ASSERT_TRUE(x_->keys({"alt+f", "x"}));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0) << "File, Exit did not end the program";
}

// A member of the group put a pipe at UpdNotes.TXT: the viewer's read would
// wait for a writer for ever. A box names the file and says what it is at
// once, no viewer opens, and once the box is answered the main window has the
// keys again: the next report opens, and File, Exit ends the program as ever.
TEST_F(NotesViewer, APipeAtTheNotesNameIsToldAtOnceAndTheProgramGoesOn) {
  ASSERT_EQ(::mkfifo(path("UpdNotes.TXT").c_str(), 0660), 0);
  std::ofstream(path("MAPILog.txt")) << "Mail sent\r\n";
  const std::string main = startWithTables();
  ASSERT_NE(main, "");
  ASSERT_TRUE(chooseReport(1));  // View Notes from Updates
  // Told within a second on a quiet machine; the bound holds on a loaded one.
  const std::string told = x_->awaitWindow(kAlert, 10s);
  ASSERT_NE(told, "") << "no box told of the pipe";
  ASSERT_TRUE(x_->awaitActive(told));
  EXPECT_NE(x_->screenshot(picture("told")), "");
  EXPECT_TRUE(x_->windows(kViewer).empty()) << "a viewer opened on the pipe";
  ASSERT_TRUE(x_->keys({"Return"}));
  ASSERT_TRUE(x_->awaitWindowGone(kAlert)) << "Enter did not close the box";
  ASSERT_TRUE(x_->awaitActive(main)) << "the main window did not get the keys back";

  ASSERT_TRUE(chooseReport(2));  // View Mail Send Log
  const std::string mailLog = x_->awaitWindow(kMailLogViewer);
  ASSERT_NE(mailLog, "") << "the next report did not open";
  ASSERT_TRUE(x_->awaitActive(mailLog));
  ASSERT_TRUE(x_->keys({"Escape"}));
  ASSERT_TRUE(x_->awaitWindowGone(kMailLogViewer));
  ASSERT_TRUE(x_->awaitActive(main));
  ASSERT_TRUE(x_->keys({"alt+f", "x"}));
  expectTheNormalEnd(x_->awaitExit(rt::testing::kPatience), "File, Exit");
}

}  // namespace
