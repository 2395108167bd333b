/*
 * Checks a SQLite file and rebuilds it only when the check fails, and tells which staging failures
 * a repair may cure.
 */
#include "database/repair.h"

#include <memory>

#include "db/engines.h"
#include "db/sqlite_files.h"

namespace database {

db::Status RepairDatabase(const std::string& host_path) {
  std::unique_ptr<db::Database> database;
  db::Status status = db::OpenSqlite(host_path, /*create=*/false, &database);
  if (!status.ok()) return status;
  // A file that passes the check is returned as it is, without any rebuild.
  if (db::CheckSqliteIntegrity(*database).ok()) return db::Status::Ok();
  status = db::RebuildSqliteFile(*database);
  if (!status.ok()) return status;
  // The second check decides the result, so a file that is still damaged fails.
  return db::CheckSqliteIntegrity(*database);
}

bool RepairMayHelp(const db::Status& status) {
  if (status.number() == db::Status::kNotADatabase ||
      status.number() == db::Status::kTableNotFound) {
    return true;
  }
  return status.damaged();
}

}  // namespace database
