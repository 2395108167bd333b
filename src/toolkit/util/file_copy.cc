/*
 * Implements the atomic copy. The source is opened and checked, and the destination is probed. The
 * bytes then go to a hidden temporary file in the destination's folder, which gets the source's
 * mode and times and is flushed with fsync before Publish renames it into place. Publish either
 * overwrites with a plain rename or refuses an existing name. Any temporary file that is not
 * published is unlinked, so a failed copy leaves the destination as it was.
 */
#include "toolkit/util/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace util {

namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool CopyBytes(int from, int to) {
  std::vector<char> buffer(1 << 16);
  while (true) {
    ssize_t n = read(from, buffer.data(), buffer.size());
    // An interrupted read or write is retried. A short write goes on from the byte where it
    // stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      done += w;
    }
  }
}

std::string TemporaryPattern(const std::string& destination) {
  const auto slash = destination.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : destination.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? destination : destination.substr(slash + 1);
  // For "/data/a.txt" the pattern is "/data/.a.txt.copy-XXXXXX". Keeping it in the same folder
  // keeps the final rename on one file system, where rename can work.
  return folder + "." + name + ".copy-XXXXXX";
}

// Renames the finished copy into place. Without overwriting: RENAME_NOREPLACE, or where the file
// system lacks it, a hard link (which also refuses an existing name).
CopyOutcome Publish(const std::string& temporary, const std::string& destination,
                    bool fail_if_exists) {
  if (!fail_if_exists) {
    return rename(temporary.c_str(), destination.c_str()) == 0 ? CopyOutcome::kCopied
                                                               : CopyOutcome::kFailed;
  }
  int rc = renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE);
  // EINVAL or ENOSYS mean the no-replace rename is unavailable here. link also fails with EEXIST
  // on an existing name, and after a successful link the temporary name is removed so only the
  // destination remains.
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    rc = link(temporary.c_str(), destination.c_str());
    if (rc == 0) unlink(temporary.c_str());
  }
  if (rc == 0) return CopyOutcome::kCopied;
  return errno == EEXIST ? CopyOutcome::kKeptExisting : CopyOutcome::kFailed;
}

}  // namespace

CopyOutcome CopyFileAtomically(const std::string& source, const std::string& destination,
                               bool fail_if_exists) {
  Fd in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat from;
  if (in.get() < 0 || fstat(in.get(), &from) != 0 || !S_ISREG(from.st_mode)) {
    return CopyOutcome::kFailed;
  }
  struct stat to;
  if (destination.empty()) return CopyOutcome::kFailed;
  // lstat looks at the name itself. The stat below follows a symbolic link, so a destination that
  // links back to the source is also refused as the same file.
  if (lstat(destination.c_str(), &to) == 0) {
    if (fail_if_exists) return CopyOutcome::kKeptExisting;
    if (S_ISDIR(to.st_mode)) return CopyOutcome::kFailed;
    if (stat(destination.c_str(), &to) == 0 && to.st_dev == from.st_dev &&
        to.st_ino == from.st_ino) {
      return CopyOutcome::kFailed;
    }
  }

  std::string temporary = TemporaryPattern(destination);
  Fd out(mkostemp(temporary.data(), O_CLOEXEC));
  if (out.get() < 0) return CopyOutcome::kFailed;
  const timespec times[2] = {from.st_atim, from.st_mtim};
  const bool written = CopyBytes(in.get(), out.get()) &&
                       fchmod(out.get(), from.st_mode & 07777) == 0 &&
                       futimens(out.get(), times) == 0 && fsync(out.get()) == 0;
  const CopyOutcome outcome =
      written ? Publish(temporary, destination, fail_if_exists) : CopyOutcome::kFailed;
  // This also removes the finished temporary when Publish returned kKeptExisting, because a
  // destination appeared during the copy.
  if (outcome != CopyOutcome::kCopied) unlink(temporary.c_str());
  return outcome;
}

}  // namespace util
