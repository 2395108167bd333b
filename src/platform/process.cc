#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/text.h"

namespace platform {

namespace {

std::vector<pid_t> RunningPids() {
  std::vector<pid_t> pids;
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return pids;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (*name == '\0' || std::string(name).find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    long pid = std::strtol(name, nullptr, 10);
    if (pid > 0 && pid <= INT_MAX) pids.push_back(static_cast<pid_t>(pid));
  }
  closedir(dir);
  std::sort(pids.begin(), pids.end());
  return pids;
}

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A zombie has ended already; only its entry waits for its parent.
bool IsZombie(pid_t pid) {
  std::string stat = ReadFirstLine("/proc/" + std::to_string(pid) + "/stat");
  std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

// Base name of the process's executable; its short command name when the link is unreadable.
std::string ExecutableName(pid_t pid) {
  const std::string base = "/proc/" + std::to_string(pid);
  char target[PATH_MAX];
  ssize_t n = readlink((base + "/exe").c_str(), target, sizeof(target));
  if (n <= 0) return ReadFirstLine(base + "/comm");
  std::string path(target, static_cast<std::size_t>(n));
  const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.ends_with(deleted)) {
    path.resize(path.size() - deleted.size());
  }
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

uint32_t FindProcess(const std::string& name) {
  if (name.empty()) return 0;
  const std::string wanted = AsciiLower(name);
  const pid_t self = getpid();
  for (pid_t pid : RunningPids()) {
    if (pid == self) continue;
    std::string exe = ExecutableName(pid);
    if (exe.size() < wanted.size() || AsciiLower(exe.substr(0, wanted.size())) != wanted) continue;
    if (IsZombie(pid)) continue;
    return static_cast<uint32_t>(pid);
  }
  return 0;
}

void StopProcess(uint32_t pid, int pause_ms) {
  if (pid == 0) return;
  // An id above INT_MAX would turn negative and address a process group.
  if (pid <= static_cast<uint32_t>(INT_MAX)) kill(static_cast<pid_t>(pid), SIGKILL);
  if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
}

SingleInstance::SingleInstance(const std::string& program_name) {
  std::string file_name = program_name;
  std::replace(file_name.begin(), file_name.end(), '/', '_');
  std::vector<std::string> candidates;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') candidates.push_back(runtime + ("/" + file_name));
  // /tmp is shared by every account: the user id in the name keeps each account's lock its own.
  candidates.push_back("/tmp/" + file_name + "-" + std::to_string(geteuid()));
  for (const std::string& candidate : candidates) {
    lock_ = std::make_unique<FileLock>(candidate + ".lock", /*own_file_only=*/true);
    if (lock_->state() != FileLock::State::kFailed) return;
  }
}

}  // namespace platform
