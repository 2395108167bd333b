#include "update/pending_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "startup/program.h"

namespace update {

namespace {

db::Status FileError(const std::string& path, int error) {
  return db::Status::Error(error, path + ": " + std::strerror(error));
}

}  // namespace

PendingSync PendingSync::ForEmbeddedStore(const startup::Program& program) {
  return PendingSync(program.Host(program.data.folder + "\\약가갱신미완료.txt"));
}

std::optional<double> PendingSync::Read() const {
  std::ifstream in(path_);
  long long date = 0;
  if (!(in >> date) || date <= 0) return std::nullopt;
  return static_cast<double>(date);
}

db::Status PendingSync::Write(double previous_notice_date) const {
  const std::string text = std::to_string(std::llround(previous_notice_date)) + "\n";
  const std::string staging = path_ + ".new";
  const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return FileError(staging, errno);
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!written || std::rename(staging.c_str(), path_.c_str()) != 0) {
    const int failure = written ? errno : error;
    std::remove(staging.c_str());
    return FileError(path_, failure);
  }
  return db::Status::Ok();
}

void PendingSync::Clear() const { std::remove(path_.c_str()); }

}  // namespace update
