#include "database/data_init.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "database/locked_file_wait.h"
#include "database/open_databases.h"
#include "database/server_connection.h"
#include "db/engines.h"
#include "db/jet_errors.h"
#include "platform/files.h"
#include "report/program_end.h"

namespace database {

namespace {

const char kConnectingText[] = "메인데이타 연결중입니다. 잠시만 기다려 주십시요";

// The line that names the database files the main database check could not open.
std::string MissingFiles(const DatabaseContext& context) {
  std::string names;
  for (const std::string* path : {&context.paths.main_database, &context.paths.refer_database}) {
    if (platform::FileExists(context.Host(*path))) continue;
    names += (names.empty() ? "" : ", ") + *path;
  }
  return "없거나 읽을 수 없는 파일: " + names;
}

}  // namespace

bool mainDataConnect(const DatabaseContext& context, Handles& data) {
  std::string host = context.Host(context.paths.main_database);
  std::unique_ptr<db::Database> main_db;
  // An unmapped path must not reach SQLite, which would open a private temporary database for "".
  db::Status status = host.empty() ? db::FileNotFoundError(context.paths.main_database, "SQLite")
                                   : db::OpenSqlite(host, /*create=*/false, &main_db);
  if (!status.ok()) {
    context.errors.Report("modDatainit:mainDataConnect", report::Failure::FromStatus(status));
    data.failure_detail = context.paths.main_database + ": " + status.description();
    return false;
  }
  // SQLite has no query time-out; waits for locks are bounded by the engine's busy timeout.
  data.main_db = std::move(main_db);
  return true;
}

bool mainDataInit(const DatabaseContext& context, Handles& data) {
  data.main_connected = false;
  enum class Noted { kUnexpected, kConnectFailure, kMissingFiles } noted = Noted::kMissingFiles;
  report::Failure failure;
  data.failure_detail.clear();
  try {
    if (platform::FileExists(context.Host(context.paths.refer_database)) &&
        platform::FileExists(context.Host(context.paths.main_database))) {
      // A file that another program holds locked is waited for, then told in one box.
      for (const std::string* path :
           {&context.paths.main_database, &context.paths.refer_database}) {
        db::Status wait = WaitWhileFileLocked(context, *path, kConnectingText);
        if (wait.busy()) EndLocked(context, *path, wait);
      }
      if (mainDataConnect(context, data)) {
        data.main_connected = true;
        return true;
      }
      noted = Noted::kConnectFailure;
    }
  } catch (const std::exception& error) {
    noted = Noted::kUnexpected;
    failure = report::Failure::FromException(error);
  }
  // Failure tail. Only an unexpected failure is pending here (mainDataConnect records its own);
  // without one the writer writes nothing and only the messages follow.
  ui::Ui& ui = context.ui;
  if (noted != Noted::kUnexpected) {
    ui.MessageBox("데이타베이스 사용중입니다.", ui::Buttons::kOk, ui::Icon::kNone, "");
  }
  context.errors.Report("modDatainit:mainDataInit", failure);
  switch (noted) {
    case Noted::kConnectFailure:
      ui.MessageBox("메인데이타베이스 연결에 실패하였습니다.\r\n" + data.failure_detail,
                    ui::Buttons::kOk, ui::Icon::kInformation, "데이타연결실패");
      break;
    case Noted::kMissingFiles:
      ui.MessageBox("메인/참조/마감 데이타베이스 파일이 없습니다.\r\n" + MissingFiles(context),
                    ui::Buttons::kOk, ui::Icon::kInformation, "데이타찾기에러");
      break;
    case Noted::kUnexpected:
      ui.MessageBox("메인데이타베이스객체에서 알수없는 오류가 있습니다. 오류번호는 " +
                        std::to_string(failure.number) + " 입니다.",
                    ui::Buttons::kOk, ui::Icon::kCritical, "알수없는 오류");
      break;
  }
  throw report::ProgramEnd{report::kExitFailure};
}

}  // namespace database
