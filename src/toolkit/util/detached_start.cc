/*
 * Starts a program without waiting for it, by forking twice. The child starts a new session, forks
 * the grandchild that execs the program, and exits at once, so the caller reaps only that
 * short-lived child. The program is looked up in PATH, and argv is built before the first fork.
 */
#include "toolkit/util/detached_start.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace util {

namespace {

std::string FindInPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= gives a trailing colon one last empty folder, which means the current directory: with
  // PATH "/bin:" the search tries "/bin/x", then "./x".
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

}  // namespace

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
  const std::string executable = FindInPath(program);
  if (executable.empty() || access(executable.c_str(), X_OK) != 0) return false;
  // Everything the children use is prepared here: between fork and exec only async-signal-safe
  // calls are allowed in a threaded program.
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    setsid();
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      execve(executable.c_str(), argv.data(), environ);
      _exit(127);
    }
    // The child's exit code tells only whether the second fork worked. A failed exec in the
    // grandchild (code 127) never reaches the caller.
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  // The wait is retried when a signal interrupts it, so the child is still reaped.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace util
