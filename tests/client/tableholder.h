#pragma once
// Another process that holds a table until it is destroyed: "shared",
// "excl", "lock" (shared, record 1 locked), "flock" (shared, the whole
// table locked) or "guard" (its records' guards, as a copy stopped in the
// middle of a write); or a text file's append byte ("append", as a copy
// stopped in an append). Built from tests/library/data/table_holder.cpp.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace client::testing {

struct Holder {
  pid_t pid = 0;
  FILE* input = nullptr;
  explicit Holder(const std::string& table, const std::string& mode = "shared") {
    int toChild[2], fromChild[2];
    EXPECT_EQ(pipe(toChild), 0);
    EXPECT_EQ(pipe(fromChild), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::vector<std::string> args = {VARNHOLT_TABLE_HOLDER, table, mode};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    input = fdopen(toChild[1], "w");
    char ready[16] = {};
    FILE* output = fdopen(fromChild[0], "r");
    EXPECT_NE(fgets(ready, sizeof ready, output), nullptr);
    EXPECT_STREQ(ready, "ready\n");
    fclose(output);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  ~Holder() {
    fclose(input);
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

}  // namespace client::testing
