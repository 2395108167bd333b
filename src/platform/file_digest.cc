#include "platform/file_digest.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace platform {

namespace {

struct CloseFd {
  void operator()(const int* fd) const {
    close(*fd);
    delete fd;
  }
};

}  // namespace

int FileSha256(const std::string& host_path, std::string* hex) {
  int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  std::unique_ptr<int, CloseFd> guard(new int(fd));
  struct stat info;
  if (fstat(fd, &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sum(g_checksum_new(G_CHECKSUM_SHA256),
                                                             &g_checksum_free);
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    g_checksum_update(sum.get(), reinterpret_cast<const guchar*>(buffer), got);
  }
  *hex = g_checksum_get_string(sum.get());
  return 0;
}

}  // namespace platform
