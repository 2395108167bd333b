#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "database/data_init.h"
#include "database/links.h"
#include "database/repair.h"
#include "db/catalog.h"
#include "db/engines.h"
#include "db/jet_errors.h"
#include "report/error_log.h"
#include "report/program_end.h"

namespace database {

namespace {

constexpr const char* kCatalog = kLinkCatalog;

// One step of tempDataCreate: the label it leaves behind, whether it reads the reference database
// (only those are retried after a repair) and its work.
struct Step {
  std::string label;
  bool reads_refer;
  std::function<db::Status()> run;
  std::string file;  // Windows path of the file the step works on, named when it fails
};

// A damaged or unrecognised source file is reported by SQLite on the temporary database's
// connection, under that file's name: the failure is renamed after the file it is about.
db::Status NamedAfter(const db::Status& status, const std::string& host_path) {
  if (status.ok() || host_path.empty() ||
      (status.number() != db::Status::kNotADatabase && !status.damaged())) {
    return status;
  }
  const std::string description = db::kNotADatabaseText + host_path + "'.";
  return status.damaged() ? db::Status::Damaged(status.number(), description, status.source())
                          : db::Status::Error(status.number(), description, status.source());
}

// When even the error record cannot be written: the number, the description and the step label,
// then the fatal box; the program ends.
[[noreturn]] void EndWithoutRecord(const DatabaseContext& context, const db::Status& status,
                                   const std::string& label) {
  ui::Ui& ui = context.ui;
  ui.MessageBox(std::to_string(status.number()), ui::Buttons::kOk, ui::Icon::kNone, "");
  ui.MessageBox(status.description(), ui::Buttons::kOk, ui::Icon::kNone, "");
  ui.MessageBox(label, ui::Buttons::kOk, ui::Icon::kNone, "");
  context.errors.EndUnrecorded();
}

// Builds the steps of tempDataCreate on `temp` (filled by the first step).
std::vector<Step> CreateSteps(const DatabaseContext& context, std::unique_ptr<TempDatabase>& temp) {
  const config::Paths& paths = context.paths;
  auto host = [&context, &paths](LinkSource source) {
    return context.Host(SourcePath(paths, source));
  };
  std::vector<Step> steps;
  steps.push_back({"템프디비생성", false,
                   [&context, &temp, &paths] {
                     std::unique_ptr<db::Database> connection;
                     db::Status status = db::OpenSqlite(context.Host(paths.temp_database),
                                                        /*create=*/true, &connection);
                     if (status.ok()) temp = std::make_unique<TempDatabase>(std::move(connection));
                     return status;
                   },
                   paths.temp_database});
  // SQLite cannot ATTACH inside a transaction, so the sources are attached before it begins.
  for (LinkSource source : {LinkSource::kMain, LinkSource::kRefer, LinkSource::kDelivered}) {
    steps.push_back({"썸데이터연결", source == LinkSource::kRefer,
                     [&temp, host, source] {
                       return NamedAfter(AttachSource(*temp, source, host(source)), host(source));
                     },
                     SourcePath(paths, source)});
  }
  steps.push_back(
      {"트랜잭션시작", false,
       [&temp] {
         db::Status status = temp->db().Begin();
         if (!status.ok()) return status;
         return temp->db().Execute(
             std::string("CREATE TABLE ") + kCatalog +
             " (name TEXT PRIMARY KEY, connect TEXT NOT NULL, source_table TEXT NOT NULL)");
       },
       paths.temp_database});
  const char* labels[] = {"사용약품연결", "심평원약연결", "상품연결", "임시심평원약", "고시적용일"};
  for (size_t i = 0; i < TempLinks().size(); ++i) {
    const LinkDefinition& link = TempLinks()[i];
    steps.push_back({labels[i], link.source == LinkSource::kRefer,
                     [&temp, &paths, host, &link] {
                       db::Status status = EstablishLink(*temp, link, host(link.source));
                       if (!status.ok()) return NamedAfter(status, host(link.source));
                       return temp->db().Execute(
                           std::string("INSERT INTO ") + kCatalog + " VALUES (?, ?, ?)",
                           {link.name, ConnectString(paths, link.source), link.source_table});
                     },
                     SourcePath(paths, link.source)});
  }
  steps.push_back({"완료", false, [&temp] { return temp->db().Commit(); }, paths.temp_database});
  return steps;
}

// The repair of the reference database and one retry of the step that failed. The open
// transaction is committed first (the links made so far stay), as the reference file has to be
// detached before another connection can rebuild it.
db::Status RepairAndRetry(const DatabaseContext& context, TempDatabase& temp, const Step& step) {
  bool in_transaction = temp.db().in_transaction();
  if (in_transaction) {
    db::Status status = temp.db().Commit();
    if (!status.ok()) return status;
  }
  temp.Detach(SchemaOf(LinkSource::kRefer));
  std::string refer_host = context.Host(context.paths.refer_database);
  RepairDatabase(refer_host);  // whether it cured the file shows in the retry
  // Link steps run inside the transaction with the file attached before it; the attach step
  // itself attaches again when it is retried.
  if (in_transaction) {
    db::Status status = AttachSource(temp, LinkSource::kRefer, refer_host);
    if (!status.ok()) return status;
  }
  if (in_transaction) {
    db::Status status = temp.db().Begin();
    if (!status.ok()) return status;
  }
  return step.run();
}

}  // namespace

bool tempDataCreate(const DatabaseContext& context, Handles& data) {
  std::unique_ptr<TempDatabase> temp;
  std::string label = "시작";
  bool repaired = false;  // one repair at most: a file it cannot cure must not keep us looping
  for (const Step& step : CreateSteps(context, temp)) {
    db::Status status = step.run();
    if (!status.ok() && step.reads_refer && !repaired && RepairMayHelp(status)) {
      repaired = true;
      status = RepairAndRetry(context, *temp, step);
    }
    if (!status.ok()) {
      if (!context.errors.Log("modDatainit:tempDataCreate", report::Failure::FromStatus(status))) {
        EndWithoutRecord(context, status, label);
      }
      if (temp && temp->db().in_transaction()) temp->db().Rollback();
      data.temp_db.reset();
      data.failure_detail = step.file + ": " + status.description();
      return false;
    }
    label = step.label;
  }
  data.temp_db = std::move(temp);
  return true;
}

bool tempDataConnect(const DatabaseContext& context, Handles& data) {
  const config::Paths& paths = context.paths;
  std::unique_ptr<db::Database> connection;
  db::Status status =
      db::OpenSqlite(context.Host(paths.temp_database), /*create=*/false, &connection);
  auto temp = status.ok() ? std::make_unique<TempDatabase>(std::move(connection)) : nullptr;
  std::unique_ptr<db::Recordset> rows;
  if (status.ok()) {
    status =
        temp->db().Query(std::string("SELECT name, connect, source_table FROM ") + kCatalog, &rows);
  }
  std::vector<LinkSource> attached;
  for (; status.ok() && !rows->eof(); status = rows->MoveNext()) {
    LinkDefinition link{rows->field(0).AsText(), rows->field(2).AsText(), LinkSource::kMain};
    if (!SourceOfConnect(paths, rows->field(1).AsText(), &link.source)) {
      status =
          db::Status::Error(db::Status::kNotADatabase,
                            "Unknown link source '" + rows->field(1).AsText() + "'.", "SQLite");
      break;
    }
    std::string host = context.Host(SourcePath(paths, link.source));
    if (std::find(attached.begin(), attached.end(), link.source) == attached.end()) {
      status = AttachSource(*temp, link.source, host);
      if (!status.ok()) break;
      attached.push_back(link.source);
    }
    status = EstablishLink(*temp, link, host);
    if (!status.ok()) break;
  }
  rows.reset();
  if (!status.ok()) {
    context.errors.Report("modDatainit:tempDataConnect", report::Failure::FromStatus(status));
    data.failure_detail = paths.temp_database + ": " + status.description();
    return false;
  }
  data.temp_db = std::move(temp);
  return true;
}

bool PrepareTextFields(Handles& data) {
  // Jet refuses zero-length text unless a field allows it; SQLite always stores "" as it is. What
  // is left of the pass is to walk the local tables and their fields, stopping at the first that
  // cannot be read.
  if (!data.temp_db) return false;
  db::Database& db = data.temp_db->db();
  std::vector<std::string> tables;
  db::Status status = db::ListTables(db, &tables);
  for (size_t i = 0; status.ok() && i < tables.size(); ++i) {
    std::vector<db::CatalogColumn> fields;
    status = db::ListColumns(db, tables[i], &fields);
  }
  return status.ok();
}

bool tempDataInit(const DatabaseContext& context, Handles& data) {
  report::Failure failure;
  data.failure_detail.clear();
  bool create_failed = false;
  bool connect_failed = false;
  std::error_code error;
  const std::string& temp_path = context.paths.temp_database;
  std::string folder = context.Host(config::FolderOf(temp_path));
  if (folder.empty()) {
    failure = report::Failure::FromErrno(ENOENT, temp_path);
  } else if (!std::filesystem::is_directory(folder, error) &&
             !std::filesystem::create_directories(folder, error)) {
    failure = report::Failure::FromErrno(error.value(), folder);
  } else {
    std::filesystem::remove(context.Host(temp_path), error);
    if (!tempDataCreate(context, data)) {
      create_failed = true;
    } else if (tempDataConnect(context, data) && PrepareTextFields(data)) {
      return true;
    } else {
      connect_failed = true;
    }
  }
  context.errors.Report("modDatainit:tempDataInit", failure);
  ui::Ui& ui = context.ui;
  // The procedure's own message, then the file and the cause where one was noted.
  const std::string detail = data.failure_detail.empty() ? "" : "\r\n" + data.failure_detail;
  if (create_failed) {
    ui.MessageBox("임시데이타베이스 생성에 실패하였습니다." + detail, ui::Buttons::kOk,
                  ui::Icon::kInformation, "데이타생성실패");
  } else if (connect_failed) {
    ui.MessageBox("임시데이타베이스 연결에 실패하였습니다." + detail, ui::Buttons::kOk,
                  ui::Icon::kInformation, "데이타연결실패");
  } else {
    ui.MessageBox("임시데이타베이스객체에서 알수없는 오류가 있습니다. 오류번호는 " +
                      std::to_string(failure.number) + " 입니다.",
                  ui::Buttons::kOk, ui::Icon::kCritical, "알수없는 오류");
  }
  return false;
}

}  // namespace database
