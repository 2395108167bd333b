/*
 * Runs the body in a forked child, then polls it every 20 ms. If the deadline passes first, it
 * kills and reaps the child and reports false; otherwise the result is the child's exit status.
 */
#include "support/ends_within.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace testing_support {

bool EndsWithin(int seconds, const std::function<bool()>& body) {
  pid_t child = fork();
  // _exit skips exit handlers and static destructors, so the forked copy of the test process ends
  // without running them a second time; true becomes exit status 0, false becomes 1.
  if (child == 0) _exit(body() ? 0 : 1);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testing_support
