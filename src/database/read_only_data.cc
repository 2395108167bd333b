/*
 * Checks whether the embedded store's folder and its main and reference files can be written, and
 * gives a user message for the first one that cannot.
 */
#include "database/read_only_data.h"

#include <sys/stat.h>

#include "platform/write_access.h"

namespace database {

namespace {

bool Exists(const std::string& host_path) {
  struct stat st {};
  return !host_path.empty() && stat(host_path.c_str(), &st) == 0;
}

}  // namespace

std::string ReadOnlyDataProblem(const config::Paths& paths, const platform::DriveMap& drives) {
  // The folder is checked first, then the main file, then the reference file, and the first
  // problem found wins.
  const struct {
    const std::string& path;
    const char* what;
  } places[] = {
      {paths.database_folder, "데이타베이스 폴더가 읽기 전용입니다: "},
      {paths.main_database, "데이타베이스 파일이 읽기 전용입니다: "},
      {paths.refer_database, "데이타베이스 파일이 읽기 전용입니다: "},
  };
  for (const auto& place : places) {
    const std::string host = drives.ToHost(place.path);
    // A missing path is skipped, not reported.
    if (!Exists(host)) continue;
    const std::string problem = platform::WriteAccessProblem(host);
    if (problem.empty()) continue;
    return place.what + drives.Describe(place.path) + "\r\n" + problem +
           "\r\n쓰기 권한을 준 뒤 다시 실행해 주십시요. 약국 자료는 바뀌지 않았습니다.";
  }
  return std::string();
}

}  // namespace database
