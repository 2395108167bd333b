#include "db/dialects.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace db {

namespace {

// SQLite sorts NULL lowest already: first ascending, last descending.
class Sqlite : public Dialect {
 public:
  std::string name() const override { return "SQLite"; }
  std::string schema_script() const override { return "sqlite"; }
  std::string TopPrefix(int) const override { return ""; }
  std::string LimitSuffix(int n) const override { return " LIMIT " + std::to_string(n); }
  std::string Ascending(const std::string& expr) const override { return expr; }
  std::string Descending(const std::string& expr) const override { return expr + " DESC"; }
  int max_parameters() const override { return 32766; }
  bool has_stored_order() const override { return true; }
  std::string StoredOrderKey(const std::string& alias) const override { return alias + ".rowid"; }
  bool numbers_inserts() const override { return true; }
  std::string InsertNumber() const override { return "rowid"; }
  // Dropping a temporary table reads every page of it to free them; the temporary file goes with
  // the connection at no cost.
  bool drops_work_tables() const override { return false; }
  // A file database has no server to administer: it can only be compacted, and its "databases"
  // are the files attached to the connection.
  bool administers(AdminOperation op) const override {
    return op == AdminOperation::kShrink || op == AdminOperation::kList;
  }
  BoundSql AdminStatement(AdminOperation op, const std::string&,
                          const std::string&) const override {
    if (op == AdminOperation::kShrink) return {"VACUUM", {}};
    if (op == AdminOperation::kList)
      return {"SELECT name FROM pragma_database_list ORDER BY seq", {}};
    return {};
  }
};

// PostgreSQL sorts NULL highest unless told otherwise.
class Postgres : public Dialect {
 public:
  std::string name() const override { return "PostgreSQL"; }
  std::string schema_script() const override { return "postgresql"; }
  std::string TopPrefix(int) const override { return ""; }
  std::string LimitSuffix(int n) const override { return " LIMIT " + std::to_string(n); }
  std::string Ascending(const std::string& expr) const override {
    return expr + " ASC NULLS FIRST";
  }
  std::string Descending(const std::string& expr) const override {
    return expr + " DESC NULLS LAST";
  }
  // The driver counts parameters in a signed 16-bit number.
  int max_parameters() const override { return 30000; }
  // The physical position. The merge never leaves two master rows of one standard code with the
  // same start date, so this only orders rows that already tied before the run.
  bool has_stored_order() const override { return true; }
  std::string StoredOrderKey(const std::string& alias) const override { return alias + ".ctid"; }
  // A temporary table has no statistics until analysed; without them the planner joins a work
  // table with itself row by row.
  bool analyzes_work_tables() const override { return true; }
  std::string Analyze(const std::string& table, const std::string& columns) const override {
    return "ANALYZE " + table + " (" + columns + ")";
  }
  // The default work memory (4 MB) sorts the merge's and the selection's rows on disk, and the
  // just-in-time compiler takes longer to compile those statements than it saves in running them.
  // At the default costs of parallel workers the planner keeps the selection's join and sort of the
  // whole master on one process, while the run leaves the server's other processors idle. The
  // statistics of a work table only have to tell its size and how its key groups: a sample of
  // 3,000 rows does, in a tenth of the time of the default 30,000. The settings hold for this
  // connection only.
  std::vector<std::string> BulkWorkSettings() const override {
    return {"SET work_mem = '64MB'", "SET jit = off", "SET parallel_setup_cost = 100",
            "SET parallel_tuple_cost = 0.05", "SET default_statistics_target = 10"};
  }
  // Rows are versioned: a repeatable-read transaction keeps reading its snapshot and takes no lock
  // that a writer waits for.
  bool has_snapshot_reads() const override { return true; }
  std::string SnapshotReadsSetting() const override {
    return "SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL REPEATABLE READ";
  }
  bool collects_writes() const override { return true; }
  bool takes_column_arrays() const override { return true; }
  bool has_row_texts() const override { return true; }
  std::string ColumnTypesQuery() const override {
    return "SELECT attname, format_type(atttypid, NULL) FROM pg_attribute WHERE attrelid = "
           "CAST(CAST(? AS text) AS regclass) AND attnum > 0 AND NOT attisdropped "
           "ORDER BY attnum";
  }
  // ROW(w.*) rather than w: a column named w would stand for the row.
  std::string RowTextsSelect(const std::string& table, const std::string& columns) const override {
    return "SELECT CAST(ROW(" + (columns.empty() ? "w.*" : columns) + ") AS text) FROM " + table +
           " AS w";
  }
  // Set-returning functions side by side in the select list step through their arrays together
  // and hand the rows straight on; unnest() of several arrays in FROM stores each array's elements
  // first, which takes the server about twice as long per batch.
  std::string ColumnArraysSelectList(const std::vector<std::string>& types) const override {
    std::string list;
    for (const std::string& type : types) {
      list += (list.empty() ? "unnest(CAST(? AS " : ", unnest(CAST(? AS ") + type + "[]))";
    }
    return list;
  }
  std::string InBytes(const std::string& expr) const override { return expr + " COLLATE \"C\""; }
  std::string LatestPerKey(const std::string& work, const std::string& key,
                           const std::string& order) const override {
    return "(SELECT DISTINCT ON (" + key + ") * FROM " + work + " ORDER BY " + key + ", " + order +
           " DESC)";
  }
  // No attach, detach or single-user mode: a database lives in the server's cluster, and a rename
  // is refused by the server itself while other sessions use the database. Shrink is a VACUUM,
  // which works while the tables are in use and hands back the free pages at the end of a table.
  bool administers(AdminOperation op) const override {
    return op == AdminOperation::kRename || op == AdminOperation::kShrink ||
           op == AdminOperation::kList;
  }
  BoundSql AdminStatement(AdminOperation op, const std::string& database,
                          const std::string& argument) const override {
    switch (op) {
      case AdminOperation::kRename:
        return {"ALTER DATABASE " + Quote(database) + " RENAME TO " + Quote(argument), {}};
      case AdminOperation::kShrink:
        return {"VACUUM", {}};
      case AdminOperation::kList:
        return {"SELECT datname FROM pg_database WHERE NOT datistemplate ORDER BY datname", {}};
      default:
        return {};
    }
  }
  // pg_dump's custom format, restored with pg_restore. Every connection value travels in the
  // environment: a database name holding "=" would be read as a connection string on the command
  // line, and a password there is visible to every user of the machine.
  bool has_dump_program() const override { return true; }
  std::vector<std::string> DumpCommand(const DumpLogin& login, const std::string& target,
                                       std::vector<std::string>* environment) const override {
    *environment = {"PGHOST=" + login.host,         "PGPORT=" + login.port,
                    "PGDATABASE=" + login.database, "PGUSER=" + login.user,
                    "PGPASSWORD=" + login.password, "PGCONNECT_TIMEOUT=30"};
    // An empty value leaves the variable unset: libpq's default (or the caller's own) applies.
    std::erase_if(*environment, [](const std::string& entry) { return entry.back() == '='; });
    return {"pg_dump", "--format=custom", "--no-password", "--file=" + target};
  }
};

// SQL Server sorts NULL lowest, as Jet does.
class SqlServer : public Dialect {
 public:
  std::string name() const override { return "SQL Server"; }
  std::string schema_script() const override { return "sqlserver"; }
  std::string TopPrefix(int n) const override { return "TOP " + std::to_string(n) + " "; }
  std::string LimitSuffix(int) const override { return ""; }
  std::string Ascending(const std::string& expr) const override { return expr; }
  std::string Descending(const std::string& expr) const override { return expr + " DESC"; }
  std::string WorkTable(const std::string& name) const override { return Quote("#" + name); }
  std::string CreateWorkTable(const std::string& work, const std::string& select,
                              const std::string& /*order_by*/) const override {
    return "SELECT * INTO " + work + " FROM (" + select + ") AS s";
  }
  int max_parameters() const override { return 2000; }  // at most 2100 per statement
  bool has_stored_order() const override { return false; }
  std::string InBytes(const std::string& expr) const override {
    return expr + " COLLATE Latin1_General_BIN2";
  }
  std::string UpdateFrom(const std::string& table, const std::string& sets,
                         const std::string& source, const std::string& condition) const override {
    return "UPDATE p SET " + sets + " FROM " + table + " AS p JOIN " + source + " AS w ON " +
           condition;
  }
  bool administers(AdminOperation) const override { return true; }
  // Names are identifiers, quoted; paths and the names the procedures take are bound.
  BoundSql AdminStatement(AdminOperation op, const std::string& database,
                          const std::string& argument) const override {
    const std::string alter = "ALTER DATABASE " + Quote(database);
    switch (op) {
      case AdminOperation::kAttach:
        return {"EXEC sp_attach_db @dbname = ?, @filename1 = ?", {database, argument}};
      case AdminOperation::kDetach:
        return {"EXEC sp_detach_db @dbname = ?", {database}};
      case AdminOperation::kRename:
        return {alter + " MODIFY NAME = " + Quote(argument), {}};
      case AdminOperation::kSingleUser:
        return {alter + " SET SINGLE_USER WITH ROLLBACK IMMEDIATE", {}};
      case AdminOperation::kMultiUser:
        return {alter + " SET MULTI_USER", {}};
      case AdminOperation::kShrink:
        return {"DECLARE @name sysname = ?, @free int = ?; DBCC SHRINKDATABASE (@name, @free)",
                {database, Value(std::atoi(argument.c_str()))}};
      case AdminOperation::kList:
        return {"SELECT name FROM sys.databases ORDER BY name", {}};
    }
    return {};
  }
  // WITH INIT replaces a backup set already in the file of that name.
  bool has_backup_statement() const override { return true; }
  std::string BackupStatement(const std::string& database) const override {
    return "DECLARE @target nvarchar(4000) = ?; BACKUP DATABASE " + Quote(database) +
           " TO DISK = @target WITH INIT";
  }
};

}  // namespace

const Dialect& SqliteDialect() {
  static const Sqlite dialect;
  return dialect;
}

const Dialect& PostgresDialect() {
  static const Postgres dialect;
  return dialect;
}

const Dialect& SqlServerDialect() {
  static const SqlServer dialect;
  return dialect;
}

}  // namespace db
