/*
 * Copies the two embedded SQLite files of the pharmacy store onto a server database. MoveToServer
 * opens both files on one source connection inside a read transaction, gathers the tables of main
 * and then refer, and checks that the server's matching tables are either absent or empty. Inside
 * one server transaction, MoveAll makes the pharmacy schema when none of the tables exist, creates
 * tables the server still lacks, checks text lengths, copies each table's rows and compares the
 * sums of both sides. Any failure or differing sum rolls the server back.
 */
#include "toolkit/migration.h"

#include <memory>

#include "database/pharmacy_schema.h"
#include "db/catalog.h"
#include "db/engines.h"
#include "db/sqlite_files.h"
#include "toolkit/data_copy.h"
#include "toolkit/migration_fit.h"
#include "toolkit/table_copy.h"

namespace toolkit {

namespace {

// The source name attached to every failure this code builds itself.
constexpr char kSource[] = "tx-store";

db::Status Fail(const std::string& text) { return db::Status::Error(-1, text, kSource); }

// Both files on one connection, datRefer.mdb attached, inside one read transaction.
db::Status OpenSource(const EmbeddedFiles& files, std::unique_ptr<db::Database>* out) {
  std::unique_ptr<db::Database> source;
  db::Status status = db::OpenSqlite(files.main, false, &source);
  // The refer path is bound as a parameter rather than spliced into the statement text.
  if (status.ok()) status = source->Execute("ATTACH ? AS refer", {files.refer});
  if (status.ok()) status = source->Execute("BEGIN");
  // Reading each file's table list starts the transaction's read of both files.
  std::vector<std::string> tables;
  for (const char* schema : {"main", "refer"}) {
    if (status.ok()) status = db::ListSqliteTables(*source, schema, &tables);
  }
  // On failure `out` is left untouched, and the half-opened source is closed when this returns.
  if (status.ok()) *out = std::move(source);
  return status;
}

db::Status ColumnsOf(db::Database& database, const std::string& table,
                     std::vector<std::string>* out) {
  std::unique_ptr<db::Recordset> rows;
  // At most one row is asked for, and only the result's column names are used.
  db::Status status = database.Query(
      "SELECT * FROM " + database.dialect().Quote(table) + database.dialect().LimitSuffix(1),
      &rows);
  if (!status.ok()) return status;
  for (int i = 0; i < rows->column_count(); ++i) out->push_back(rows->column_name(i));
  return status;
}

// Whether the server needs the pharmacy tables made: true when it has none of the source's
// tables; a server that holds rows in any of them is refused.
db::Status NeedsSchema(db::Database& server, const std::vector<std::string>& tables, bool* needs) {
  int present = 0;
  for (const std::string& table : tables) {
    std::unique_ptr<db::Recordset> rows;
    const std::string target = ServerTableName(table);
    bool found = false;
    db::Status status = db::HasTable(server, target, &found);
    if (!status.ok()) return status;
    if (!found) continue;
    ++present;
    status = server.Query("SELECT COUNT(*) FROM " + server.dialect().Quote(target), &rows);
    if (!status.ok()) return status;
    // Present tables only stop the move when they hold rows. With three source tables: none
    // present sets needs to true. Two present and empty sets it to false, and PrepareTables
    // creates the third. Any table with a count above 0 fails.
    if (!rows->eof() && rows->field(0).AsInt() > 0) {
      return Fail("the server's table " + target + " holds rows already; nothing was copied");
    }
  }
  *needs = present == 0;
  return db::Status::Ok();
}

// Every source table the server lacks (one the schema does not know, such as a pharmacy's own) is
// created from the source's columns; then every value is checked against its server column.
db::Status PrepareTables(db::Database& source, db::Database& server,
                         const std::vector<std::string>& tables) {
  for (const std::string& table : tables) {
    const std::string target = ServerTableName(table);
    bool found = false;
    db::Status status = db::HasTable(server, target, &found);
    // The fit check also runs on tables that already existed, so the server's declared sizes
    // decide for every table.
    if (status.ok() && !found) status = CreateTableLike(source, table, server, target);
    if (status.ok()) status = CheckValuesFit(source, table, server, target);
    if (!status.ok()) return status;
  }
  return db::Status::Ok();
}

db::Status MoveTable(db::Database& source, db::Database& server, const std::string& table,
                     Progress& progress, MovedTable* moved) {
  std::vector<std::string> columns;
  db::Status status = ColumnsOf(source, table, &columns);
  if (!status.ok()) return status;
  moved->source = table;
  moved->target = ServerTableName(table);
  CopySpec copy{table, moved->target, columns, "", {}};
  status = CopyRows(source, server, copy, progress);
  // Both sums are taken after the copy, inside the server's open transaction, so the server side
  // includes the rows just written.
  if (status.ok()) status = SumTable(source, table, columns, &moved->source_sum);
  if (status.ok()) status = SumTable(server, moved->target, columns, &moved->target_sum);
  return status;
}

db::Status MoveAll(db::Database& source, db::Database& server,
                   const std::vector<std::string>& tables, bool make_schema, Progress& progress,
                   std::vector<MovedTable>* moved) {
  db::Status status = db::Status::Ok();
  if (make_schema) {
    progress.Stage("schema", 0);
    status = database::CreateServerPharmacy(server, database::SchemaOptions{});
  }
  if (status.ok()) status = PrepareTables(source, server, tables);
  bool all_equal = true;
  // Stops at the first failing table. Tables whose sums differ are still recorded in `moved`, so
  // the caller can see which ones did not match.
  for (size_t i = 0; status.ok() && i < tables.size(); ++i) {
    MovedTable table;
    status = MoveTable(source, server, tables[i], progress, &table);
    if (status.ok()) {
      all_equal = all_equal && table.source_sum == table.target_sum;
      moved->push_back(table);
    }
  }
  // A mismatch becomes a failure only after every table was copied, and the caller's rollback then
  // undoes all of them.
  if (status.ok() && !all_equal) {
    status = Fail("the copy differs from the embedded store; nothing was kept on the server");
  }
  return status;
}

}  // namespace

std::string ServerTableName(const std::string& embedded_name) {
  // Only this one name differs between the store and a server.
  return embedded_name == "DBF심평원약가" ? "DBF심평원약" : embedded_name;
}

db::Status MoveToServer(const EmbeddedFiles& files, db::Database& server, Progress& progress,
                        std::vector<MovedTable>* moved) {
  moved->clear();
  std::unique_ptr<db::Database> source;
  db::Status status = OpenSource(files, &source);
  std::vector<std::string> tables;
  // If the source did not open, status has already failed and neither listing runs, so the null
  // source is never used.
  for (const char* schema : {"main", "refer"}) {
    std::vector<std::string> of_file;
    if (status.ok()) status = db::ListSqliteTables(*source, schema, &of_file);
    tables.insert(tables.end(), of_file.begin(), of_file.end());
  }
  bool make_schema = false;
  // This check reads the server before its transaction begins, so nothing has been written yet if
  // it refuses.
  if (status.ok()) status = NeedsSchema(server, tables, &make_schema);
  if (status.ok()) status = server.Begin();
  if (!status.ok()) return status;
  status = MoveAll(*source, server, tables, make_schema, progress, moved);
  if (!status.ok()) {
    // Undoes the schema, the created tables and the copied rows together.
    server.Rollback();
    return status;
  }
  return server.Commit();
}

}  // namespace toolkit
