#pragma once
// The program as a user meets it on a real X desktop: started as its own
// process under Xvfb with openbox, driven only by X key presses, typing and
// clicks, its tables read back by another DBF reader. Screenshots of each
// step go to the build folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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
constexpr char kClientWindow[] = "Client Data Edit";
constexpr char kStockWindow[] = "Stock/ACE/Catch Data Edit for";

// Where the main window's buttons lie, in its pixels from its top-left corner.
struct Spot {
  int x, y;
};
constexpr Spot kSetupFin{140, 43};
constexpr Spot kEnterFigures{140, 104};
constexpr Spot kEmptyPart{1100, 300};  // right of the buttons and of any box centred on the screen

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
      std::cerr << "The program wrote:\n" << x_->programLog() << "\n";
    }
    x_.reset();
    fs::remove_all(folder_);
  }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  std::string picture(const std::string& step) const {
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + step + ".png";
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
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(100ms))
      if ((read = ReadWithDbfread(path(table), fields)) == expected) break;
    return read;
  }

  fs::path folder_;
  std::unique_ptr<XSession> x_;
};

// Whether `upper` lies above `lower` in the window manager's stack.
inline bool Above(const std::vector<std::string>& stack, const std::string& upper, const std::string& lower) {
  auto at = [&stack](const std::string& id) { return std::find(stack.begin(), stack.end(), id) - stack.begin(); };
  return at(upper) < static_cast<long>(stack.size()) && at(upper) > at(lower);
}

}  // namespace userroad
