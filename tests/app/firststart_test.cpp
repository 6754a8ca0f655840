// A start in the home folder, as a desktop menu starts the program: without
// --data or data_folder, and with no tables in home, it asks once for the
// data folder (a new folder under the documents offered), keeps the answer
// and goes on there; Cancel ends it without making anything.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/support/xsession.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using rt::testing::XSession;

constexpr char kQuestion[] = "^Varnholt data folder$";
constexpr char kMainWindow[] = "^Kestrine Interface";

class FirstStart : public ::testing::Test {
 protected:
  void SetUp() override {
    x_ = std::make_unique<XSession>(VARNHOLT_BUILD_DIR);
    ASSERT_EQ(x_->error(), "");
    home_ = x_->home();
    before_ = listing();
  }
  void TearDown() override {
    if (HasFailure()) {
      x_->screenshot(picture("failed"));
      std::cerr << "What the desktop and the program wrote:\n" << x_->logs() << "\n";
    }
  }
  std::string picture(const std::string& step) const {
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + step + ".png";
  }
  // Starts the program in the home folder; the question's window.
  std::string startInHome() {
    EXPECT_TRUE(x_->start(VARNHOLT_PROGRAM, home_.string(), {"XDG_CONFIG_HOME="}));
    const std::string question = x_->awaitWindow(kQuestion);
    EXPECT_NE(question, "") << "the data folder was not asked for";
    EXPECT_TRUE(x_->awaitActive(question));
    return question;
  }
  // The files and folders in home that the session itself does not keep.
  std::string listing() const {
    std::string list;
    for (const auto& entry : fs::recursive_directory_iterator(home_)) {
      const std::string relative = fs::relative(entry.path(), home_).string();
      if (relative.starts_with("run") || relative.starts_with("cache") || relative.starts_with("Xvfb") ||
          relative.ends_with(".log") || relative.starts_with(".config/openbox") || relative.starts_with(".cache"))
        continue;
      list += relative + "\n";
    }
    return list;
  }

  std::unique_ptr<XSession> x_;
  fs::path home_;
  std::string before_;
};

TEST_F(FirstStart, TheOfferedFolderIsMadeKeptAndHoldsTheTables) {
  startInHome();
  EXPECT_NE(x_->screenshot(picture("question")), "");
  ASSERT_TRUE(x_->keys({"Return"}));
  ASSERT_NE(x_->awaitWindow(kMainWindow), "") << "the main window did not come";
  const fs::path data = home_ / "Documents" / "Varnholt";
  std::ifstream conf(home_ / ".config" / "varnholt" / "varnholt.conf");
  const std::string settings{std::istreambuf_iterator<char>(conf), {}};
  EXPECT_EQ(settings, "data_folder = " + data.string() + "\n");
  for (auto until = std::chrono::steady_clock::now() + rt::testing::kPatience;
       !fs::exists(data / "CLIENTS.dbf") && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(fs::exists(data / "CLIENTS.dbf"));
  EXPECT_FALSE(fs::exists(home_ / "CLIENTS.dbf"));
  EXPECT_FALSE(fs::exists(home_ / "VHC.QVF"));
}

TEST_F(FirstStart, CancelEndsTheProgramAndMakesNothing) {
  startInHome();
  ASSERT_TRUE(x_->keys({"Escape"}));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0);
  EXPECT_EQ(listing(), before_);
}

}  // namespace
