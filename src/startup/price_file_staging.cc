#include "startup/price_file_staging.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "config/paths.h"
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

}  // namespace

StagingResult StagePriceFile(const StagingPlace& place, report::Failure* failure) {
  auto host = [&place](const std::string& windows_path) {
    return place.drives.ToHost(windows_path);
  };
  const std::string folder = place.update_folder + "\\";
  const std::string delivered = place.program_folder + "\\" + kPriceFile;
  const std::string delivered_host = host(delivered);
  if (!platform::FileExists(delivered_host)) return StagingResult::kNoDeliveredFile;

  // Backups of earlier runs: every "심평원약*.MDB" in the folder except the current file itself.
  const std::string current = folder + kPriceFile;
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

  const std::string current_host = host(current);
  if (SameFile(delivered_host, current_host)) return StagingResult::kStaged;  // already in place
  if (platform::FileExists(current_host)) {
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

}  // namespace startup
