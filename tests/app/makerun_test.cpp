// `make run` on a built tree goes straight to the build's own check: the
// package check runs only when the package list is newer than its last run,
// the CMake configure only after that or when the runtime's headers are not
// the ones it found, and the sample reference script only while the data
// folder has no STOCKS.DBF. Read from `make -n` on build folders of the
// test's own, so nothing is built or installed; and the build's own check
// of the real build folder re-checks no globbed folders.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/xsession.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The runtime's headers as the Makefile lists them after a configure.
std::string RuntimeHeaders() {
  std::vector<std::string> headers;
  const fs::path source(VARNHOLT_SOURCE_DIR);
  for (const auto& entry : fs::recursive_directory_iterator(source / "runtime"))
    if (entry.path().extension() == ".h") headers.push_back(fs::relative(entry.path(), source).string());
  std::sort(headers.begin(), headers.end());
  std::string list;
  for (const std::string& header : headers) list += header + "\n";
  return list;
}

TEST(MakeRun, ChecksPackagesAndConfiguresOnlyWhenSomethingChanged) {
  const fs::path build = fs::temp_directory_path() / ("makerun-" + std::to_string(::getpid()));
  // Times from the package list's own, so that they hold however new the checkout is.
  const auto listed = fs::last_write_time(fs::path(VARNHOLT_SOURCE_DIR) / "tools" / "debian-packages.txt");
  const std::string headers = RuntimeHeaders();
  struct Case {
    const char* what;
    bool depsDone, configured;
    fs::file_time_type depsTime;  // when the package check last ran
    std::string configuredHeaders;  // the runtime headers the last configure found
    bool stocks;                     // the data folder has its STOCKS.DBF
    bool checks, configures, samples;
  };
  const Case cases[] = {
      {"a built tree", true, true, listed + 1min, headers, true, false, false, false},
      {"a built tree, no stocks yet", true, true, listed + 1min, headers, false, false, false, true},
      {"a fresh tree", false, false, listed, "", false, true, true, true},
      {"checked, never configured", true, false, listed + 1min, "", true, false, true, false},
      {"the package list changed", true, true, listed - 1min, headers, true, true, true, false},
      {"a runtime header added", true, true, listed + 1min, headers.substr(headers.find('\n') + 1), true, false,
       true, false},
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
      std::ofstream(build / ".runtime-headers") << c.configuredHeaders;
    }
    fs::create_directories(build / "data");
    if (c.stocks) std::ofstream(build / "data" / "Stocks.dbf") << "";
    const auto plan =
        rt::testing::RunCommand({"make", "-n", "-C", VARNHOLT_SOURCE_DIR, "BUILD=" + build.string(), "run"}, {}, 30s);
    EXPECT_EQ(plan.exitCode, 0) << c.what;
    EXPECT_EQ(plan.out.find("tools/deps.sh") != std::string::npos, c.checks) << c.what << "\n" << plan.out;
    EXPECT_EQ(plan.out.find("cmake -S") != std::string::npos, c.configures) << c.what << "\n" << plan.out;
    EXPECT_EQ(plan.out.find("sample-reference.sh") != std::string::npos, c.samples) << c.what << "\n" << plan.out;
    EXPECT_NE(plan.out.find("--target varnholt"), std::string::npos) << c.what;
    EXPECT_NE(plan.out.find("/app/varnholt --data " + build.string() + "/data"), std::string::npos) << plan.out;
  }
  fs::remove_all(build);
}

TEST(MakeRun, TheBuildsOwnCheckReChecksNoGlobbedFolders) {
  const auto plan = rt::testing::RunCommand({"ninja", "-C", VARNHOLT_BUILD_DIR, "-n", "varnholt"}, {}, 60s);
  EXPECT_EQ(plan.exitCode, 0) << plan.out;
  EXPECT_EQ(plan.out.find("globbed"), std::string::npos) << plan.out;
  EXPECT_EQ(plan.out.find("Re-running CMake"), std::string::npos) << plan.out;
}

}  // namespace
