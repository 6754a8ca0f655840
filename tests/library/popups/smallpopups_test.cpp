// The text viewer, the message board, the hot-key box and the list menu on
// real windows, offscreen.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QtTest/QTest>
#include <atomic>
#include <cstring>
#include <filesystem>

#include "library/controls/librarydefaults.h"
#include "library/popups/hotkeybox.h"
#include "library/popups/listmenu.h"
#include "library/popups/messageboard.h"
#include "library/popups/textviewer.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/os/file.h"
#include "tests/library/popups/popupdriver.h"
#include "tests/library/testfolder.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/await.h"

namespace popups {
namespace {

using rt::Value;
using rt::gui::testing::RunScenario;
using testing::ClickButton;
using testing::Driver;
using testing::TypeInto;

std::string Numbered(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "Line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(TextViewer, TheLastFifteenLinesCountLongLinesAsSeveral) {
  EXPECT_EQ(LineCount(Numbered(100), 250), 100);
  EXPECT_EQ(LineStart(Numbered(100), 86, 250), static_cast<int>(Numbered(85).size()) + 1);
  EXPECT_EQ(LineCount(std::string(300, 'x') + "\r\nend", 250), 3);
  EXPECT_EQ(LineStart(std::string(300, 'x') + "\r\nend", 2, 250), 251);
  // The long line is cut into 250 and 50 characters. The third piece starts after those 300 and
  // the two of the line break: 300 + 2 + 1 = 303.
  EXPECT_EQ(LineStart(std::string(300, 'x') + "\r\nend", 3, 250), 303);
  EXPECT_EQ(LineCount("", 250), 0);
  EXPECT_EQ(LineStart("", 1, 250), 1);
}

TEST(TextViewer, EscEnterAndTheButtonCloseItAndAMissingFileIsReported) {
  RunScenario([] {
    libtest::TempFolder folder("popups-viewer");
    const std::string path = (folder / "UpdNotes.txt").string();
    libtest::WriteAll(path, Numbered(100));
    const QString title = QString::fromStdString("  File " + path);
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
      Driver typist([&] { TypeInto(title, {{key}}); });
      EXPECT_EQ(DispTxt(path, true), Value(true));
    }
    {
      Driver typist([&] { ClickButton(title, "[Esc] Exit"); });
      EXPECT_EQ(DispTxt(path, 5), Value(true));
    }
    // A missing file opens the alert instead of the viewer, so the driver waits on the other
    // title. The answer is nil and not false.
    Driver typist([] { TypeInto("Message Alert", {{Qt::Key_Return}}); });
    EXPECT_TRUE(DispTxt((folder / "none.txt").string()).isNil());
  });
}

// A name the viewer cannot read is told in one box that names it and says
// why, and no viewer opens: a pipe (whose open would wait for a writer for
// ever) and a socket at once, a file whose read fails as it does.
TEST(TextViewer, WhatCannotBeReadIsToldInABoxNamingItAndNoViewerOpens) {
  RunScenario([] {
    libtest::TempFolder folder("popups-viewer-unread");
    const std::string pipe = (folder / "UpdNotes.TXT").string(), socket = (folder / "Socket.txt").string(),
                      log = (folder / "MAPILog.txt").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit with its closing zero byte, hence less than and not equal; the strcpy
    // below does no check of its own.
    ASSERT_LT(socket.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket.c_str());
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    libtest::WriteAll(log, "Mail sent\r\n");
    const struct {
      std::string file;
      bool failingRead;
      const char* why;
    } cases[] = {{pipe, false, "It is not a regular file (a pipe or a device)"},
                 {socket, false, "It is not a regular file (a socket or a device)"},
                 {log, true, "It cannot be read: The system cannot read from the specified device"}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.file);
      bool told = false;
      {
        Driver reader([&] {
          told = testing::AwaitShownText("Message Alert", QString::fromStdString("Not shown: " + c.file)) &&
                 testing::ShowsText("Message Alert", QString::fromUtf8(c.why));
          // If the box did not come, a viewer may be open or a read may hang, and DispTxt would
          // not return. The steps after this branch end both, so the test fails with its messages
          // and does not stop the run.
          if (told) {
            TypeInto("Message Alert", {{Qt::Key_Return}});
            return;
          }
          // A read that waits on the pipe: a writer that comes and goes ends it, and the viewer then.
          ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
          TypeInto(QString::fromStdString("  File " + c.file), {{Qt::Key_Escape}});
        });
        // The fault is set just before the call and named for this one file, so the pipe and the
        // socket are met without any injected fault.
        if (c.failingRead) rt::os::InjectIoFault(rt::os::IoFault::FailedRead, "MAPILog.txt");
        EXPECT_TRUE(DispTxt(c.file, true).isNil()) << "a viewer opened";
        rt::os::ClearIoFaults();
      }
      EXPECT_TRUE(told) << "no box named the file and said why";
    }
    ::close(listening);
  });
}

TEST(TextViewer, ANotesFileOfSixtyFourKilobytesShowsItsLastLineAtTheEnd) {
  const std::string pictures = std::filesystem::current_path().string();
  RunScenario([&pictures] {
    libtest::TempFolder folder("popups-viewer-long");
    const std::string path = (folder / "UpdNotes.TXT").string();
    // Import notes as runs append them, the newest last, to past 64 KB.
    std::string notes, last;
    // Entries are added until the text passes 65,536 bytes. Each closes with a line that holds its
    // run number, so the newest last line differs from every earlier one.
    for (int run = 1; notes.size() < 64 * 1024; ++run) {
      last = "SNA1 " + std::to_string(run) + " 120 10";
      notes += "\r\n15 December 2026 10:" + std::to_string(run % 60) +
               ":00 Update data from Vorn: /srv/vorn\r\nSome items not updated for 1234567\r\n" + last + "\r\n";
    }
    libtest::WriteAll(path, notes);
    const QString title = QString::fromStdString("  File " + path);
    QString shown;
    {
      Driver reader([&] {
        // Polls until the viewer's last line equals the newest entry; shown keeps the latest value
        // read, so a failure reports what was on screen. The picture and Escape follow in either
        // case, because DispTxt returns only once the window closes.
        if (testing::AwaitFocusIn(title))
          rt::testing::AwaitTrue([&] { return (shown = testing::LastShownLine(title)).toStdString() == last; });
        testing::SaveShot(title, QString::fromStdString(pictures + "/textviewer_long_notes_at_end.png"));
        TypeInto(title, {{Qt::Key_Escape}});
      });
      EXPECT_EQ(DispTxt(path, true), Value(true));
    }
    EXPECT_EQ(shown.toStdString(), last) << "the last line the viewer shows";
  });
}

TEST(MessageBoard, LinesFollowTheRowsAndTheBoardKeepsItsSize) {
  RunScenario([] {
    kpcDlgPtr board = kpBillboard("   Locking Record...", {}, {}, rt::AppDesktop(), {}, 6, 30, {}, "C", {}, true);
    ASSERT_TRUE(board->cargo.isArray());
    ASSERT_EQ(board->cargo.array()->size(), 4u);
    auto line = board->cargo.array()->get(3).as<rt::GuiStatic>();
    ASSERT_TRUE(line);
    line->setCaption(Value("Sorry, timed out"));
    // Equal smallest and largest sizes fix the board's size, also after the caption was changed.
    EXPECT_EQ(board->minSize, board->maxSize);
    board->destroy();

    kpcDlgPtr bare = kpBillboard({}, {}, {}, rt::AppDesktop(), {}, 2);
    EXPECT_TRUE(bare->cargo.array()->empty());
    bare->destroy();

    // The unit setting is shared by later calls, so it goes back to rc at the end of the test.
    kpSetCoords("px");
    kpcDlgPtr pixels = kpBillboard({}, {}, {}, rt::AppDesktop());
    EXPECT_EQ(pixels->currentSize(), (rt::gui::Size{368, 130}));
    pixels->destroy();
    kpSetCoords("rc");
  });
}

TEST(HotkeyBox, RowsFollowTheLines) {
  const std::pair<int, double> cases[] = {{1, 3}, {2, 4}, {3, 4.5}, {6, 7}, {8, 8.7}, {9, 9.6}, {10, 10.4}, {11, 11}};
  for (const auto& [lines, rows] : cases) EXPECT_DOUBLE_EQ(HotboxRows(lines), rows) << lines;
}

TEST(HotkeyBox, AHotKeyRunsItsFirstPairEscAndEnterRunNothing) {
  RunScenario([] {
    std::vector<std::string> ran;
    auto record = [&ran](const char* name) {
      return Value(rt::NewBlock([&ran, name](rt::ValueList&) {
        ran.emplace_back(name);
        return Value();
      }));
    };
    const Value text(rt::NewArray({"F2 = Refresh", "F3 = Print"}));
    // Two pairs share the key code of F2; the first match alone runs. F9 has no pair and leaves
    // the box open for the F2 that follows. The pair for 27 is there to show that Esc closes
    // without running it.
    const Value pairs(rt::NewArray({Value(rt::NewArray({65649, record("first")})),
                                    Value(rt::NewArray({65649, record("second")})),
                                    Value(rt::NewArray({27, record("escape")}))}));
    {
      Driver typist([] { TypeInto("Keys", {{Qt::Key_F9}, {Qt::Key_F2}}); });
      EXPECT_TRUE(kpHotbox(text, pairs, "Keys"));
    }
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
      Driver typist([key] { TypeInto("Keys", {{key}}); });
      EXPECT_TRUE(kpHotbox(text, pairs, "Keys"));
    }
    EXPECT_EQ(ran.size(), 1u);
  });
}

TEST(ListMenu, KeysChooseAndAPressOnTheParentLeavesWithItsHandlerBack) {
  RunScenario([] {
    auto window = rt::gui::testing::MakeDialog({400, 300});
    const Value area(rt::ObjectPtr(window->drawingArea));
    const Value items(rt::NewArray({"Copy", "Move", "Delete", "Rename"}));
    struct Case {
      Value nSelect;
      std::vector<testing::Stroke> keys;
      int answer;
    };
    // Choices count from 1 and 0 means nothing was chosen. With no nSelect the menu starts on item
    // 1, so Down gives 2 and Up goes round to 4.
    const Case cases[] = {
        {3, {{Qt::Key_Return}}, 3},
        {Value(), {{Qt::Key_Down}, {Qt::Key_Return}}, 2},
        {Value(), {{Qt::Key_Up}, {Qt::Key_Return}}, 4},
        {2, {{Qt::Key_Escape}}, 0},
    };
    for (const Case& c : cases) {
      Driver typist([&c] { TypeInto("Test", c.keys); });
      EXPECT_EQ(kpAmenu(2, 3, items, {}, {}, area, {}, {}, c.nSelect), c.answer);
    }
    const Value own(rt::NewBlock([](rt::ValueList&) { return Value(); }));
    window->drawingArea->onLbDown = own;
    Driver clicker([&] {
      ASSERT_TRUE(testing::AwaitFocusIn("Test"));
      // The click falls near the lower right corner of the 400 by 300 area, away from the menu at
      // row 2, column 3. It must run on Qt's thread because it touches a widget.
      rt::gui::CallOnQt([&] { QTest::mouseClick(window->drawingArea->widget(), Qt::LeftButton, {}, QPoint(390, 290)); });
    });
    EXPECT_EQ(kpAmenu(2, 3, items, {}, {}, area), 0);
    EXPECT_EQ(window->drawingArea->onLbDown, own);
    window->destroy();
  });
}

}  // namespace
}  // namespace popups
