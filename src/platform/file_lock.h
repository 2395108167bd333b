#pragma once

#include <string>

namespace platform {

// An exclusive, non-blocking flock on one file, created when missing, held for as long as the
// object lives. The three outcomes are kept apart: only a lock that another holder has (kBusy)
// means that someone else runs; a file that cannot be made or opened is a failure of its own.
// The holder removes the file when it lets go, so that no lock file stays behind.
class FileLock {
 public:
  enum class State { kHeld, kBusy, kFailed };

  // `own_file_only`: a lock file that belongs to another account is not used (kFailed, EPERM), so
  // that no other account can take or block this one's lock.
  explicit FileLock(const std::string& host_path, bool own_file_only = false);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  State state() const { return state_; }
  bool held() const { return state_ == State::kHeld; }
  int error() const { return error_; }  // the errno of a failure, 0 otherwise
  const std::string& path() const { return path_; }

 private:
  // One attempt: held, busy, a failure (error_ set), or none of these when the file was removed
  // under the attempt.
  void TryOnce(bool own_file_only);

  std::string path_;
  int fd_ = -1;
  State state_ = State::kFailed;
  int error_ = 0;
};

}  // namespace platform
