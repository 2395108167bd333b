/*
 * Sorts out what lies at the settings file's host path before loading: a readable regular file,
 * nothing at all, or something unusable, with a Korean sentence saying why. CheckSettingsFile runs
 * its checks in order: empty path, lstat, then following a link, file type, size cap and a trial
 * open. The helpers build the unusable result and its wording.
 */
#include "config/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/system_error_text.h"

namespace config {

namespace {

SettingsFileCheck Unusable(std::string problem) {
  return SettingsFileCheck{SettingsFileCheck::State::kUnusable, std::move(problem)};
}

std::string LinkTarget(const std::string& host_path) {
  char target[PATH_MAX];
  // readlink writes no terminating NUL, so the returned length bounds the string; on failure the
  // message shows an empty target.
  ssize_t n = readlink(host_path.c_str(), target, sizeof(target) - 1);
  return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
}

// What a link that cannot be followed is.
SettingsFileCheck BrokenLink(const std::string& host_path, int error) {
  const std::string target = LinkTarget(host_path);
  switch (error) {
    case ENOENT:
      return Unusable("가리키는 곳이 없는 링크입니다 (→ " + target + ")");
    case ELOOP:
      return Unusable("링크가 자기 자신으로 되돌아와 끝없이 이어집니다 (→ " + target + ")");
    default:
      return Unusable("링크를 따라갈 수 없습니다 (→ " + target +
                      "): " + platform::SystemErrorText(error));
  }
}

// What a thing that is there but is no regular file is.
std::string NotAFile(mode_t mode) {
  if (S_ISDIR(mode)) return "파일이 아니라 폴더입니다";
  if (S_ISFIFO(mode)) return "파일이 아니라 파이프(FIFO)입니다";
  if (S_ISSOCK(mode)) return "파일이 아니라 소켓입니다";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "파일이 아니라 장치입니다";
  return "일반 파일이 아닙니다";
}

}  // namespace

SettingsFileCheck CheckSettingsFile(const std::string& host_path) {
  if (host_path.empty()) return Unusable("연결된 드라이브가 없습니다");
  struct stat st {};
  // lstat sees the link itself, so a dangling link is reported as broken instead of as missing,
  // which would have a defaults file made in its place.
  if (lstat(host_path.c_str(), &st) != 0) {
    const int error = errno;
    if (error == ENOENT) return SettingsFileCheck{SettingsFileCheck::State::kMissing, ""};
    return Unusable(platform::SystemErrorText(error));
  }
  // On success stat overwrites st with the target's status, so the type and size checks below
  // judge what the link points at.
  if (S_ISLNK(st.st_mode) && stat(host_path.c_str(), &st) != 0) {
    return BrokenLink(host_path, errno);
  }
  if (!S_ISREG(st.st_mode)) return Unusable(NotAFile(st.st_mode));
  if (st.st_size > kMaxSettingsFileBytes) {
    return Unusable("너무 큽니다 (" + std::to_string(st.st_size) +
                    " 바이트, 설정 파일은 64MB까지 읽습니다)");
  }
  // The file is opened and closed only to prove it can be read; nothing is read here.
  const int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Unusable("읽을 수 없습니다: " + platform::SystemErrorText(errno));
  close(fd);
  // A default-built check means kFile with an empty problem.
  return SettingsFileCheck{};
}

}  // namespace config
