#include "db/dialects.h"

#include <string>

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
  std::string StoredOrderKey(const std::string& alias) const override { return alias + ".rowid"; }
  bool rowid_follows_inserts() const override { return true; }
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
  std::string StoredOrderKey(const std::string& alias) const override { return alias + ".ctid"; }
  // A temporary table has no statistics until analysed; without them the planner joins a work
  // table with itself row by row.
  std::string Analyze(const std::string& table) const override { return "ANALYZE " + table; }
  bool collects_writes() const override { return true; }
  std::string JsonRowsSource(const std::string& table) const override {
    return "json_populate_recordset(NULL::" + table + ", ?)";
  }
  std::string LatestPerKey(const std::string& work, const std::string& key,
                           const std::string& order) const override {
    return "(SELECT DISTINCT ON (" + key + ") * FROM " + work + " ORDER BY " + key + ", " + order +
           " DESC)";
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
  std::string StoredOrderKey(const std::string&) const override { return ""; }
  std::string UpdateFrom(const std::string& table, const std::string& sets,
                         const std::string& source, const std::string& condition) const override {
    return "UPDATE p SET " + sets + " FROM " + table + " AS p JOIN " + source + " AS w ON " +
           condition;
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
