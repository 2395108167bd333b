/*
 * Runs an external program with stdin on /dev/null and both stdout and stderr written into one
 * pipe. The parent polls the pipe every 200 ms and asks keep_going before each wait. When
 * keep_going says stop, it sends SIGTERM once. Only the tail of the output is kept. Once the pipe
 * reaches end of file, the parent reaps the child and turns a stop, a nonzero exit or a signal
 * into an error status.
 */
#include "toolkit/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "toolkit/progress.h"

extern char** environ;

namespace toolkit {

namespace {

constexpr size_t kOutputKept = 4000;

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The name keeps its '=', so an extra "PATH=/x" replaces an inherited PATH but not PATHX. An
    // inherited entry with no '=' gets an empty name and is dropped whenever any extra is given.
    const std::string name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& e : extra) replaced = replaced || e.rfind(name, 0) == 0;
    if (!replaced) merged.push_back(text);
  }
  merged.insert(merged.end(), extra.begin(), extra.end());
  return merged;
}

// The pointers point into `texts`, which must stay alive and unchanged while the array is in use.
// A trailing null ends the list, as exec expects.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

db::Status RunProgram(const std::vector<std::string>& args,
                      const std::vector<std::string>& environment,
                      const std::function<bool()>& keep_going) {
  const std::string program = args.empty() ? "" : args[0];
  int pipe_fds[2];
  // O_CLOEXEC keeps both pipe ends out of the program. Only the copies placed on its descriptors 1
  // and 2 stay open there.
  if (args.empty() || pipe2(pipe_fds, O_CLOEXEC) != 0) {
    return db::Status::Error(errno, "cannot start " + program, program);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  std::vector<std::string> argv_texts = args;
  std::vector<std::string> env_texts = MergedEnvironment(environment);
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(env_texts);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end is closed so that read returns 0 once the program, and anything it
  // started, close their output.
  close(pipe_fds[1]);
  if (rc != 0) {
    close(pipe_fds[0]);
    return db::Status::Error(rc, "cannot start " + program + ": " + std::strerror(rc), program);
  }
  std::string output;
  bool stopped = false;
  pollfd fd{pipe_fds[0], POLLIN, 0};
  for (;;) {
    if (!stopped && keep_going && !keep_going()) {
      stopped = true;
      kill(pid, SIGTERM);
    }
    if (poll(&fd, 1, 200) < 0 && errno != EINTR) break;
    if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buffer[4096];
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    // A return of 0 is end of file, after which the loop ends and the child is reaped.
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
    // For example, at 4100 bytes the oldest 100 are erased.
    if (output.size() > kOutputKept) output.erase(0, output.size() - kOutputKept);
  }
  close(pipe_fds[0]);
  const int status = Wait(pid);
  // A stop takes precedence over any exit status the program gave.
  if (stopped) return db::Status::Error(kStopped, program + ": stopped", program);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return db::Status::Ok();
  // A child killed by a signal reports 128 plus the signal number, for example 143 for SIGTERM.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return db::Status::Error(code, program + " failed (" + std::to_string(code) + "): " + output,
                           program);
}

}  // namespace toolkit
