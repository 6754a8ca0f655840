// `make run` on a built tree goes straight to the build's own check: the
// package check runs only when the package list is newer than its last run,
// the CMake configure only after that. Read from `make -n` on build folders
// of the test's own, so nothing is built or installed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/xsession.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(MakeRun, ChecksPackagesAndConfiguresOnlyWhenSomethingChanged) {
  const fs::path build = fs::temp_directory_path() / ("makerun-" + std::to_string(::getpid()));
  // Times from the package list's own, so that they hold however new the checkout is.
  const auto listed = fs::last_write_time(fs::path(VARNHOLT_SOURCE_DIR) / "tools" / "debian-packages.txt");
  struct Case {
    const char* what;
    bool depsDone, configured;
    fs::file_time_type depsTime;  // when the package check last ran
    bool checks, configures;
  };
  const Case cases[] = {
      {"a built tree", true, true, listed + 1min, false, false},
      {"a fresh tree", false, false, listed, true, true},
      {"checked, never configured", true, false, listed + 1min, false, true},
      {"the package list changed", true, true, listed - 1min, true, true},
  };
  for (const Case& c : cases) {
    fs::remove_all(build);
    fs::create_directories(build);
    if (c.depsDone) {
      std::ofstream(build / ".deps-done") << "";
      fs::last_write_time(build / ".deps-done", c.depsTime);
    }
    if (c.configured) {
      std::ofstream(build / ".configured") << "";
      fs::last_write_time(build / ".configured", listed + 2min);
    }
    const auto plan =
        rt::testing::RunCommand({"make", "-n", "-C", VARNHOLT_SOURCE_DIR, "BUILD=" + build.string(), "run"}, {}, 30s);
    EXPECT_EQ(plan.exitCode, 0) << c.what;
    EXPECT_EQ(plan.out.find("tools/deps.sh") != std::string::npos, c.checks) << c.what << "\n" << plan.out;
    EXPECT_EQ(plan.out.find("cmake -S") != std::string::npos, c.configures) << c.what << "\n" << plan.out;
    EXPECT_NE(plan.out.find("--target varnholt"), std::string::npos) << c.what;
    EXPECT_NE(plan.out.find("/app/varnholt --data " + build.string() + "/data"), std::string::npos) << plan.out;
  }
  fs::remove_all(build);
}

}  // namespace
