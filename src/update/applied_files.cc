/*
 * Keeps an append-only, tab-separated log of applied file digests. Find scans it line by line for
 * a matching digest, and Add appends one whole line with a single write.
 */
#include "update/applied_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace update {

bool AppliedFiles::Find(const std::string& digest, std::string* notice_date,
                        std::string* day) const {
  std::ifstream in(host_path_);
  std::string line;
  // A missing file leaves the stream failed, so the loop never runs and Find returns false. The
  // first matching line wins.
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string stored, notice, when;
    std::getline(fields, stored, '\t');
    std::getline(fields, notice, '\t');
    std::getline(fields, when, '\t');
    if (stored == digest) {
      *notice_date = notice;
      *day = when;
      return true;
    }
  }
  return false;
}

// One write of a whole line in append mode, so a line is never split by another writer.
int AppliedFiles::Add(const std::string& digest, const std::string& notice_date,
                      const std::string& day) const {
  const std::string line = digest + "\t" + notice_date + "\t" + day + "\n";
  int fd = open(host_path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  ssize_t written = write(fd, line.data(), line.size());
  // A short write sets no errno, so it is reported as EIO.
  int error = written == static_cast<ssize_t>(line.size()) ? 0 : (written < 0 ? errno : EIO);
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace update
