#include "platform/file_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/text.h"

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
  // libcrypto uses the processor's SHA instructions where it has them: a delivered file of some
  // tens of MB is read while the run is checked, and the time comes off the checks.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sum(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!sum || EVP_DigestInit_ex(sum.get(), EVP_sha256(), nullptr) != 1) return ENOMEM;
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    if (EVP_DigestUpdate(sum.get(), buffer, static_cast<size_t>(got)) != 1) return ENOMEM;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(sum.get(), digest, &size) != 1) return ENOMEM;
  *hex = HexDigits(std::string(reinterpret_cast<const char*>(digest), size));
  return 0;
}

}  // namespace platform
