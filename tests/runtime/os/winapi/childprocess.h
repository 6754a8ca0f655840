#pragma once
// A child process for tests that need a peer or a second copy: started
// directly (no shell) with pipes on its standard input and output.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = fdopen(out[0], "r");
  }
  ~ChildProcess() {
    closeInput();
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGTERM);
      wait();
    }
    if (output_) fclose(output_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }

  // The next line of the child's output without its line end; "" at the end.
  std::string readLine() {
    std::string line;
    for (int c; output_ && (c = fgetc(output_)) != EOF && c != '\n';) line += static_cast<char>(c);
    return line;
  }

  // Closing the child's input is how the peers here are told to stop.
  void closeInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

  // Waits for the child to end; its exit code, or -1 when it did not exit normally.
  int wait() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
  bool waited_ = false;
};

// A fresh folder under the system's temporary folder, removed by the caller.
inline std::string MakeTempFolder() {
  char pattern[] = "/tmp/vhtestXXXXXX";
  return mkdtemp(pattern) ? pattern : "";
}

}  // namespace testing_support
