#include "db/dialects.h"

#include <string>

namespace db {

namespace {

// SQLite sorts NULL lowest already: first ascending, last descending.
class Sqlite : public Dialect {
 public:
  std::string name() const override { return "SQLite"; }
  std::string TopPrefix(int) const override { return ""; }
  std::string LimitSuffix(int n) const override { return " LIMIT " + std::to_string(n); }
  std::string Ascending(const std::string& expr) const override { return expr; }
  std::string Descending(const std::string& expr) const override { return expr + " DESC"; }
};

// PostgreSQL sorts NULL highest unless told otherwise.
class Postgres : public Dialect {
 public:
  std::string name() const override { return "PostgreSQL"; }
  std::string TopPrefix(int) const override { return ""; }
  std::string LimitSuffix(int n) const override { return " LIMIT " + std::to_string(n); }
  std::string Ascending(const std::string& expr) const override {
    return expr + " ASC NULLS FIRST";
  }
  std::string Descending(const std::string& expr) const override {
    return expr + " DESC NULLS LAST";
  }
};

// SQL Server sorts NULL lowest, as Jet does.
class SqlServer : public Dialect {
 public:
  std::string name() const override { return "SQL Server"; }
  std::string TopPrefix(int n) const override { return "TOP " + std::to_string(n) + " "; }
  std::string LimitSuffix(int) const override { return ""; }
  std::string Ascending(const std::string& expr) const override { return expr; }
  std::string Descending(const std::string& expr) const override { return expr + " DESC"; }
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
