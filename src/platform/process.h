#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Identifier of the first running process whose executable name starts with `name`, compared in
// lower case over the first name.size() characters; 0 when there is none or `name` is empty.
// The executable name is the base name of /proc/PID/exe, or /proc/PID/comm when that is unreadable.
// Processes are walked in ascending PID order; this process itself and zombies (ended processes
// not yet reaped) are never matched.
uint32_t FindProcess(const std::string& name);

// Kills the process (SIGKILL) and waits `pause_ms` milliseconds. Id 0 returns at once without a
// pause. Failures (no such process, no right) are ignored. Ids above INT_MAX are never signalled
// (they would address a process group).
void StopProcess(uint32_t pid, int pause_ms = 1000);

// Single instance of a program: holds an exclusive flock on a lock file named after the program in
// $XDG_RUNTIME_DIR (else /tmp) for as long as the object lives.
class SingleInstance {
 public:
  explicit SingleInstance(const std::string& program_name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this object holds the lock; false when another holder has it (also another object in
  // this process) or no lock file could be opened in either folder.
  bool acquired() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform
