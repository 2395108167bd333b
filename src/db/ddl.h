#pragma once

#include <string>

#include "db/catalog.h"
#include "db/database.h"

namespace db {

// The suite's field-type codes, as the toolkit's callers pass them.
enum class FieldType : int {
  kChar = 0,
  kVarChar = 1,
  kMemo = 2,
  kYesNo = 10,
  kByte = 11,
  kInteger = 12,
  kLong = 13,
  kDecimal = 21,
  kDouble = 22,
  kDateTime = 23,
  kCurrency = 24,
};

// The columns of the type-name table: Access (and every kind without an engine of its own), SQL
// Server, PostgreSQL and SQLite.
enum class TypeNames { kAccess, kSqlServer, kPostgres, kSqlite };

TypeNames TypeNamesOf(const Dialect& dialect);
// The type name of a field-type code; empty for a code the table does not hold.
std::string FieldTypeName(int code, TypeNames names);
// Whether a size given with the code goes into the type ("NVARCHAR(20)"); other types take none.
bool FieldTypeTakesSize(int code);
// The type of a new column: the name with its size where it takes one; empty for an unknown code.
std::string FieldTypeSql(const Dialect& dialect, int code, int size);

// The type a column described by `source`'s catalog takes on `target`: the declared type itself
// on the same engine, else the nearest type of the target engine for its kind.
std::string ColumnTypeSql(const Dialect& target, const Dialect& source,
                          const CatalogColumn& column);
// "name TYPE NULL" / "name TYPE NOT NULL", the name quoted.
std::string ColumnDefinitionSql(const Dialect& target, const Dialect& source,
                                const CatalogColumn& column);

// Renames a column of `table`.
std::string RenameColumnSql(const Dialect& dialect, const std::string& table,
                            const std::string& from, const std::string& to);
// `value` converted to the type `type_sql` (a type change copies the values through it).
std::string CastSql(const std::string& value, const std::string& type_sql);

// The name an index of `old_table` takes on its copy `new_table`. SQL Server names indexes per
// table and keeps the name; SQLite and PostgreSQL name them per schema, so the copy's name is the
// old one with a leading old table name replaced by the new one, else prefixed with it.
std::string CopiedIndexName(const Dialect& dialect, const std::string& old_table,
                            const std::string& new_table, const std::string& index_name);
// CREATE [UNIQUE] INDEX of `index`'s columns on `table` under `name`.
std::string CreateIndexSql(const Dialect& dialect, const std::string& table,
                           const std::string& name, const CatalogIndex& index);

}  // namespace db
