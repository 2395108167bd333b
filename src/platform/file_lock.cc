#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// True when `path` still names the file open at `fd` (a holder that let go may have removed it,
// and a new holder may have made another in its place).
bool SameFile(int fd, const std::string& path) {
  struct stat open_file {};
  struct stat named {};
  return fstat(fd, &open_file) == 0 && lstat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace

FileLock::FileLock(const std::string& host_path, bool own_file_only) : path_(host_path) {
  if (host_path.empty()) {
    error_ = ENOENT;
    return;
  }
  // A lock taken on a file that its last holder removed meanwhile is no lock: try again on the
  // file the name holds now.
  for (int attempt = 0; attempt < 100 && state_ == State::kFailed && error_ == 0; ++attempt) {
    TryOnce(own_file_only);
  }
  if (state_ == State::kFailed && error_ == 0) error_ = EAGAIN;
}

void FileLock::TryOnce(bool own_file_only) {
  // Read-only is enough for flock, so a lock file made by another account of a shared folder can
  // be locked by every account that can read it. O_NOFOLLOW: a planted link is not followed.
  int fd = open(path_.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error_ = errno;
    return;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (own_file_only && st.st_uid != geteuid())) {
    error_ = S_ISREG(st.st_mode) ? EPERM : EINVAL;
    close(fd);
    return;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) {
      state_ = State::kBusy;
    } else {
      error_ = error;
    }
    return;
  }
  if (!SameFile(fd, path_)) {
    close(fd);
    return;
  }
  fd_ = fd;
  state_ = State::kHeld;
}

FileLock::~FileLock() {
  if (fd_ < 0) return;
  // Removed while still held, so that no one locks it between; one who opened it before finds it
  // gone after taking it and tries again. A folder that does not let the file go keeps it.
  if (SameFile(fd_, path_)) unlink(path_.c_str());
  close(fd_);
}

}  // namespace platform
