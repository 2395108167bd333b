/*
 * Builds SQL text for schema changes on each engine: type names for the suite's field-type codes,
 * column definitions, renames, casts and index statements. An engine is recognised by the address
 * of its shared dialect instance: SQLite and PostgreSQL map to their own column of the type table,
 * and any other dialect maps to SQL Server's. A catalog column keeps its declared type when source
 * and target are the same engine; otherwise NearestType picks a type by the column's kind. Nothing
 * here runs a statement.
 */
#include "db/ddl.h"

#include <array>

#include "db/dialects.h"

namespace db {

namespace {

// One row per code; `names` is indexed by the TypeNames value: Access 0, SQL Server 1, PostgreSQL
// 2, SQLite 3.
struct TypeRow {
  int code;
  std::array<const char*, 4> names;  // by TypeNames
};

// Access names are those of Jet's SQL; the other columns are the nearest types of each engine
// (PostgreSQL has no one-byte integer; SQLite keeps text in TEXT affinity and money as REAL, as the
// pharmacy schema does).
constexpr TypeRow kTypes[] = {
    {0, {"CHAR", "CHAR", "CHAR", "CHAR"}},
    {1, {"NVARCHAR", "NVARCHAR", "VARCHAR", "NVARCHAR"}},
    {2, {"MEMO", "TEXT", "TEXT", "TEXT"}},
    {10, {"YESNO", "BIT", "BOOLEAN", "INTEGER"}},
    {11, {"INTEGER", "TINYINT", "SMALLINT", "INTEGER"}},
    {12, {"INTEGER", "SmallINT", "SMALLINT", "INTEGER"}},
    {13, {"LONG", "INT", "INTEGER", "INTEGER"}},
    {21, {"DECIMAL", "DECIMAL", "DECIMAL", "NUMERIC"}},
    {22, {"DOUBLE", "FLOAT", "DOUBLE PRECISION", "REAL"}},
    {23, {"DateTime", "DATETIME", "TIMESTAMP", "TEXT"}},
    {24, {"CURRENCY", "MONEY", "NUMERIC(19,4)", "REAL"}},
};

// Comparing addresses works because each engine's dialect is one static instance returned by
// dialects.cc; a separately constructed Dialect object would never match.
bool SameEngine(const Dialect& a, const Dialect& b) { return &a == &b; }

// The target's type for a column of another engine.
std::string NearestType(TypeNames target, const CatalogColumn& column) {
  // Any target that is neither SQLite nor PostgreSQL gets the SQL Server spelling.
  const bool sqlite = target == TypeNames::kSqlite;
  const bool postgres = target == TypeNames::kPostgres;
  switch (column.kind) {
    case ColumnKind::kText:
      if (sqlite) return column.size > 0 ? "TEXT(" + std::to_string(column.size) + ")" : "TEXT";
      if (postgres)
        return column.size > 0 ? "VARCHAR(" + std::to_string(column.size) + ")" : "TEXT";
      return column.size > 0 ? "NVARCHAR(" + std::to_string(column.size) + ")" : "NVARCHAR(MAX)";
    case ColumnKind::kInteger:
      // Declared "bigint" or "BIGINT" gives BIGINT; "int" or "integer" gives INTEGER.
      return column.type_name.find("big") != std::string::npos ||
                     column.type_name.find("BIG") != std::string::npos
                 ? "BIGINT"
                 : "INTEGER";
    case ColumnKind::kReal:
      return sqlite ? "REAL" : postgres ? "DOUBLE PRECISION" : "FLOAT";
    case ColumnKind::kDecimal:
      // Size 10 with scale 2 gives NUMERIC(10,2); without a size the type falls back to
      // NUMERIC(19,4).
      return column.size > 0 ? "NUMERIC(" + std::to_string(column.size) + "," +
                                   std::to_string(column.scale) + ")"
                             : "NUMERIC(19,4)";
    case ColumnKind::kDate:
      return sqlite ? "TEXT" : postgres ? "TIMESTAMP" : "DATETIME";
    case ColumnKind::kBoolean:
      return sqlite ? "INTEGER" : postgres ? "BOOLEAN" : "BIT";
    case ColumnKind::kBinary:
      // Binary leaves the switch for the shared return below, which also catches any kind not
      // listed.
      break;
  }
  return sqlite ? "BLOB" : postgres ? "BYTEA" : "VARBINARY(MAX)";
}

}  // namespace

TypeNames TypeNamesOf(const Dialect& dialect) {
  if (SameEngine(dialect, SqliteDialect())) return TypeNames::kSqlite;
  if (SameEngine(dialect, PostgresDialect())) return TypeNames::kPostgres;
  return TypeNames::kSqlServer;
}

std::string FieldTypeName(int code, TypeNames names) {
  for (const TypeRow& row : kTypes) {
    // The enum's value is the column index, so the enum order must match the order of `names`.
    if (row.code == code) return row.names[static_cast<size_t>(names)];
  }
  return "";
}

bool FieldTypeTakesSize(int code) { return code == 0 || code == 1 || code == 21; }

std::string FieldTypeSql(const Dialect& dialect, int code, int size) {
  std::string name = FieldTypeName(code, TypeNamesOf(dialect));
  // Code 1 with size 20 on PostgreSQL gives "VARCHAR (20)". Code 13 with size 4 gives "INTEGER",
  // because that code takes no size.
  if (name.empty() || size <= 0 || !FieldTypeTakesSize(code)) return name;
  return name + " (" + std::to_string(size) + ")";
}

std::string ColumnTypeSql(const Dialect& target, const Dialect& source,
                          const CatalogColumn& column) {
  if (!SameEngine(target, source)) return NearestType(TypeNamesOf(target), column);
  // On the same engine a size of 0 or less means the declared name stands alone.
  if (column.size <= 0) return column.type_name;
  std::string size = std::to_string(column.size);
  // A decimal adds its scale: "numeric" with size 10 and scale 2 becomes "numeric(10,2)".
  if (column.kind == ColumnKind::kDecimal) size += "," + std::to_string(column.scale);
  return column.type_name + "(" + size + ")";
}

std::string ColumnDefinitionSql(const Dialect& target, const Dialect& source,
                                const CatalogColumn& column) {
  return target.Quote(column.name) + " " + ColumnTypeSql(target, source, column) +
         (column.nullable ? " NULL" : " NOT NULL");
}

std::string RenameColumnSql(const Dialect& dialect, const std::string& table,
                            const std::string& from, const std::string& to) {
  if (SameEngine(dialect, SqlServerDialect())) {
    // sp_rename takes the column as 'table.column' text and the new name bare.
    auto literal = [](const std::string& text) {
      std::string out = "N'";
      // Single quotes are doubled so that a quoted name holding an apostrophe stays one literal.
      for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
      return out + "'";
    };
    return "EXEC sp_rename " + literal(dialect.Quote(table) + "." + dialect.Quote(from)) + ", " +
           literal(to) + ", 'COLUMN'";
  }
  return "ALTER TABLE " + dialect.Quote(table) + " RENAME COLUMN " + dialect.Quote(from) + " TO " +
         dialect.Quote(to);
}

std::string CastSql(const std::string& value, const std::string& type_sql) {
  return "CAST(" + value + " AS " + type_sql + ")";
}

std::string CopiedIndexName(const Dialect& dialect, const std::string& old_table,
                            const std::string& new_table, const std::string& index_name) {
  if (SameEngine(dialect, SqlServerDialect())) return index_name;
  // Old "items", new "items_new": index "items_code" becomes "items_new_code", while "by_code"
  // becomes "items_new_by_code".
  if (index_name.rfind(old_table, 0) == 0) return new_table + index_name.substr(old_table.size());
  return new_table + "_" + index_name;
}

std::string CreateIndexSql(const Dialect& dialect, const std::string& table,
                           const std::string& name, const CatalogIndex& index) {
  std::string keys;
  for (const std::string& column : index.columns) {
    // Keys are joined with ", " in the index's own column order.
    keys += (keys.empty() ? "" : ", ") + dialect.Quote(column);
  }
  return std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
         dialect.Quote(name) + " ON " + dialect.Quote(table) + " (" + keys + ")";
}

}  // namespace db
