/*
 * Opens the pharmacy's data at start-up. A non-zero database_kind takes the server connection,
 * which a dry run wraps so that it rolls back. Otherwise the main database is opened and a new
 * temporary database is built. Each failure ends the program with report::ProgramEnd, and a failed
 * temporary database is deleted first.
 */
#include "database/open_databases.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "database/data_init.h"
#include "database/rolled_back_connection.h"
#include "database/server_connection.h"
#include "report/program_end.h"

namespace database {

namespace {

// Errors are ignored, so a file that is already missing is no failure; an empty path is skipped.
void RemoveFile(const std::string& host_path) {
  std::error_code ignored;
  if (!host_path.empty()) std::filesystem::remove(host_path, ignored);
}

std::unique_ptr<db::Database> RolledBack(const DatabaseContext& context,
                                         std::unique_ptr<db::Database> connection) {
  std::unique_ptr<db::Database> wrapped;
  db::Status status = MakeRolledBackConnection(std::move(connection), &wrapped);
  if (status.ok()) return wrapped;
  context.ui.MessageBox(
      "모의 실행을 위한 트랜잭션을 시작할 수 없습니다.\r\n" + status.description(),
      ui::Buttons::kOk, ui::Icon::kCritical, "약가 갱신");
  throw report::ProgramEnd{report::kExitFailure};
}

}  // namespace

std::unique_ptr<Store> OpenDatabases(const DatabaseContext& context, config::Settings& settings) {
  if (settings.database_kind != 0) {
    std::unique_ptr<db::Database> connection = ConnectServer(context, settings);
    // A null connection has already shown its own box.
    if (!connection) throw report::ProgramEnd{report::kExitFailure};
    if (context.dry_run) connection = RolledBack(context, std::move(connection));
    return MakeServerStore(std::move(connection));
  }
  Handles data;
  mainDataInit(context, data);
  const std::string temp_host = context.Host(context.paths.temp_database);
  // Any existing temporary file is deleted, so tempDataInit always starts without one.
  RemoveFile(temp_host);
  if (context.wait != nullptr)
    context.wait->SetText("TEMP 데이타 연결중입니다. 잠시만 기다려 주십시요");
  if (!tempDataInit(context, data)) {
    // The handle is released before the file is deleted, so its connection closes the file first.
    data.temp_db.reset();
    RemoveFile(temp_host);
    throw report::ProgramEnd{report::kExitFailure};
  }
  return MakeEmbeddedStore(std::move(data.main_db), std::move(data.temp_db),
                           context.Host(context.paths.refer_database));
}

}  // namespace database
