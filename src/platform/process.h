#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_lock.h"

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

// Single instance of a program for one account: an exclusive lock on a lock file named after the
// program in $XDG_RUNTIME_DIR (the account's own folder), else in /tmp under a name that carries
// the account's user id, held for as long as the object lives. Only a lock that another holder has
// means another instance; a lock file that cannot be made or opened (a folder without rights, a
// file of another account) is a failure that says nothing about other instances.
class SingleInstance {
 public:
  explicit SingleInstance(const std::string& program_name);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this object holds the lock.
  bool acquired() const { return lock_ && lock_->held(); }
  // True when another holder has the lock (also another object in this process).
  bool another_instance() const { return lock_ && lock_->state() == FileLock::State::kBusy; }

 private:
  std::unique_ptr<FileLock> lock_;  // the last lock tried
};

}  // namespace platform
