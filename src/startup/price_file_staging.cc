#include "startup/price_file_staging.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "config/paths.h"
#include "database/delivered_check_staging.h"
#include "platform/files.h"

namespace startup {

namespace {

const char* const kPriceFile = config::kDeliveredFileName;

StagingResult Fail(report::Failure* failure, int error_number, const std::string& what) {
  *failure = report::Failure::FromErrno(error_number, what);
  return StagingResult::kFailed;
}

// Splits a Windows path at its last separator: ("C:\a\DB", "x.MDB") from "C:\a\DB\x.MDB".
void SplitLast(const std::string& path, std::string& folder, std::string& name) {
  std::size_t at = path.find_last_of("\\/");
  folder = at == std::string::npos ? "" : path.substr(0, at);
  name = at == std::string::npos ? path : path.substr(at + 1);
}

std::string Stamp(const std::tm& t) {
  char text[80];
  std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d", (t.tm_year + 1900) % 100,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (a.empty() || b.empty() || stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Whether anything lies at the path: a file that cannot be read is there all the same (and is
// told as unreadable, not as missing).
bool Present(const std::string& host_path) {
  struct stat info;
  return stat(host_path.c_str(), &info) == 0;
}

// Moves a file without replacing anything, across file systems too. Returns 0 or an errno value;
// on failure the file is where it was.
int MoveNoReplace(const std::string& from, const std::string& to) {
  int error = platform::RenameNoReplace(from, to);
  if (error != EXDEV) return error;
  error = platform::CopyFileNoReplace(from, to);
  if (error == 0 && unlink(from.c_str()) != 0) {
    error = errno;
    unlink(to.c_str());
  }
  return error;
}

// Moves a refused file into the update-file folder under a name no run takes up.
void SetAside(const StagingPlace& place, const std::string& host_path, StagingRefusal* refusal) {
  const std::string base =
      place.update_folder + "\\" + kPriceFile + ".거부됨-" + Stamp(place.clock.Now());
  int error = EEXIST;
  for (int n = 0; n < 10 && error == EEXIST; ++n) {
    const std::string target = n == 0 ? base : base + "-" + std::to_string(n);
    error = MoveNoReplace(host_path, place.drives.ToHost(target));
    if (error == 0) refusal->set_aside = target;
  }
  if (error != 0) refusal->not_moved = std::strerror(error);
}

// Checks the file a run would stage or take up; true, with `refusal` filled in, when it is refused.
bool Refused(const StagingPlace& place, const std::string& path, const std::string& host_path,
             StagingRefusal* refusal) {
  database::StagingVerdict verdict = database::CheckBeforeStaging(host_path);
  if (verdict.kind == database::StagingVerdict::Kind::kSound) return false;
  *refusal = StagingRefusal{path + " (" + host_path + ")", verdict.problem, "", ""};
  if (verdict.kind == database::StagingVerdict::Kind::kNotAPriceList) {
    SetAside(place, host_path, refusal);
  }
  return true;
}

}  // namespace

StagingResult StagePriceFile(const StagingPlace& place, report::Failure* failure,
                             StagingRefusal* refusal) {
  auto host = [&place](const std::string& windows_path) {
    return place.drives.ToHost(windows_path);
  };
  const std::string folder = place.update_folder + "\\";
  const std::string delivered = place.program_folder + "\\" + kPriceFile;
  const std::string delivered_host = host(delivered);
  const std::string current = folder + kPriceFile;
  const std::string current_host = host(current);
  if (!Present(delivered_host)) {
    // The run would take the staged file up: a damaged one must not fail every later run alike.
    if (Present(current_host) && Refused(place, current, current_host, refusal)) {
      return StagingResult::kRefused;
    }
    return StagingResult::kNoDeliveredFile;
  }
  if (Refused(place, delivered, delivered_host, refusal)) return StagingResult::kRefused;

  // Backups of earlier runs: every "심평원약*.MDB" in the folder except the current file itself.
  std::string list_folder, current_name, pattern_folder, pattern;
  SplitLast(current, list_folder, current_name);
  SplitLast(folder + "심평원약*.MDB", pattern_folder, pattern);
  const std::string list_host = host(list_folder);
  if (!list_host.empty()) {
    for (const std::string& name : platform::ListFiles(list_host, pattern)) {
      if (name == current_name) continue;
      if (unlink((list_host + "/" + name).c_str()) != 0) {
        return Fail(failure, errno, "삭제할 수 없습니다: " + list_folder + "\\" + name);
      }
    }
  }

  if (SameFile(delivered_host, current_host)) return StagingResult::kStaged;  // already in place
  if (Present(current_host)) {
    const std::string backup = folder + "심평원약" + Stamp(place.clock.Now()) + ".MDB";
    if (int error = platform::RenameNoReplace(current_host, host(backup)); error != 0) {
      return Fail(failure, error, current + " -> " + backup);
    }
  }

  bool on_drive_c = !folder.empty() && (folder[0] == 'C' || folder[0] == 'c');
  if (on_drive_c) {
    int error = platform::RenameNoReplace(delivered_host, current_host);
    if (error == 0) return StagingResult::kStaged;
    // Drive C: may span several host file systems; a rename cannot cross them, a copy can.
    if (error != EXDEV) return Fail(failure, error, delivered + " -> " + current);
  }
  if (int error = platform::CopyFileNoReplace(delivered_host, current_host); error != 0) {
    return Fail(failure, error, delivered + " -> " + current);
  }
  if (unlink(delivered_host.c_str()) != 0) {
    return Fail(failure, errno, "삭제할 수 없습니다: " + delivered);
  }
  return StagingResult::kStaged;
}

std::string RefusalText(const StagingRefusal& refusal) {
  std::string text = refusal.file + "\r\n" + refusal.problem + "\r\n";
  if (!refusal.set_aside.empty()) {
    text += "이 파일은 약가 갱신에 쓰지 않고 " + refusal.set_aside +
            " (으)로 옮겨 두었습니다.\r\n" + "약가파일을 다시 내려받아 주십시오.";
  } else if (!refusal.not_moved.empty()) {
    text += "이 파일을 옮겨 두지 못했습니다 (" + refusal.not_moved + "). 이 파일을 지우고 " +
            "약가파일을 다시 내려받아 주십시오.";
  } else {
    text += "파일의 권한을 확인하거나 약가파일을 다시 내려받아 주십시오.";
  }
  return text + "\r\n약가 갱신을 하지 않았습니다. 자료는 바뀌지 않았습니다.";
}

}  // namespace startup
