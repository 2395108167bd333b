#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "toolkit/progress.h"

namespace toolkit_test {

// A progress that reports its first call through a pipe and then waits to be killed, so a test can
// kill a child process half-way through an operation.
class HangingProgress : public toolkit::Progress {
 public:
  explicit HangingProgress(int signal_fd) : fd_(signal_fd) {}
  void Stage(const std::string&, int64_t) override {}
  bool Advance(int64_t) override {
    const char byte = 1;
    if (write(fd_, &byte, 1) < 0) _exit(3);
    for (;;) pause();
  }

 private:
  int fd_;
};

// Runs `work` in a child process (given the write end of a pipe) and kills it with SIGKILL as soon
// as it writes to the pipe. True when the child was killed half-way (and not ended on its own).
inline bool KillHalfWay(const std::function<void(int)>& work) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    work(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  char byte = 0;
  const bool reached = read(fds[0], &byte, 1) == 1;
  close(fds[0]);
  if (reached) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return reached && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace toolkit_test
