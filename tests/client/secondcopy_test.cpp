// A second copy of the program started while the first runs: it raises the
// first and ends at once, before it makes a window or touches a table.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SecondCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("secondcopy-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const char* dir : {"first", "second", "run"}) fs::create_directories(root_ / dir);
    ::chmod((root_ / "run").c_str(), 0700);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Starts the program in folder `dir` with this test's own runtime folder.
  pid_t start(const char* dir) {
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + (root_ / "run").string(),
                                    "HOME=" + root_.string()};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VARNHOLT_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, (root_ / dir).c_str());
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  // Waits up to `limit` for `pid` to end; its exit code, or -1 when it did not end.
  static int waitFor(pid_t pid, std::chrono::milliseconds limit) {
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
  bool appears(const fs::path& file, std::chrono::milliseconds limit) {
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
      if (fs::exists(file)) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  fs::path root_;
};

TEST_F(SecondCopy, EndsAtOnceAndLeavesItsFolderUntouched) {
  pid_t first = start("first");
  ASSERT_TRUE(appears(root_ / "first" / "CLIENTS.dbf", 20s)) << "the first copy got going";
  pid_t second = start("second");
  EXPECT_EQ(waitFor(second, 20s), 0);
  EXPECT_TRUE(fs::is_empty(root_ / "second")) << "no table, no notes, no VHC.QVF";
  EXPECT_EQ(waitFor(first, 0ms), -1) << "the first copy runs on";
  kill(first, SIGKILL);
  waitFor(first, 5s);
}

}  // namespace
