#pragma once
// The program as a user meets it on a real X desktop: started as its own
// process under Xvfb with openbox, driven only by X key presses, typing and
// clicks, its tables read back by another DBF reader. Screenshots of each
// step go to the build folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/client/dbfpeer.h"
#include "tests/support/xsession.h"

namespace userroad {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using client::testing::ReadWithDbfread;
using rt::testing::XSession;

constexpr char kMainWindow[] = "^Kestrine Interface";
constexpr char kAlert[] = "^Message Alert$";
constexpr char kNote[] = "^ $";  // the self-closing note, whose title is blank
constexpr char kClientWindow[] = "Client Data Edit";
constexpr char kStockWindow[] = "Stock/ACE/Catch Data Edit for";

// Where the main window's buttons lie, in its pixels from its top-left corner.
struct Spot {
  int x, y;
};
constexpr Spot kSetupFin{140, 43};
constexpr Spot kEnterFigures{140, 104};
constexpr Spot kEmptyPart{1100, 300};  // right of the buttons and of any box centred on the screen
// The red of a record window's "Adding New Record" or "Editing Record": the
// window shows it until the record is saved.
constexpr uint32_t kEditingRed = 0xFF0000;
// The background of the note a field shows beside itself.
constexpr uint32_t kNoteYellow = 0xFFFFE0;

class UserRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("userroad-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::remove(fs::path(VARNHOLT_BUILD_DIR) / picture("failed"));
    x_ = std::make_unique<XSession>(VARNHOLT_BUILD_DIR);
    ASSERT_EQ(x_->error(), "");
  }
  void TearDown() override {
    if (HasFailure() && x_) {
      x_->screenshot(picture("failed"));
      std::cerr << "What the desktop and the program wrote:\n" << x_->logs() << programNotes() << "\n";
    }
    x_.reset();
    fs::remove_all(folder_);
  }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  // The logs the program keeps in its folder (its error log, the user log,
  // its notes), each named: what a failed test shows besides its output.
  std::string programNotes() const {
    std::string notes;
    std::error_code none;
    for (const auto& entry : fs::directory_iterator(folder_, none)) {
      std::string kind = entry.path().extension().string();
      std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return std::tolower(c); });
      if ((kind != ".prn" && kind != ".log" && kind != ".txt") || !entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      notes += "--- " + entry.path().filename().string() + ":\n" +
               std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) + "\n";
    }
    return notes;
  }
  // The picture of `step`, named after the test (a parameterised one's "/" as "_").
  std::string picture(const std::string& step) const {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '_');
    return test + "_" + step + ".png";
  }
  // Starts the program on the folder; its main window's id.
  std::string start() {
    EXPECT_TRUE(x_->start(VARNHOLT_PROGRAM, folder_.string()));
    std::string main = x_->awaitWindow(kMainWindow);
    EXPECT_NE(main, "") << "the main window did not appear";
    return main;
  }
  // Clicks `spot` of the main window and waits for the window titled `title`
  // to hold the focus; its id.
  std::string open(const std::string& main, Spot spot, const char* title) {
    EXPECT_TRUE(x_->click(main, spot.x, spot.y));
    std::string window = x_->awaitWindow(title);
    EXPECT_NE(window, "") << title << " did not open";
    EXPECT_TRUE(x_->awaitActive(window)) << title << " did not take the focus";
    return window;
  }
  // Saves the client window's new record with PgDn, waits until CLIENTS.dbf
  // holds `fin`, and closes the window with Esc.
  void saveClientAndClose(const std::string& fin) {
    ASSERT_TRUE(x_->keys({"Next"}));
    ASSERT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\"", fin + "\n"), fin + "\n");
    ASSERT_TRUE(x_->keys({"Escape"}));
    ASSERT_TRUE(x_->awaitWindowGone(kClientWindow));
  }
  // Waits until dbfread finds `expected` in `table`; what it read last.
  std::string awaitRecords(const std::string& table, const std::string& fields, const std::string& expected) {
    std::string read;
    rt::testing::AwaitTrue([&] { return (read = ReadWithDbfread(path(table), fields)) == expected; },
                           rt::testing::kPatience, 100ms);
    return read;
  }
  // Expects the program's normal end after `what` (a close, an end request),
  // whose exit code is `code`: 0, no thread left for the end's time limit,
  // and VHC.QVF written, which the end does once its tables are closed. How
  // soon it ends is bench_close's to measure, beside plain Qt.
  void expectTheNormalEnd(int code, const std::string& what) {
    EXPECT_EQ(code, 0) << "after " << what;
    EXPECT_EQ(x_->programLog().find("did not end"), std::string::npos) << x_->programLog();
    EXPECT_TRUE(fs::exists(path("VHC.QVF"))) << "the program ended without closing down after " << what;
  }
  // Whether the record window `window` shows that it edits a record.
  bool editing(const std::string& window) { return x_->pixelsOfColour(kEditingRed, x_->geometry(window)) > 0; }
  // Waits until the record window `window` tells that its record is saved:
  // it no longer shows that it edits one.
  bool awaitSaved(const std::string& window) {
    return rt::testing::AwaitTrue([&] { return !editing(window); }, rt::testing::kPatience, 100ms);
  }
  // The note a field shows beside itself (rt::gui::ShowControlNote): a
  // window of the program that no window manager handles, on the note's
  // yellow. Waited for; its id is empty when none came.
  struct Note {
    std::string id;
    XSession::Geometry place;
  };
  Note awaitNote() {
    Note note;
    rt::testing::AwaitTrue(
        [&] {
          for (const std::string& popup : x_->popups()) {
            const XSession::Geometry place = x_->geometry(popup);
            if (x_->pixelsOfColour(kNoteYellow, place) > 0) note = {popup, place};
          }
          return !note.id.empty();
        },
        rt::testing::kPatience, 50ms);
    return note;
  }
  // Where `window` lies on the screen with the frame the window manager
  // draws around it.
  XSession::Geometry framed(const std::string& window) {
    const XSession::Geometry inner = x_->geometry(window);
    const std::string extents = rt::testing::RunCommand({"xprop", "-id", window, "_NET_FRAME_EXTENTS"},
                                                        {"DISPLAY=" + x_->display()}, rt::testing::kPatience)
                                    .out;
    int left = 0, right = 0, top = 0, bottom = 0;
    std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &left, &right, &top, &bottom);
    return {inner.x - left, inner.y - top, inner.width + left + right, inner.height + top + bottom};
  }
  // Clicks `note` away and looks at `window`, and at the program's windows
  // `below` it, without it: empty when the note went and each window shows
  // its plain face (its commonest colour) wherever the note lay over what
  // the screen shows of it (`window` with its frame; a window below outside
  // `window`, with its caption but not its border), so that the note
  // covered nothing and the click reached nothing; else what was wrong.
  std::string coveredByNote(const std::string& window, const Note& note, const std::vector<std::string>& below = {}) {
    if (!x_->click(note.id, note.place.width / 2, note.place.height / 2)) return "the click on the note failed";
    const auto gone = [&] {
      const std::vector<std::string> shown = x_->popups();
      return std::find(shown.begin(), shown.end(), note.id) == shown.end();
    };
    if (!rt::testing::AwaitTrue(gone, rt::testing::kPatience, 50ms)) return "the note stayed after a click on it";
    // The pointer, which the pictures show, away to the screen's empty corner.
    const XSession::Geometry at = x_->geometry(window);
    if (!x_->pointTo(window, 1279 - at.x, 1023 - at.y)) return "the pointer did not move away";
    const XSession::Geometry above = framed(window);
    const auto within = [](const XSession::Geometry& g, int x, int y) {
      return x >= g.x && x < g.x + g.width && y >= g.y && y < g.y + g.height;
    };
    std::vector<std::string> looked = below;
    looked.insert(looked.begin(), window);
    std::string wrong;
    for (const std::string& each : looked) {
      XSession::Geometry framing = framed(each);
      if (each != window) {
        const XSession::Geometry inner = x_->geometry(each);
        framing = {inner.x, framing.y, inner.width, inner.y + inner.height - framing.y};
      }
      const int left = std::max(framing.x, 0), top = std::max(framing.y, 0);
      const XSession::Geometry area{left, top, std::min(framing.x + framing.width, 1280) - left,
                                    std::min(framing.y + framing.height, 1024) - top};
      const std::vector<uint32_t> picture = x_->awaitStill(area);
      if (picture.empty()) return "the picture of window " + each + " did not hold still";
      std::map<uint32_t, long> counts;
      for (uint32_t colour : picture) ++counts[colour];
      const uint32_t face =
          std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
      long covered = 0;
      const int bottom = std::min(note.place.y + note.place.height, area.y + area.height);
      const int right = std::min(note.place.x + note.place.width, area.x + area.width);
      for (int y = std::max(note.place.y, area.y); y < bottom; ++y)
        for (int x = std::max(note.place.x, area.x); x < right; ++x)
          covered += picture[(y - area.y) * area.width + (x - area.x)] != face &&
                     (each == window || !within(above, x, y));
      if (covered != 0)
        wrong += std::to_string(covered) + " pixels of window " + each + " under the note show more than its face; ";
    }
    return wrong;
  }

  fs::path folder_;
  std::unique_ptr<XSession> x_;
};

// Whether `upper` lies above `lower` in the window manager's stack.
inline bool Above(const std::vector<std::string>& stack, const std::string& upper, const std::string& lower) {
  auto at = [&stack](const std::string& id) { return std::find(stack.begin(), stack.end(), id) - stack.begin(); };
  return at(upper) < static_cast<long>(stack.size()) && at(upper) > at(lower);
}

// Sets up `folder` to mail the data files through a stand-in of the desktop's
// mail program, `xdg-email` in folder/bin running the shell lines `standIn`,
// with `settings` added to varnholt.conf. Returns the environment that makes
// the program use them.
inline std::vector<std::string> MailThroughStandIn(const fs::path& folder, const std::string& standIn,
                                                   const std::string& settings = "") {
  const fs::path config = folder / "config" / "varnholt";
  fs::create_directories(config);
  std::ofstream(config / "varnholt.conf") << "trading_mailbox = ace@trelvik.example\n"
                                          << "copy_recipient = copy@trelvik.example\n"
                                          << settings;
  std::ofstream(config / "mail.conf") << "transport = mailclient\n";
  const fs::path bin = folder / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "xdg-email") << "#!/bin/sh\n" << standIn << "\n";
  fs::permissions(bin / "xdg-email", fs::perms::owner_all);
  return {"XDG_CONFIG_HOME=" + (folder / "config").string(), "PATH=" + bin.string() + ":" + std::getenv("PATH")};
}

}  // namespace userroad
