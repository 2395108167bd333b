#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

FileLock::FileLock(const std::string& host_path, bool own_file_only) : path_(host_path) {
  if (host_path.empty()) {
    error_ = ENOENT;
    return;
  }
  // Read-only is enough for flock, so a lock file made by another account of a shared folder can
  // be locked by every account that can read it. O_NOFOLLOW: a planted link is not followed.
  int fd = open(host_path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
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
  fd_ = fd;
  state_ = State::kHeld;
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace platform
