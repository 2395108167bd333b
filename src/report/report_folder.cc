/*
 * Prepares the folder the change report is written to and turns system error numbers into Korean
 * reasons. PrepareReportFolder first inspects anything already at the path, then creates missing
 * directories, then writes and removes a probe file. Each stage stops at its first failure and
 * fills `cause` through Cause.
 */
#include "report/report_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace report {

// Several error numbers share one text; a number without its own case falls back to the system's
// description in parentheses.
std::string WriteFailureText(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "디스크 공간이 부족합니다";
    case EACCES:
    case EPERM:
      return "쓰기 권한이 없습니다";
    case EROFS:
      return "읽기 전용 디스크입니다";
    case ENOTDIR:
    case EEXIST:
      return "폴더가 있어야 할 자리에 파일이 있습니다";
    case ENOENT:
      return "폴더를 찾을 수 없습니다";
    case ELOOP:
      return "연결(링크)이 끝없이 이어집니다";
    case EIO:
      return "디스크 입출력 오류입니다";
    default:
      return std::string("파일을 쓸 수 없습니다 (") + std::strerror(error) + ")";
  }
}

namespace {

std::string Cause(const std::string& folder, const std::string& why) {
  return "보고서 폴더 " + folder + ": " + why + ".";
}

// A file written and removed again in the folder: what the report needs to do there.
int ProbeWrite(const std::string& folder) {
  const std::string probe = folder + "/.약가변동_쓰기확인";
  // O_NOFOLLOW makes the open fail rather than write through a link left under the probe's name;
  // O_TRUNC lets a probe left behind earlier be reused.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  const bool written = ::write(fd, "x", 1) == 1;
  // errno is captured here because close and unlink below may change it.
  const int error = written ? 0 : errno;
  ::close(fd);
  ::unlink(probe.c_str());
  return error;
}

}  // namespace

bool PrepareReportFolder(const std::string& host_folder, std::string* cause) {
  namespace fs = std::filesystem;
  struct stat link {};
  struct stat target {};
  if (::lstat(host_folder.c_str(), &link) == 0) {
    // lstat looks at a link itself while stat follows it, so a failing stat means either a link
    // loop (ELOOP) or a link whose target is missing.
    if (S_ISLNK(link.st_mode) && ::stat(host_folder.c_str(), &target) != 0) {
      *cause = Cause(host_folder, errno == ELOOP ? WriteFailureText(ELOOP)
                                                 : "연결(링크)이 가리키는 폴더가 없습니다");
      return false;
    }
    // A path that exists but is not a directory once links are followed cannot hold the report.
    if (!fs::is_directory(host_folder)) {
      *cause = Cause(host_folder, "폴더가 있어야 할 자리에 파일이 있습니다");
      return false;
    }
  }
  // create_directories does nothing for a folder that already exists and reports through ec
  // instead of throwing.
  std::error_code ec;
  fs::create_directories(host_folder, ec);
  if (ec) {
    *cause = Cause(host_folder, WriteFailureText(ec.value()));
    return false;
  }
  if (int error = ProbeWrite(host_folder); error != 0) {
    *cause = Cause(host_folder, WriteFailureText(error));
    return false;
  }
  return true;
}

}  // namespace report
