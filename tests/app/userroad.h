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
#include <filesystem>
#include <fstream>
#include <iostream>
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
