/*
 * Checks that the program folder can be written and, only when Error.LOG already exists there,
 * that the log can be written too. Each message names the place with `drives.Describe`, adds the
 * system's reason, and ends with the shared `kWhy` text.
 */
#include "startup/program_folder_check.h"

#include <sys/stat.h>

#include "platform/write_access.h"

namespace startup {

namespace {

const char kWhy[] =
    "\r\n약가 파일(심평원약.MDB)을 옮기고 오류 기록(Error.LOG)을 남기려면 이 폴더에 쓸 수 "
    "있어야 합니다. 폴더의 쓰기 권한을 확인한 뒤 다시 실행해 주십시요.";

}  // namespace

std::string ProgramFolderProblem(const platform::DriveMap& drives,
                                 const std::string& program_folder) {
  std::string problem = platform::WriteAccessProblem(drives.ToHost(program_folder));
  if (!problem.empty()) {
    return "프로그램 폴더에 쓸 수 없습니다: " + drives.Describe(program_folder) + "\r\n" + problem +
           kWhy;
  }
  const std::string log = program_folder + "\\Error.LOG";
  struct stat st {};
  // A missing Error.LOG is no problem here: the folder itself has just passed the write check.
  if (stat(drives.ToHost(log).c_str(), &st) != 0) return std::string();
  problem = platform::WriteAccessProblem(drives.ToHost(log));
  if (problem.empty()) return std::string();
  return "오류 기록 파일에 쓸 수 없습니다: " + drives.Describe(log) + "\r\n" + problem + kWhy;
}

}  // namespace startup
