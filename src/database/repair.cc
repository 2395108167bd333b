#include "database/repair.h"

#include <sqlite3.h>

#include <memory>

#include "db/engines.h"

namespace database {

namespace {

// Runs PRAGMA integrity_check; ok when it answers "ok".
db::Status CheckIntegrity(db::Database& database) {
  std::unique_ptr<db::Recordset> rows;
  db::Status status = database.Query("PRAGMA integrity_check", &rows);
  if (!status.ok()) return status;
  std::string verdict = rows->eof() ? std::string() : rows->field(0).AsText();
  if (verdict == "ok") return db::Status::Ok();
  return db::Status::Damaged(SQLITE_CORRUPT, "database disk image is malformed: " + verdict,
                             "SQLite");
}

}  // namespace

db::Status RepairDatabase(const std::string& host_path) {
  std::unique_ptr<db::Database> database;
  db::Status status = db::OpenSqlite(host_path, /*create=*/false, &database);
  if (!status.ok()) return status;
  if (CheckIntegrity(*database).ok()) return db::Status::Ok();
  status = database->Execute("REINDEX");
  if (status.ok()) status = database->Execute("VACUUM");
  if (!status.ok()) return status;
  return CheckIntegrity(*database);
}

bool RepairMayHelp(const db::Status& status) {
  if (status.number() == db::Status::kNotADatabase ||
      status.number() == db::Status::kTableNotFound) {
    return true;
  }
  return status.damaged();
}

}  // namespace database
