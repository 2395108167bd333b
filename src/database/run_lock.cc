/*
 * Takes a lock on the pharmacy data for the length of a run. The embedded store uses a lock file
 * in the database folder, and a server uses a session lock on the main connection. Each attempt
 * returns its state: held (with the lock object for a file lock), busy, or failed with a message.
 */
#include "database/run_lock.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "db/session_lock.h"
#include "platform/file_lock.h"

namespace database {

namespace {

// Holds the file lock for as long as the RunLock lives; destroying it destroys the FileLock.
class FileRunLock : public RunLock {
 public:
  explicit FileRunLock(std::unique_ptr<platform::FileLock> lock) : lock_(std::move(lock)) {}

 private:
  std::unique_ptr<platform::FileLock> lock_;
};

bool IsFolder(const std::string& host_path) {
  struct stat st {};
  return !host_path.empty() && stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

RunLockAttempt LockEmbeddedData(const config::Paths& paths, const platform::DriveMap& drives) {
  RunLockAttempt attempt;
  const std::string folder = drives.ToHost(paths.database_folder);
  // A missing database folder counts as held but carries no lock object.
  if (!IsFolder(folder)) {
    attempt.state = RunLockAttempt::State::kHeld;
    return attempt;
  }
  auto lock = std::make_unique<platform::FileLock>(folder + "/" + kRunLockFile);
  switch (lock->state()) {
    case platform::FileLock::State::kHeld:
      attempt.state = RunLockAttempt::State::kHeld;
      attempt.lock = std::make_unique<FileRunLock>(std::move(lock));
      break;
    case platform::FileLock::State::kBusy:
      attempt.state = RunLockAttempt::State::kBusy;
      break;
    case platform::FileLock::State::kFailed:
      // The message gives the folder as its Windows path, not the host path that was locked.
      attempt.failure = "잠금 파일을 만들 수 없습니다: " + paths.database_folder + "\\" +
                        kRunLockFile + " (" + std::strerror(lock->error()) + ")";
      break;
  }
  return attempt;
}

RunLockAttempt LockServerData(db::Database& connection) {
  RunLockAttempt attempt;
  bool acquired = false;
  db::Status status = db::TrySessionLock(connection, kRunLockName, &acquired);
  if (!status.ok()) {
    attempt.failure = "서버 잠금을 걸 수 없습니다: " + status.description();
  } else {
    // A successful call that did not get the lock means another session holds it: busy.
    attempt.state = acquired ? RunLockAttempt::State::kHeld : RunLockAttempt::State::kBusy;
  }
  return attempt;
}

}  // namespace database
