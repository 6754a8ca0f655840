#pragma once
// A fresh data folder for one test: made in the temporary folder, the
// current folder and cDatapath while the test runs, removed after it. The
// user's answers are scripted: every box is recorded and answered with
// `answer` (1 = the first option). A "Yes" to opening a CSV file reaches a
// stand-in for the desktop's opener (xdg-open in a folder beside it, first
// on PATH), which takes the file and does nothing: no test starts a real
// program. A wait for a table another copy holds shows no wait window (a
// test without an application object could not show one; useWaitWindow()
// brings it back) and is bounded: one that outlasts the tests' patience
// fails the test by an exception rather than going on for ever.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/data/sharedtables.h"
#include "library/util/prompts.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/core/memvar.h"
#include "runtime/table/tablefunctions.h"
#include "tests/support/await.h"

namespace client::testing {

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("client-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    bin_ = dir_.string() + "-bin";
    std::filesystem::create_directories(bin_);
    std::ofstream(bin_ / "xdg-open") << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(bin_ / "xdg-open", std::filesystem::perms::owner_all);
    previousPath_ = ::getenv("PATH") ? ::getenv("PATH") : "";
    ::setenv("PATH", (bin_.string() + ":" + previousPath_).c_str(), 1);
    rt::DeclarePublic("cDatapath");
    rt::MemvarPut("cDatapath", rt::Value(folder()));
    previousPrompts_ = util::SetPrompts(
        {[this](const std::vector<std::string>& lines, const std::vector<std::string>& answers) {
           boxes.push_back(lines);
           options.push_back(answers);
           return answer;
         },
         [](const std::string&) { return std::string(); }, [](const std::string&) { return false; }});
    // Refused opens answer false, as the program's error handler makes them.
    previousBlock_ = rt::ErrorBlock(rt::Value(rt::NewBlock([](rt::ValueList&) { return rt::Value(false); })));
    previousWaits_ = data::SetWaitServices(BoundedWaits(data::CurrentWaitServices(), false));
  }
  void TearDown() override {
    data::SetWaitServices(previousWaits_);
    rt::DbCloseAll();
    rt::ErrorBlock(previousBlock_);
    util::SetPrompts(previousPrompts_);
    std::filesystem::current_path(saved_);
    ::setenv("PATH", previousPath_.c_str(), 1);
    std::filesystem::remove_all(bin_);
    if (claimsPrivate_)
      previousRuntimeDir_ ? ::setenv("XDG_RUNTIME_DIR", previousRuntimeDir_->c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir_);
  }
  // Keeps the program's single-instance claims in the data folder, so that a
  // copy started elsewhere on this machine cannot end the one under test.
  void privateInstanceClaims() {
    std::filesystem::create_directory(dir_ / "run");
    std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
    claimsPrivate_ = true;
    if (const char* previous = ::getenv("XDG_RUNTIME_DIR")) previousRuntimeDir_ = previous;
    ::setenv("XDG_RUNTIME_DIR", path("run").c_str(), 1);
  }
  // Gives the test's folders (and all they hold) to `uid`: a child that
  // runs as that user can then remove them itself, in TearDown.
  void giveFoldersTo(uid_t uid, gid_t gid) {
    for (const std::filesystem::path& top : {dir_, bin_}) {
      (void)!::lchown(top.c_str(), uid, gid);
      for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
        (void)!::lchown(entry.path().c_str(), uid, gid);
    }
  }
  // Table waits show the program's wait window again, still bounded.
  void useWaitWindow() { data::SetWaitServices(BoundedWaits(previousWaits_, true)); }
  // The folder with a final separator, as cDatapath holds it.
  std::string folder() const { return dir_.string() + "/"; }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  // The first line of every box shown so far.
  std::vector<std::string> firstLines() const {
    std::vector<std::string> lines;
    for (const auto& box : boxes) lines.push_back(box.empty() ? "" : box.front());
    return lines;
  }

  std::vector<std::vector<std::string>> boxes;
  std::vector<std::vector<std::string>> options;  // each box's options, as the program gave them
  int answer = 1;

 private:
  std::filesystem::path saved_, dir_;
  std::filesystem::path bin_;  // the stand-in opener
  std::string previousPath_;
  util::Prompts previousPrompts_;
  // The program's table waits bounded by the tests' patience, counted from
  // the start of each wait (WaitFor clears the window as it starts); with
  // `window` false the wait window's text goes nowhere.
  static data::WaitServices BoundedWaits(const data::WaitServices& program, bool window) {
    auto started = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    data::WaitServices waits = program;
    waits.tick = [tick = program.tick, started](double seconds) {
      if (std::chrono::steady_clock::now() - *started > rt::testing::kPatience)
        throw std::runtime_error("a wait for a table outlasted the tests' patience");
      return tick(seconds);
    };
    waits.clearWindow = [clear = program.clearWindow, started, window] {
      *started = std::chrono::steady_clock::now();
      if (window) clear();
    };
    if (!window) waits.showWindow = [](const std::string&, int) {};
    return waits;
  }

  rt::Value previousBlock_;
  data::WaitServices previousWaits_;
  bool claimsPrivate_ = false;
  std::optional<std::string> previousRuntimeDir_;
};

}  // namespace client::testing
