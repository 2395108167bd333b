/*
 * Runs the checks a delivered price file must pass before it is staged, stopping at the first that
 * fails. The system is first asked whether the path opens and is a regular file, which yields
 * kCannotRead. The file is then opened as a database; for a SQLite file both tables must be
 * ordinary tables; and CheckDeliveredTables() looks at their columns. A failure at any of these
 * later steps yields kNotAPriceList.
 */
#include "database/delivered_check_staging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "database/delivered_check.h"
#include "database/delivered_file.h"
#include "db/engines.h"

namespace database {

namespace {

using Kind = StagingVerdict::Kind;

StagingVerdict Verdict(Kind kind, const std::string& problem) { return {kind, problem}; }

// Whether the file can be read at all, as the system says; a FIFO or a device is not waited for.
StagingVerdict CheckReadable(const std::string& host_path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO or device that has no writer.
  int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // errno is copied at once, since the later string calls may change it.
    const int error = errno;
    return Verdict(Kind::kCannotRead,
                   "약가파일을 읽을 수 없습니다: " + std::string(std::strerror(error)) + " (오류 " +
                       std::to_string(error) + ")");
  }
  struct stat info;
  // fstat on the opened descriptor checks the very file that was opened, and a failed fstat counts
  // as not regular.
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  if (!regular) return Verdict(Kind::kCannotRead, "일반 파일이 아닙니다 (폴더나 특수 파일입니다).");
  return {};
}

}  // namespace

StagingVerdict CheckBeforeStaging(const std::string& host_path) {
  StagingVerdict readable = CheckReadable(host_path);
  if (readable.kind != Kind::kSound) return readable;
  std::unique_ptr<db::Database> opened;
  db::Status status = db::OpenDeliveredFile(host_path, &opened);
  if (!status.ok()) {
    return Verdict(Kind::kNotAPriceList,
                   "약가파일로 열 수 없습니다. 약가파일(Access 파일)이 아니거나 손상된 "
                   "파일입니다.\r\n(" +
                       status.description() + ")");
  }
  // The ordinary-table check runs only for a file detected as SQLite, on the schema named
  // "delivered".
  if (db::DetectFileKind(host_path) == db::FileKind::kSqlite) {
    for (const char* table : {"DBF심평원약", "고시적용일"}) {
      status = db::RequireOrdinaryTable(*opened, "delivered", table);
      if (!status.ok()) {
        return Verdict(Kind::kNotAPriceList, std::string("약가파일의 ") + table +
                                                 "은 표가 아니라 뷰입니다. 읽지 않습니다.");
      }
    }
  }
  // The connection's ownership moves into the wrapper, which closes it when `file` leaves scope.
  OpenedDeliveredFile file(std::move(opened));
  const std::string problem = CheckDeliveredTables(file);
  if (!problem.empty()) return Verdict(Kind::kNotAPriceList, problem);
  return {};
}

}  // namespace database
