#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/status.h"
#include "db/value.h"

namespace db {

// A forward-only, read-only cursor. After Query() it stands on the first row, or at the end.
class Recordset {
 public:
  virtual ~Recordset() = default;
  virtual bool eof() const = 0;
  // Advances to the next row; a failure while fetching is returned and leaves eof() true.
  virtual Status MoveNext() = 0;
  virtual int column_count() const = 0;
  virtual const std::string& column_name(int index) const = 0;
  // Index of a column by name (exact, then case-insensitive ASCII), or -1.
  virtual int column_index(const std::string& name) const = 0;
  virtual const Value& field(int index) const = 0;
  // Field by name; a missing name gives NULL.
  const Value& field(const std::string& name) const;
};

// A statement prepared once and run many times with new parameters.
class Statement {
 public:
  virtual ~Statement() = default;
  virtual Status Execute(const std::vector<Value>& params, int64_t* affected = nullptr) = 0;
};

// A statement with its values, bound to its "?" placeholders in order.
struct BoundSql {
  std::string sql;
  std::vector<Value> params;
};

// Operations that administer a database server.
enum class AdminOperation { kAttach, kDetach, kRename, kSingleUser, kMultiUser, kShrink, kList };

// What a dump program needs to reach one database of a server.
struct DumpLogin {
  std::string host, port, database, user, password;
};

// SQL that differs between engines. Identifiers are always quoted with Quote().
class Dialect {
 public:
  virtual ~Dialect() = default;
  virtual std::string name() const = 0;  // "SQLite", "PostgreSQL", "SQL Server"
  // The stem of the schema/ script that creates a pharmacy on this engine ("sqlite", "postgresql",
  // "sqlserver"): the table definitions differ in their type names.
  virtual std::string schema_script() const = 0;
  virtual std::string Quote(const std::string& identifier) const;  // "name" with "" doubled
  // A SELECT of at most n rows: prefix goes right after SELECT, suffix at the end of the statement.
  virtual std::string TopPrefix(int n) const = 0;    // "TOP 1 " on SQL Server, else ""
  virtual std::string LimitSuffix(int n) const = 0;  // " LIMIT 1" on SQLite/PostgreSQL, else ""
  // ORDER BY items with the NULL placement of Jet and SQL Server (NULL lowest).
  virtual std::string Ascending(const std::string& expr) const = 0;
  virtual std::string Descending(const std::string& expr) const = 0;

  // A temporary work table of the connection named after `name` ("#name" on SQL Server).
  virtual std::string WorkTable(const std::string& name) const { return Quote(name); }
  // Creates work table `work` (from WorkTable) holding the rows and columns of `select`, stored in
  // the order `order_by` where the engine keeps an order.
  virtual std::string CreateWorkTable(const std::string& work, const std::string& select,
                                      const std::string& order_by = "") const {
    return "CREATE TEMP TABLE " + work + " AS " + select +
           (order_by.empty() ? "" : " ORDER BY " + order_by);
  }
  // True when a work table is dropped once done with; false where the engine discards it more
  // cheaply with the connection.
  virtual bool drops_work_tables() const { return true; }
  // The statement that drops work table `work`; only where drops_work_tables().
  virtual std::string DropWorkTable(const std::string& work) const { return "DROP TABLE " + work; }
  // Parameters one statement may carry.
  virtual int max_parameters() const = 0;
  // True when the engine has a sort key that keeps the stored order among rows tying on every
  // other key.
  virtual bool has_stored_order() const = 0;
  // That key for a table under `alias`; only where has_stored_order().
  virtual std::string StoredOrderKey(const std::string& /*alias*/) const { return ""; }
  // True when a table filled by one INSERT ... SELECT numbers its rows from 1 in insert order, so a
  // selection stored in order needs no numbering column of its own.
  virtual bool numbers_inserts() const { return false; }
  // The column that holds that number in every table; only where numbers_inserts().
  virtual std::string InsertNumber() const { return ""; }
  // True when a freshly filled work table needs statistics before the planner can join it well.
  virtual bool analyzes_work_tables() const { return false; }
  // The statement that gives the planner those statistics, for the (quoted) columns `columns` that
  // its statements join or group on; only where analyzes_work_tables().
  virtual std::string Analyze(const std::string& /*table*/, const std::string& /*columns*/) const {
    return "";
  }
  // True when a second connection can read the data as it stood at its transaction's first query
  // without holding up a connection that writes (or waiting for it).
  virtual bool has_snapshot_reads() const { return false; }
  // The statement that sets a connection up so; only where has_snapshot_reads().
  virtual std::string SnapshotReadsSetting() const { return ""; }
  // Statements that set up the connection for statements over whole tables (sorts of a few hundred
  // thousand rows); none where the engine needs none.
  virtual std::vector<std::string> BulkWorkSettings() const { return {}; }
  // True when rows can be sent as one bound array per column (see ColumnArraysSelectList).
  virtual bool takes_column_arrays() const { return false; }
  // True when the engine hands out a row as one text in its row literal form (RowTextsSelect).
  virtual bool has_row_texts() const { return false; }
  // A query of the column names and type names (without length or precision), in the columns'
  // order, of the table whose quoted name is bound as its one parameter; only where
  // takes_column_arrays() or has_row_texts().
  virtual std::string ColumnTypesQuery() const { return ""; }
  // A select list that unpacks one bound array parameter per column, of the types `types` (from
  // ColumnTypesQuery), side by side into rows; only where takes_column_arrays().
  virtual std::string ColumnArraysSelectList(const std::vector<std::string>& /*types*/) const {
    return "";
  }
  // A query of every row of (quoted) `table` as one text in the engine's row literal form, of the
  // (quoted) `columns` ("a", "b"; empty: every column), for a WHERE that may follow; only where
  // has_row_texts().
  virtual std::string RowTextsSelect(const std::string& /*table*/,
                                     const std::string& /*columns*/) const {
    return "";
  }
  // `expr`, a text, compared byte by byte (its characters' code order) instead of by the
  // database's collation.
  virtual std::string InBytes(const std::string& expr) const { return expr; }
  // True when writes collected into work tables and applied as a few set-based statements are the
  // engine's fast path (rows loaded as column arrays, UPDATE ... FROM the latest row per key).
  virtual bool collects_writes() const { return false; }
  // The rows of work table `work` that are the latest per `key` by `order` (a number column).
  virtual std::string LatestPerKey(const std::string& work, const std::string& key,
                                   const std::string& order) const;
  // Updates `table` (as alias p) with `sets` ("col = w.col, ...") from `source` (as alias w)
  // joined on `condition`.
  virtual std::string UpdateFrom(const std::string& table, const std::string& sets,
                                 const std::string& source, const std::string& condition) const {
    return "UPDATE " + table + " AS p SET " + sets + " FROM " + source + " AS w WHERE " + condition;
  }

  // True when the engine has administration operation `op`.
  virtual bool administers(AdminOperation /*op*/) const { return false; }
  // Server administration in this engine's form; an empty statement where the engine has no such
  // operation (administers() is false). `database` is the database acted on; `argument` the data
  // file to attach, the new name, or the free space to leave in percent (shrink). kList selects one
  // column of names.
  virtual BoundSql AdminStatement(AdminOperation /*op*/, const std::string& /*database*/,
                                  const std::string& /*argument*/) const {
    return {};
  }
  // True when the server itself writes a consistent backup of a database in use (BackupStatement).
  virtual bool has_backup_statement() const { return false; }
  // A statement by which the server itself writes a consistent backup of `database` while it is in
  // use, to the file bound as its one parameter (a path on the server); empty when it has none.
  virtual std::string BackupStatement(const std::string& /*database*/) const { return ""; }
  // True when the engine has a program that dumps a database in use (DumpCommand).
  virtual bool has_dump_program() const { return false; }
  // The program (and arguments) that writes a consistent dump of a database in use to `target`,
  // with every connection value, the password above all, put into `environment` ("NAME=value")
  // and never into the arguments; empty when the engine has no dump program.
  virtual std::vector<std::string> DumpCommand(const DumpLogin& /*login*/,
                                               const std::string& /*target*/,
                                               std::vector<std::string>* /*environment*/) const {
    return {};
  }
};

// One open connection. Parameters bind to "?" placeholders in order.
class Database {
 public:
  virtual ~Database() = default;
  virtual const Dialect& dialect() const = 0;
  virtual Status Execute(const std::string& sql, const std::vector<Value>& params = {},
                         int64_t* affected = nullptr) = 0;
  virtual Status Query(const std::string& sql, const std::vector<Value>& params,
                       std::unique_ptr<Recordset>* out) = 0;
  Status Query(const std::string& sql, std::unique_ptr<Recordset>* out) {
    return Query(sql, {}, out);
  }
  virtual Status Prepare(const std::string& sql, std::unique_ptr<Statement>* out) = 0;
  virtual Status Begin() = 0;
  virtual Status Commit() = 0;
  virtual Status Rollback() = 0;
  virtual bool in_transaction() const = 0;
  // How long a call waits for a lock another connection holds before it fails with a busy status;
  // returns the wait it replaces. Engines that wait by other rules keep them and return 0.
  virtual int SetLockWait(int /*ms*/) { return 0; }
};

// A column's name and the name of its type, as the dialect's ColumnTypesQuery gives them.
struct TypedColumn {
  std::string name;
  std::string type;
};
// The columns of (quoted) `table` in table order, read by the dialect's ColumnTypesQuery; fails
// where the dialect has none.
Status ColumnTypes(Database& database, const std::string& table, std::vector<TypedColumn>* out);

}  // namespace db
