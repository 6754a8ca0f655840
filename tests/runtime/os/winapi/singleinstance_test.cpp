// Single instance across processes: copies of instance_probe started by the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "tests/runtime/os/winapi/childprocess.h"

namespace {

using testing_support::ChildProcess;

class SingleInstanceTest : public ::testing::Test {
 protected:
  // A new runtime folder for each test keeps its copies from meeting those of another test or of a
  // running program.
  void SetUp() override {
    folder_ = testing_support::MakeTempFolder();
    ASSERT_FALSE(folder_.empty());
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);  // the children inherit it
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  static std::unique_ptr<ChildProcess> Start(const std::string& title) {
    return std::make_unique<ChildProcess>(std::vector<std::string>{VH_INSTANCE_PROBE, title});
  }

  std::string folder_;
};

TEST_F(SingleInstanceTest, SecondCopyRaisesTheFirstAndEnds) {
  auto first = Start("Varnholt Agent v1.76");
  // The probe prints "first" only after its window exists, so waiting for the line makes sure the
  // second copy can find it.
  ASSERT_EQ(first->readLine(), "first");

  auto second = Start("Varnholt Agent v1.76");
  EXPECT_EQ(second->readLine(), "second");
  EXPECT_EQ(second->wait(), 3);
  // The first copy carried out each request before the second one ended.
  EXPECT_EQ(first->readLine(), "foreground");
  EXPECT_EQ(first->readLine(), "show 1");
  EXPECT_EQ(first->readLine(), "top");

  auto otherTitle = Start("Another window");
  EXPECT_EQ(otherTitle->readLine(), "first");

  // End of input stops the probe's loop. The wait must come before the next start, or the new copy
  // could still find the old one.
  first->closeInput();
  EXPECT_EQ(first->wait(), 0);
  auto afterwards = Start("Varnholt Agent v1.76");
  EXPECT_EQ(afterwards->readLine(), "first") << "the title is free once its copy has ended";
}

TEST_F(SingleInstanceTest, CopiesStartedTogetherLeaveOneRunning) {
  std::vector<std::unique_ptr<ChildProcess>> copies;
  // None of the copies is waited for here, so they race to be the first.
  for (int i = 0; i < 4; ++i) copies.push_back(Start("Varnholt Agent v1.76"));
  int running = 0;
  // The winner keeps running while its input is open, and the vector holds that open to the end of
  // the test. No later copy can therefore find the title free again.
  for (auto& copy : copies) {
    const std::string line = copy->readLine();
    if (line == "first") {
      ++running;
    } else {
      EXPECT_EQ(line, "second");
      EXPECT_EQ(copy->wait(), 3);
    }
  }
  EXPECT_EQ(running, 1);
}

}  // namespace
