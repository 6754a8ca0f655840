#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace rt::testing {

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "rt_os_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Absolute path of `relative` inside the folder.
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  void makeFile(const std::string& relative, const std::string& bytes = "") const {
    std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
    std::ofstream(path(relative), std::ios::binary) << bytes;
  }
  void makeFolder(const std::string& relative) const {
    std::filesystem::create_directories(path(relative));
  }
  std::string contents(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& relative) const {
    return std::filesystem::exists(path(relative));
  }
  // Number of entries in the folder `relative`, hidden ones included.
  int entryCount(const std::string& relative = "") const {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(path(relative))) ++n;
    return n;
  }
  // Sets the last-write time to a local date and time.
  void setLocalTime(const std::string& relative, int y, int mo, int d, int h, int mi, int s) const {
    std::tm local{};
    local.tm_year = y - 1900;
    local.tm_mon = mo - 1;
    local.tm_mday = d;
    local.tm_hour = h;
    local.tm_min = mi;
    local.tm_sec = s;
    local.tm_isdst = -1;
    struct timeval times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    ASSERT_EQ(utimes(path(relative).c_str(), times), 0);
  }

  std::string root_;
};

}  // namespace rt::testing
