/*
 * Takes, restores, lists and prunes the backups an update run makes before its first write. An
 * embedded store (its main file named in the plan) is copied by the toolkit's folder backup. A
 * server has the tables of ServerBackupTables copied into a local SQLite file through
 * WriteFileBackup. RestoreServerRunBackup refills those same tables from such a file in one server
 * transaction. Listing and pruning both go by toolkit::ListBackups without its dump entries, so
 * pruning removes only what the listing counts as a run backup.
 */
#include "update/run_backup.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "db/engines.h"
#include "toolkit/backup_manifest.h"
#include "toolkit/data_copy.h"
#include "toolkit/progress.h"
#include "toolkit/table_copy.h"

namespace update {

namespace fs = std::filesystem;

namespace {

// The source named in every error status this file makes.
constexpr char kSource[] = "약가갱신:백업";

// Builds the file WriteFileBackup hands over: each table created like the server's, then filled.
// Every step is guarded by s.ok(), so after the first failure the loop does nothing more and that
// status is returned.
db::Status CopyServerTables(db::Database& server, const std::string& target_path) {
  std::unique_ptr<db::Database> file;
  db::Status s = db::OpenSqlite(target_path, /*create=*/true, &file);
  toolkit::NoProgress quiet;
  for (const std::string& table : ServerBackupTables()) {
    if (s.ok()) s = toolkit::CreateTableLike(server, table, *file, table);
    if (s.ok())
      s = toolkit::CopyRows(server, *file, toolkit::CopySpec{table, table, {}, "", {}}, quiet);
  }
  return s;
}

}  // namespace

const std::vector<std::string>& ServerBackupTables() {
  static const std::vector<std::string> tables = {"DBF심평원약", "상품", "사용약품", "갱신정보"};
  return tables;
}

db::Status MakeRunBackup(db::Database& store_db, const RunBackupPlan& plan, const std::tm& now,
                         std::string* made) {
  toolkit::NoProgress progress;
  // A named main file marks an embedded store; the server branch below is taken only when it is
  // empty.
  if (!plan.files.main.empty()) {
    return toolkit::DBGoBackUp(plan.files, toolkit::BackupRequest{plan.host_folder, "", now},
                               progress, made);
  }
  std::error_code error;
  // The error_code form turns a folder that cannot be made into a Status instead of an exception;
  // a folder that already exists is no error.
  fs::create_directories(plan.host_folder, error);
  if (error)
    return db::Status::Error(error.value(), plan.host_folder + ": " + error.message(), kSource);
  // The server's affected tables into a local file, finished with its manifest like every backup.
  return toolkit::WriteFileBackup(
      plan.host_folder, now, kServerBackupSuffix, /*sqlite=*/true,
      [&store_db](const std::string& partial) { return CopyServerTables(store_db, partial); },
      made);
}

db::Status RestoreServerRunBackup(const std::string& file_host_path, db::Database& server) {
  std::unique_ptr<db::Database> file;
  // Opened without create, so a missing backup file fails here before the server is touched.
  db::Status s = db::OpenSqlite(file_host_path, /*create=*/false, &file);
  if (s.ok()) s = server.Begin();
  if (!s.ok()) return s;
  toolkit::NoProgress quiet;
  for (const std::string& table : ServerBackupTables()) {
    // Rows are deleted, not the table dropped, so the server keeps its own table definition and
    // only the contents come from the file.
    if (s.ok()) s = server.Execute("DELETE FROM " + server.dialect().Quote(table));
    if (s.ok())
      s = toolkit::CopyRows(*file, server, toolkit::CopySpec{table, table, {}, "", {}}, quiet);
  }
  if (s.ok()) return server.Commit();
  // The rollback's own result is not reported; the first failure is what the caller sees.
  server.Rollback();
  return s;
}

std::vector<std::string> ListRunBackups(const std::string& host_folder) {
  // The rule of every backup: only those whose manifest checks out, oldest first.
  std::vector<std::string> names;
  for (const toolkit::BackupEntry& entry : toolkit::ListBackups(host_folder)) {
    if (entry.kind != toolkit::BackupEntry::Kind::kDump) {
      names.push_back(fs::path(entry.host_path).filename().string());
    }
  }
  return names;
}

void RemoveOldRunBackups(const std::string& host_folder, int keep) {
  std::vector<std::string> names = ListRunBackups(host_folder);
  std::error_code ignored;
  // Written as i + keep < size so the unsigned size is never reduced below zero: with 5 names and
  // keep 3, i runs over 0 and 1 and the two oldest go.
  for (size_t i = 0; i + keep < names.size(); ++i) {
    // The manifest first: a backup cut short by a kill is then no backup any more.
    fs::remove(fs::path(host_folder) / (names[i] + toolkit::kManifestSuffix), ignored);
    // Both places a manifest may sit are tried, beside the backup and inside its folder; failures
    // are ignored, and a name that does not exist is simply skipped.
    fs::remove(fs::path(host_folder) / names[i] / toolkit::kManifestName, ignored);
    fs::remove_all(fs::path(host_folder) / names[i], ignored);
  }
}

}  // namespace update
