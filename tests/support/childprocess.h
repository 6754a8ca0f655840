#pragma once
// A test's body run in a child process, for faults that end the process
// (a kill at an injected write, an exit in the middle of a commit).

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace rt::testing {

// Runs `body` in a child process that exits with 0 after it; the child's
// exit code, or -1 when a signal ended it.
inline int ExitCodeInChild(const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace rt::testing
