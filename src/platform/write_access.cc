/*
 * Decides whether a path can be written, in three steps that stop at the first problem: the path
 * must exist, some permission bit must allow writing, and the effective user must pass access(2).
 */
#include "platform/write_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_error_text.h"

namespace platform {

namespace {

// "r--r--r--" for the permission bits of `mode`.
std::string PermissionText(mode_t mode) {
  std::string text;
  const char letters[] = "rwx";
  // Bit 8 down to 0, the letter cycling r, w, x: mode 0640 gives "rw-r-----".
  for (int bit = 8; bit >= 0; --bit) text += (mode >> bit) & 1 ? letters[(8 - bit) % 3] : '-';
  return text;
}

}  // namespace

std::string WriteAccessProblem(const std::string& host_path) {
  struct stat st {};
  if (host_path.empty() || stat(host_path.c_str(), &st) != 0) {
    // An empty path is reported as ENOENT without calling stat.
    return "찾을 수 없습니다: " + SystemErrorText(host_path.empty() ? ENOENT : errno);
  }
  // Checked before faccessat, which succeeds for the superuser whatever the bits.
  if ((st.st_mode & 0222) == 0) {
    return "읽기 전용입니다 (쓰기 권한이 아무에게도 없습니다: " + PermissionText(st.st_mode) + ")";
  }
  // AT_EACCESS checks with the effective user and group IDs, the ones that a later open uses.
  if (faccessat(AT_FDCWD, host_path.c_str(), W_OK, AT_EACCESS) != 0) {
    return "읽기 전용입니다: " + SystemErrorText(errno);
  }
  return std::string();
}

}  // namespace platform
