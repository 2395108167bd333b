#include "database/data_init.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "database/open_databases.h"
#include "database/paths.h"
#include "database/server_connection.h"
#include "db/engines.h"
#include "db/jet_errors.h"
#include "platform/files.h"
#include "startup/error_log.h"
#include "startup/program.h"
#include "startup/program_end.h"

namespace database {

namespace {

void SetWaitText(startup::Program& program, const std::string& text) {
  if (program.wait_window) program.wait_window->SetText(text);
}

void RemoveFile(const std::string& host_path) {
  std::error_code ignored;
  if (!host_path.empty()) std::filesystem::remove(host_path, ignored);
}

// The Access-mode paths, in the order they depend on each other.
void SetPaths(startup::Program& program) {
  Handles& data = program.data;
  data.main_path = CleanSetting(program.settings.MAIN_DATABASE);
  data.folder = FolderOf(data.main_path);
  data.refer_path = data.folder + "\\datRefer.mdb";
  data.comp_path = data.folder + "\\datComp.mdb";
  data.temp_path = data.folder + "\\datTemp.mdb";
  data.update_folder = FolderOf(CleanSetting(program.settings.EDI_DATABASE));
  data.report_folder = program.program_folder + "\\Report";
  data.edi_path = data.folder + "\\datEDI.MDB";
}

}  // namespace

bool mainDataConnect(startup::Program& program) {
  std::string host = program.Host(program.data.main_path);
  std::unique_ptr<db::Database> main_db;
  // An unmapped path must not reach SQLite, which would open a private temporary database for "".
  db::Status status = host.empty() ? db::FileNotFoundError(program.data.main_path, "SQLite")
                                   : db::OpenSqlite(host, /*create=*/false, &main_db);
  if (!status.ok()) {
    startup::ReportFailure(program, "modDatainit:mainDataConnect",
                           startup::Failure::FromStatus(status));
    return false;
  }
  // SQLite has no query time-out; waits for locks are bounded by the engine's busy timeout.
  program.data.main_db = std::move(main_db);
  return true;
}

bool mainDataInit(startup::Program& program) {
  program.data.main_connected = false;
  enum class Noted { kUnexpected, kConnectFailure, kMissingFiles } noted = Noted::kMissingFiles;
  startup::Failure failure;
  try {
    SetPaths(program);
    if (platform::FileExists(program.Host(program.data.refer_path)) &&
        platform::FileExists(program.Host(program.data.main_path))) {
      if (mainDataConnect(program)) {
        program.data.main_connected = true;
        return true;
      }
      noted = Noted::kConnectFailure;
    }
  } catch (const std::exception& error) {
    noted = Noted::kUnexpected;
    failure = startup::Failure::FromException(error);
  }
  // Failure tail. Only an unexpected failure is pending here (mainDataConnect records its own);
  // without one the writer writes nothing and only the messages follow.
  ui::Ui& ui = *program.ui;
  if (noted != Noted::kUnexpected) {
    ui.MessageBox("데이타베이스 사용중입니다.", ui::Buttons::kOk, ui::Icon::kNone, "");
  }
  startup::ReportFailure(program, "modDatainit:mainDataInit", failure);
  switch (noted) {
    case Noted::kConnectFailure:
      ui.MessageBox("메인데이타베이스 연결에 실패하였습니다.", ui::Buttons::kOk,
                    ui::Icon::kInformation, "데이타연결실패");
      break;
    case Noted::kMissingFiles:
      ui.MessageBox("메인/참조/마감 데이타베이스 파일이 없습니다.", ui::Buttons::kOk,
                    ui::Icon::kInformation, "데이타찾기에러");
      break;
    case Noted::kUnexpected:
      ui.MessageBox("메인데이타베이스객체에서 알수없는 오류가 있습니다. 오류번호는 " +
                        std::to_string(failure.number) + " 입니다.",
                    ui::Buttons::kOk, ui::Icon::kCritical, "알수없는 오류");
      break;
  }
  program.wait_window.reset();
  throw startup::ProgramEnd{startup::kExitFailure};
}

void OpenDatabases(startup::Program& program) {
  if (program.settings.database_kind != 0) {
    if (!ConnectServer(program)) throw startup::ProgramEnd{startup::kExitFailure};
    return;
  }
  program.data.refer_path =
      FolderOf(CleanSetting(program.settings.MAIN_DATABASE)) + "\\datRefer.mdb";
  mainDataInit(program);
  RemoveFile(program.Host(program.data.temp_path));
  SetWaitText(program, "TEMP 데이타 연결중입니다. 잠시만 기다려 주십시요");
  if (!tempDataInit(program)) {
    program.data.temp_db.reset();
    RemoveFile(program.Host(program.data.temp_path));
    throw startup::ProgramEnd{startup::kExitFailure};
  }
}

}  // namespace database
