/*
 * Copies the rows of one table from a source database into a table on a target, through a bulk
 * loader. The three DBDataCopy_ entry points open the source (a delivered file or an ODBC server),
 * turn the caller's column text into a CopySpec, and report the result as a bool with its message.
 * CopyRows wraps StreamRows in a transaction of the target unless the caller already has one open.
 * StreamRows counts the selected rows for the progress stage, then streams them, and lets the
 * progress stop the copy between batches.
 */
#include "toolkit/data_copy.h"

#include <memory>

#include "database/server_connection.h"
#include "db/bulk_loader.h"
#include "db/engines.h"
#include "db/row_texts.h"

namespace toolkit {

namespace {

// Progress is reported, and a stop request honoured, each time the loader's row count reaches a
// multiple of this number.
constexpr int64_t kProgressEvery = 1000;

std::string Trim(const std::string& text) {
  // Blanks and "[" are dropped from the front, and blanks and "]" from the back, so " [Name] "
  // becomes "Name". An all-blank text gives "".
  const size_t first = text.find_first_not_of(" \t\r\n[");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r\n]");
  return text.substr(first, last - first + 1);
}

std::string SelectFrom(const db::Dialect& dialect, const CopySpec& copy, const std::string& what) {
  std::string sql = "SELECT " + what + " FROM " + dialect.Quote(copy.source_table);
  // The caller's text follows the table name, so it may hold a WHERE clause with "?" placeholders
  // whose values are bound by the query rather than spliced into the text.
  if (!copy.where.empty()) sql += " " + copy.where;
  return sql;
}

db::Status StreamRows(db::Database& source, db::Database& target, const CopySpec& copy,
                      Progress& progress, int64_t* copied) {
  const db::Dialect& dialect = source.dialect();
  std::unique_ptr<db::Recordset> count;
  db::Status status =
      source.Query(SelectFrom(dialect, copy, "COUNT(*)"), copy.where_values, &count);
  if (!status.ok()) return status;
  progress.Stage(copy.target_table, count->eof() ? 0 : count->field(0).AsInt());
  // The count recordset is released before the row query is opened.
  count.reset();

  std::unique_ptr<db::Recordset> rows;
  status = db::QueryTableRows(source, dialect.Quote(copy.source_table), copy.columns, copy.where,
                              copy.where_values, &rows);
  if (!status.ok()) return status;
  std::vector<std::string> columns;
  // The names come from the recordset, so an empty column list (all columns) still gives the
  // loader real names.
  for (int i = 0; i < rows->column_count(); ++i) columns.push_back(rows->column_name(i));
  db::BulkLoader loader(target, target.dialect().Quote(copy.target_table), columns);
  // One row buffer, reused for every record.
  std::vector<db::Value> row(columns.size());
  while (!rows->eof()) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = rows->field(static_cast<int>(i));
    status = loader.Add(row);
    if (!status.ok()) return status;
    // Checked after each Add. At 1000, 2000 and so on, a false answer from Advance ends the copy
    // with kStopped, and CopyRows then rolls back any transaction it began.
    if (loader.rows() % kProgressEvery == 0 && !progress.Advance(loader.rows())) {
      return db::Status::Error(kStopped, copy.target_table + ": copy stopped", "Kvo_Ado");
    }
    status = rows->MoveNext();
    if (!status.ok()) return status;
  }
  // Flush writes the rows still buffered. *copied is set only after the loop, so a stop or failure
  // inside the loop leaves it untouched.
  status = loader.Flush();
  if (status.ok()) progress.Advance(loader.rows());
  if (copied != nullptr) *copied = loader.rows();
  return status;
}

bool Report(const db::Status& status, std::string* error_text) {
  if (!status.ok() && error_text != nullptr) *error_text = status.description();
  return status.ok();
}

CopySpec MakeSpec(const std::string& old_table, const std::string& new_table,
                  const std::string& columns, const std::string& where,
                  const std::vector<db::Value>& where_values) {
  return CopySpec{old_table, new_table, SplitColumnList(columns), where, where_values};
}

bool CopyFromFile(db::Database& target, const std::string& host_path, const CopySpec& copy,
                  std::string* error_text) {
  std::unique_ptr<db::Database> source;
  db::Status status = db::OpenDeliveredFile(host_path, &source);
  NoProgress quiet;
  if (status.ok()) status = CopyRows(*source, target, copy, quiet);
  return Report(status, error_text);
}

}  // namespace

std::vector<std::string> SplitColumnList(const std::string& columns) {
  std::vector<std::string> out;
  size_t at = 0;
  // The `<=` lets the text after the last comma be read: "a, [b] ,c" gives a, b, c. Empty pieces
  // are dropped, so "a,,b" gives a, b and "" gives nothing.
  while (at <= columns.size()) {
    size_t comma = columns.find(',', at);
    if (comma == std::string::npos) comma = columns.size();
    const std::string name = Trim(columns.substr(at, comma - at));
    if (!name.empty()) out.push_back(name);
    at = comma + 1;
  }
  return out;
}

db::Status CopyRows(db::Database& source, db::Database& target, const CopySpec& copy,
                    Progress& progress, int64_t* copied) {
  // When the target already has a transaction open, the copy joins it and the outcome is left to
  // the caller. Only a transaction begun here is rolled back on failure or committed on success.
  const bool own_transaction = !target.in_transaction();
  db::Status status = own_transaction ? target.Begin() : db::Status::Ok();
  if (!status.ok()) return status;
  status = StreamRows(source, target, copy, progress, copied);
  if (!own_transaction) return status;
  if (!status.ok()) {
    target.Rollback();
    return status;
  }
  return target.Commit();
}

bool DBDataCopy_MDBTOMDB(db::Database& target, const std::string& old_table,
                         const std::string& new_table, const std::string& /*password*/,
                         const std::string& old_host_path, const std::string& columns,
                         const std::string& where, std::string* error_text,
                         const std::vector<db::Value>& where_values) {
  return CopyFromFile(target, old_host_path,
                      MakeSpec(old_table, new_table, columns, where, where_values), error_text);
}

bool DBDataCopy_MDBTOSQL(db::Database& target, const std::string& old_table,
                         const std::string& new_table, const std::string& access_host_path,
                         const std::string& /*password*/, const std::string& columns,
                         const std::string& where, std::string* error_text,
                         const std::vector<db::Value>& where_values) {
  return CopyFromFile(target, access_host_path,
                      MakeSpec(old_table, new_table, columns, where, where_values), error_text);
}

bool DBDataCopy_SQLTOSQL(db::Database& target, const std::string& server,
                         const std::string& database, const std::string& user,
                         const std::string& password, const std::string& old_table,
                         const std::string& new_table, const std::string& columns,
                         const std::string& where, std::string* error_text,
                         const std::string& driver, const std::vector<db::Value>& where_values) {
  // The source server is reached through a connection string built from these values, opened as a
  // connection separate from `target`.
  database::ServerConnectionValues values;
  values.server_name = server;
  values.database = database;
  values.user = user;
  values.password = password;
  values.driver = driver;
  std::unique_ptr<db::Database> source;
  db::Status status = db::OpenOdbc(database::ConnectionString(values), &source);
  NoProgress quiet;
  if (status.ok()) {
    status = CopyRows(*source, target, MakeSpec(old_table, new_table, columns, where, where_values),
                      quiet);
  }
  return Report(status, error_text);
}

}  // namespace toolkit
