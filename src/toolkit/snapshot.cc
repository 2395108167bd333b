/*
 * Builds a query-only in-memory SQLite database from tables given as columns, declared types and
 * rows. Inside one transaction each table is created, loaded through a bulk loader and flushed,
 * and after the commit the database is made read-only.
 */
#include "toolkit/snapshot.h"

#include "db/bulk_loader.h"
#include "db/sqlite_database.h"
#include "db/sqlite_files.h"

namespace toolkit {

db::Status BuildSnapshot(const std::string& name, const std::vector<SnapshotTable>& tables,
                         std::unique_ptr<db::Database>* out) {
  std::unique_ptr<db::SqliteDatabase> memory;
  db::Status status = db::OpenSqliteMemory(name, &memory);
  if (!status.ok()) return status;
  const db::Dialect& d = memory->dialect();
  status = memory->Begin();
  for (const SnapshotTable& table : tables) {
    if (!status.ok()) break;
    std::string definitions;
    for (size_t i = 0; i < table.columns.size(); ++i) {
      // types[i] is paired with columns[i], so types needs an entry for every column.
      definitions += (i ? ", " : "") + d.Quote(table.columns[i]) + " " + table.types[i];
    }
    status = memory->Execute("CREATE TABLE " + d.Quote(table.name) + " (" + definitions + ")");
    db::BulkLoader loader(*memory, d.Quote(table.name), table.columns);
    for (size_t r = 0; status.ok() && r < table.rows.size(); ++r)
      status = loader.Add(table.rows[r]);
    if (status.ok()) status = loader.Flush();
  }
  if (status.ok()) status = memory->Commit();
  if (status.ok()) status = db::MakeSqliteReadOnly(*memory);
  // Any failure returns before *out is set, so the caller's pointer keeps its old value and the
  // half-built database is dropped.
  if (!status.ok()) return status;
  *out = std::move(memory);
  return db::Status::Ok();
}

}  // namespace toolkit
